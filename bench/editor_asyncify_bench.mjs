// What the rewrite of a compiled program with Asyncify costs (not a test): the compiler's worker
// does it for a browser without Promise Integration, right after the link (web/editor/
// compile.mjs's asyncified). Prints, for the starter of ./run new compiled in node through the
// page's code, the median time of the rewrite, the module's bytes before and after, the first
// load of Binaryen's module, and the time of a frame of the rewritten module (a key read, the
// key's frame drawn, the module unwound and wound back) through the page's driver.
//   node bench/editor_asyncify_bench.mjs BUILD-WEB/site [RUNS]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const editor = join(resolve(process.argv[2] || "build-web/site"), "editor");
const runs = Number(process.argv[3] || 5);
const load = (file) => import(pathToFileURL(join(editor, file)).href);
const { compileProgram, asyncified } = await load("compile.mjs");
const { suspenderOf } = await load("suspending.js");
const { wasiOf } = await load("module_imports.js");
const toolchain = await load("clang/bundle.js");
const library = {
  files: JSON.parse(readFileSync(join(editor, "library.json"), "utf8")).files,
  archive: readFileSync(join(editor, "libtextscreen.a")),
  pch: readFileSync(join(editor, "textscreen.pch")),
};

const dir = mkdtempSync(join(tmpdir(), "asyncify-bench-"));
let source;
try {
  execFileSync(join(import.meta.dirname, "..", "run"), ["new", "hello", join(dir, "hello")], { stdio: "pipe" });
  source = readFileSync(join(dir, "hello", "hello.cpp"), "utf8");
} finally {
  rmSync(dir, { recursive: true, force: true });
}

const loadStart = performance.now();
const binaryen = (await load("binaryen/index.js")).default;
const loadMs = performance.now() - loadStart;
const linked = await compileProgram(toolchain, library, { name: "hello", source });
if (!linked.ok) throw new Error(linked.log);
const times = [];
let last = null;
for (let i = 0; i < runs; i++) {
  last = asyncified(binaryen, new Uint8Array(linked.wasm));
  times.push(last.ms);
}
times.sort((a, b) => a - b);
console.log(`Binaryen's module loaded in ${Math.round(loadMs)} ms`);
console.log(`the starter rewritten with Asyncify: median ${times[Math.floor(runs / 2)]} ms of ${runs} runs ` +
  `(${times[0]}..${times.at(-1)}), ${last.bytesBefore} bytes to ${last.bytesAfter}`);

// The rewritten starter, handed `keys` keys ('a') one at a time: ms a frame.
async function frameMs(wasm, keys) {
  const module = await WebAssembly.compile(wasm);
  const suspender = suspenderOf(module);
  let wake = null;
  const wait = suspender.wrap(() => new Promise((resolve) => (wake = resolve)));
  const quiet = () => {};
  const screen = { start: quiet, present: quiet, beep: quiet, end: quiet, time_of_day: () => 0, read_key: wait, yield: wait, delay: wait, stay_suspended: wait };
  const { wasi, imports } = wasiOf(quiet);
  const instance = await WebAssembly.instantiate(module, { screen, wasi_snapshot_preview1: imports });
  wasi.inst = instance;
  suspender.start(instance.exports);
  const began = performance.now();
  for (let i = 0; i < keys; i++) {
    instance.exports.textscreen_queue_key(0x1e61);
    const woken = wake;
    await new Promise((resolve) => {
      wake = null;
      woken();
      const check = () => (wake ? resolve() : setImmediate(check));
      check();
    });
  }
  return (performance.now() - began) / keys;
}
const rewritten = asyncified(binaryen, new Uint8Array(linked.wasm)).wasm;
console.log(`a frame of the rewritten starter (a key read and drawn): ${(await frameMs(rewritten, 200)).toFixed(2)} ms`);
