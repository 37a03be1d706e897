// The operation markers as nothing: the benchmark compiles the library a second time with this
// header found before the library's own, to measure what the markers cost against no markers.
#pragma once

#include "textscreen/source_location.hpp"

namespace textscreen {

inline void note_service_call(const SourceLocation&) {}

class OperationScope {
  public:
    OperationScope(const char*, const SourceLocation&) {}
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
};

}  // namespace textscreen
