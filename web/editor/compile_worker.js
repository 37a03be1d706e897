// The editor's compiler, in a worker of its own (web/editor/compiler.js starts it): clang and lld
// (the site's editor/clang/, themselves WebAssembly) and the library (editor/library.json,
// editor/libtextscreen.a and editor/textscreen.pch), loaded at the first compile and kept for the next ones, and
// Binaryen (editor/binaryen/), loaded at the first compile that asks for Asyncify. Each message
// {id, name, source, main, asyncify} is answered by {id, progress: {loaded, total}} as the compiler's files come,
// then {id, result} (compile.mjs's compileProgram), or {id, error} where the compiler itself
// could not be loaded or run. Compiles run one after another.
import { compileProgram } from "./compile.mjs";

let toolchain = null;
let library = null;
let binaryen = null;
let checkArchive = null;
let queue = Promise.resolve();

async function fetched(address, as) {
  const response = await fetch(new URL(address, import.meta.url));
  if (!response.ok) throw new Error("cannot load " + address + ": " + response.status + " " + response.statusText);
  return response[as]();
}

function loaded() {
  toolchain ??= import("./clang/bundle.js");
  library ??= Promise.all(["library.json", "libtextscreen.a", "textscreen.pch"].map((file, i) => fetched(file, i ? "arrayBuffer" : "json")))
    .then(([json, archive, pch]) => ({ files: json.files, archive: new Uint8Array(archive), pch: new Uint8Array(pch) }));
  // A load that failed is tried again at the next compile.
  return Promise.all([toolchain, library]).catch((error) => {
    toolchain = library = null;
    throw error;
  });
}

// The checking library, for a check's compile (main "check") only: fetched at the first.
function checkLibrary() {
  checkArchive ??= fetched("libtextscreen_check.a", "arrayBuffer").then((bytes) => new Uint8Array(bytes))
    .catch((error) => {
      checkArchive = null;
      throw error;
    });
  return checkArchive;
}

// Binaryen's module, for a compile that rewrites the program with Asyncify: loaded once, and again
// at the next such compile where the load failed.
function rewriter() {
  binaryen ??= import("./binaryen/index.js").then((m) => m.default).catch((error) => {
    binaryen = null;
    throw error;
  });
  return binaryen;
}

async function compile({ id, name, source, main = "page", asyncify }) {
  try {
    const [clang, loadedLibrary] = await loaded();
    const lib = main === "check" ? { ...loadedLibrary, checkArchive: await checkLibrary() } : loadedLibrary;
    const onProgress = (progress) => postMessage({ id, progress });
    const options = { onProgress, main, binaryen: asyncify ? await rewriter() : null };
    const result = await compileProgram(clang, lib, { name, source }, options);
    const cost = result.asyncify;
    if (cost) console.log(`Asyncify: ${name} rewritten in ${cost.ms} ms, ${cost.bytesBefore} bytes to ${cost.bytesAfter}`);
    postMessage({ id, result }, result.wasm ? [result.wasm] : []);
  } catch (error) {
    postMessage({ id, error: error?.message ?? String(error) });
  }
}

self.onmessage = ({ data }) => {
  queue = queue.then(() => compile(data));
};
