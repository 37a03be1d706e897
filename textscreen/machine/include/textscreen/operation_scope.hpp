// The library operations open at a moment, for a tracer of the firmware calls: which operation
// (write_string, then write_cell inside it) made the call the firmware sees.
//
// Every library operation opens an OperationScope. Unless a tracer has put up a stack to listen,
// the scope costs one test of a pointer on the way in and one on the way out; with a stack, it
// pushes its name and pops it again, also when a firmware call unwinds through it (a virtual PC
// ends a run that way).
#pragma once

#include <array>

namespace textscreen {

struct OperationStack {
    static constexpr int capacity = 8;
    std::array<const char*, capacity> names{};  // outermost first
    int depth = 0;                              // may exceed capacity; the deepest are not kept
};

// The stack a tracer listens with, or nullptr: nobody listens.
inline OperationStack* operation_listener = nullptr;

class OperationScope {
  public:
#ifndef TEXTSCREEN_WITHOUT_OPERATION_SCOPES
    explicit OperationScope(const char* name) : stack_(operation_listener) {
        if (stack_) {
            if (stack_->depth < OperationStack::capacity) stack_->names[stack_->depth] = name;
            ++stack_->depth;
        }
    }
    ~OperationScope() {
        if (stack_) --stack_->depth;
    }
#else
    // The benchmark's build of the library without the markers, to measure what they cost.
    explicit OperationScope(const char*) {}
#endif
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

  private:
#ifndef TEXTSCREEN_WITHOUT_OPERATION_SCOPES
    OperationStack* stack_;
#endif
};

}  // namespace textscreen
