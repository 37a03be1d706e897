// What each kind of fault means to a reader, as a crash line says it after the fault's own name:
// "keytest: crashed (SIGSEGV: a bad memory access)" on the terminal, "keytest: crashed
// (EXCEPTION_ACCESS_VIOLATION: a bad memory access)" on the Windows console. The words are the
// same whichever system names the fault; plain C++, for every host.
#pragma once

namespace textscreen::crash::meaning {

inline constexpr const char* bad_access = "a bad memory access";
inline constexpr const char* hardware_access = "a memory access the hardware cannot make";
inline constexpr const char* arithmetic = "an arithmetic error, such as a division by zero";
inline constexpr const char* illegal_instruction = "an illegal instruction";
inline constexpr const char* aborted = "the program aborted";
inline constexpr const char* trap = "a breakpoint or trap instruction";
inline constexpr const char* bad_system_call = "a bad system call";
inline constexpr const char* stack_overflow = "the stack overflowed";

}  // namespace textscreen::crash::meaning
