// What a module's generated main calls (web_main.cpp.in): a header of its own, so that the main
// of a program compiled in the editor's page compiles at once.
#pragma once

namespace textscreen::web {

// Runs a program on the page that loaded this module; returns when the program waits for its
// first key (the module goes on when keys come) or has ended. Two builds of it: web_run.cpp
// calls the web firmware directly, web_run_traced.cpp through the tracer, its trace shown on the
// page (a module of its own, loaded when the trace is asked for).
void run_on_web(void (*program)());

}  // namespace textscreen::web
