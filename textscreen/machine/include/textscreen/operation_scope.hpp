// The library operations open at a moment, for a tracer of the firmware calls: which operation
// (write_string, then write_cell inside it) made the call the firmware sees, and the line of the
// program's code that called the outermost of them.
//
// Every library operation opens an OperationScope. Unless a tracer has put up a stack to listen,
// the scope costs one test of a pointer on the way in and one on the way out; with a stack, it
// pushes its name and pops it again, also when a firmware call unwinds through it (a virtual PC
// ends a run that way).
#pragma once

#include <array>

#include "textscreen/source_location.hpp"

namespace textscreen {

struct OperationStack {
    static constexpr int capacity = 8;
    std::array<const char*, capacity> names{};  // outermost first
    int depth = 0;                              // may exceed capacity; the deepest are not kept
    // Where the program called the library: the call of the outermost operation open, or, with
    // none open, of firmware() by a program that calls a service itself. Line 0: not known.
    SourceLocation caller{};
};

// The stack a tracer listens with, or nullptr: nobody listens.
inline OperationStack* operation_listener = nullptr;

// A firmware service called by the program itself, with no operation open: its line is the
// caller's.
inline void note_service_call(const SourceLocation& where) {
    if (OperationStack* s = operation_listener; s && s->depth == 0) s->caller = where;
}

class OperationScope {
  public:
    // `where` is the place the operation was called from; only the outermost one's is kept,
    // since the inner ones are the library's own lines.
    OperationScope(const char* name, const SourceLocation& where) : stack_(operation_listener) {
        if (stack_) {
            if (stack_->depth == 0) stack_->caller = where;
            if (stack_->depth < OperationStack::capacity) stack_->names[stack_->depth] = name;
            ++stack_->depth;
        }
    }
    ~OperationScope() {
        if (stack_ && --stack_->depth == 0) stack_->caller = {};
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

  private:
    OperationStack* stack_;
};

}  // namespace textscreen
