// The compiler the editor page runs a program with: compileProgram (the diagnostics and the
// WebAssembly of NAME.cpp) and compiledFactory (the module factory of that WebAssembly). Until
// the page's own compiler (compiler.js, run_compiled.js) is in the tree, the stub stands in.
export { compileProgram, compiledFactory } from "./compiler_stub.js";
