// The compiler the editor page runs a program with: compileProgram (the diagnostics and the
// WebAssembly of NAME.cpp) and compiledFactory (the module factory of that WebAssembly). Both
// come from the site's editor/ folder (compiler.js, run_compiled.js), loaded at the first Run and
// not bundled into editor.js: their workers and the compiler's files are beside them there.
let modules = null;

function compilerModules() {
  const from = (file) => import(new URL("editor/" + file, document.baseURI).href);
  modules ??= Promise.all([from("compiler.js"), from("run_compiled.js")]);
  return modules;
}

export async function compileProgram(program, options) {
  const [compiler] = await compilerModules();
  return compiler.compileProgram(program, options);
}

export function compiledFactory(wasm) {
  return async (module) => {
    const [, run] = await compilerModules();
    return run.compiledFactory(wasm)(module);
  };
}
