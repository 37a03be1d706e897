// The editor's compiler, as the editor's page calls it: a program's source compiled and linked in
// the page, nothing sent anywhere. The compiler runs in a worker (compile_worker.js), started at
// the first compile and kept for the next.
//
//   compileProgram({name, source}, {onProgress, main, asyncify}) resolves to
//     {ok, diagnostics: [{file, line, column, severity, message}], wasm: ArrayBuffer | null, log,
//      asyncify: {ms, bytesBefore, bytesAfter} | null}
//   name: the program's name (NAME: its source is NAME.cpp and defines void NAME::run());
//   onProgress({loaded, total}): the compiler's files as they load (bytes), at the first compile;
//   main: "page" (the default: the module runs on the page's screen) or "check" (the module
//     checks one case of an assignment: check.js);
//   diagnostics: the compiler's messages, "error", "warning" or "note"; file, line and column
//     are null for a message of the linker's that names no place;
//   wasm: the module, for run_compiled.js's compiledFactory, where ok;
//   asyncify: whether the module is rewritten with Asyncify (compile.mjs's asyncified), for a
//     browser that cannot suspend it on a promise: by default where the browser has no Promise
//     Integration (WebKit); true forces it anywhere (its tests in Chromium). The result's
//     asyncify says what the rewrite cost.
// It rejects only where the compiler itself cannot be loaded or run (the site's editor/ files
// missing, the worker failing).
import { hasPromiseIntegration } from "./suspending.js";

let worker = null;
let nextId = 0;
const pending = new Map(); // id -> {resolve, reject, onProgress}

function failAll(error) {
  for (const { reject } of pending.values()) reject(error);
  pending.clear();
  worker?.terminate();
  worker = null;
}

function compilerWorker() {
  if (worker) return worker;
  worker = new Worker(new URL("./compile_worker.js", import.meta.url), { type: "module" });
  worker.onmessage = ({ data }) => {
    const call = pending.get(data.id);
    if (!call) return;
    if (data.progress) {
      call.onProgress?.(data.progress);
      return;
    }
    pending.delete(data.id);
    if (data.error) call.reject(new Error("the compiler failed: " + data.error));
    else call.resolve(data.result);
  };
  worker.onerror = (event) => {
    event.preventDefault?.();
    failAll(new Error("the compiler failed: " + (event.message || "its worker did not start")));
  };
  return worker;
}

export function compileProgram({ name, source }, { onProgress, main = "page", asyncify = main === "page" && !hasPromiseIntegration() } = {}) {
  return new Promise((resolve, reject) => {
    const id = ++nextId;
    pending.set(id, { resolve, reject, onProgress });
    compilerWorker().postMessage({ id, name, source, main, asyncify });
  });
}
