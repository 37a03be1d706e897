// The editor page's compiler for its tests, which need no compiler: compileProgram and
// compiledFactory as the page's compiler has them (compiler.js, run_compiled.js). It "loads" in
// three steps, reporting each to onProgress, the first time it is asked; a source with the word
// STUB_ERROR fails with an error diagnostic there (STUB_WARNING: a warning, the compile still
// done; STUB_LINK_ERROR: a failure said in the log alone); any other "compiles" into rowcol's
// module, which the site holds.
import { factoryOf } from "../loader.js";

let loaded = false;

const markers = [
  { word: "STUB_ERROR", severity: "error", message: "the stub's error" },
  { word: "STUB_WARNING", severity: "warning", message: "the stub's warning" },
];

export async function compileProgram({ name, source }, { onProgress } = {}) {
  if (!loaded) {
    const total = 3 << 20;
    for (let loadedBytes = 0; loadedBytes <= total; loadedBytes += 1 << 20) {
      onProgress?.({ loaded: loadedBytes, total });
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    loaded = true;
  }
  const diagnostics = [];
  source.split("\n").forEach((text, at) => {
    for (const marker of markers) {
      const column = text.indexOf(marker.word);
      if (column >= 0) {
        diagnostics.push({ file: name + ".cpp", line: at + 1, column: column + 1, severity: marker.severity, message: marker.message });
      }
    }
  });
  // STUB_LINK_ERROR: a failure with no diagnostic, said in the log alone (as the linker's).
  if (source.includes("STUB_LINK_ERROR")) {
    return { ok: false, diagnostics, wasm: null, log: "stub: " + name + ".cpp\nstub: the link failed\n" };
  }
  const ok = !diagnostics.some((d) => d.severity === "error");
  return { ok, diagnostics, wasm: ok ? new Uint8Array([0, 0x61, 0x73, 0x6d]) : null, log: "stub: " + name + ".cpp\n" };
}

// rowcol's factory, standing for the module compiled from `wasm`.
export function compiledFactory(wasm) {
  if (!(wasm instanceof Uint8Array)) throw new Error("no WebAssembly to run");
  return async (module) => (await factoryOf("rowcol", false))(module);
}
