// The library for a program compiled in the editor's page, made at build time by the same
// compiler the page runs (@yowasp/clang: clang and lld for wasm32-wasip1): the library's sources
// a module links, with its page calls as imports (textscreen/web/page_calls.hpp), compiled and
// archived into libtextscreen.a, and beside it library.json, the headers and templates a program's
// compile takes (web/editor/compile.mjs), and textscreen.pch, the program-facing headers
// precompiled as a program's compile takes them, all in the site's editor/ folder. Also copies the
// compiler's own files into editor/clang/ and the WASI shim into editor/wasi/: the page fetches
// nothing from elsewhere.
//   node web/editor/build_library.mjs --checkout DIR --out SITE/editor --modules web/node_modules
//     [--jobs N] [--check CHECK.cpp]... SOURCE.cpp...
// (--check: a source of the checking library, libtextscreen_check.a, below.)
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { basename, dirname, join, relative } from "node:path";
import { parseArgs } from "node:util";
import { Worker, isMainThread, parentPort, workerData } from "node:worker_threads";
import { pathToFileURL } from "node:url";
import { pchSource, pchUnit, privateIncludes, programFlags } from "./compile.mjs";

// The library compiled as the web build compiles it (MinSizeRel), with its warnings.
const libraryFlags = ["-std=c++20", "-Os", "-DNDEBUG", "-fno-exceptions", "-Wall", "-Wextra", "-Wpedantic"];

function clangOf(modules) {
  return import(pathToFileURL(join(modules, "@yowasp/clang/gen/bundle.js")).href);
}

// The files under `dir`, by their path from `dir`.
function filesUnder(dir) {
  const found = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) found.push(...filesUnder(path).map((p) => name + "/" + p));
    else found.push(name);
  }
  return found;
}

// Writes `contents` to `path` where the file there holds other bytes: a file made the same keeps
// its time, and with it the validator the server sends (web/serve.mjs), so that a browser that
// holds it fetches it no more.
function writeChanged(path, contents) {
  const bytes = typeof contents === "string" ? Buffer.from(contents) : contents;
  if (existsSync(path) && readFileSync(path).equals(bytes)) return;
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, bytes);
}

function copyChanged(from, to) {
  for (const path of filesUnder(from)) writeChanged(join(to, path), readFileSync(join(from, path)));
}

// The headers (include/ for a program, private/PART for the library's parts) and the templates.
function libraryFiles(checkout) {
  const files = {};
  const add = (dir, prefix) => {
    for (const path of filesUnder(dir)) if (path.endsWith(".hpp")) files[prefix + path] = readFileSync(join(dir, path), "utf8");
  };
  add(join(checkout, "textscreen/include"), "include/");
  for (const part of privateIncludes) add(join(checkout, "textscreen", basename(part), "include"), part + "/");
  files["templates/program_check.cpp.in"] = readFileSync(join(checkout, "cmake/program_check.cpp.in"), "utf8");
  files["templates/web_main.cpp.in"] = readFileSync(join(checkout, "textscreen/web/web_main.cpp.in"), "utf8");
  return files;
}

// The header precompiled into textscreen.pch: every program-facing header, after libc++'s switch
// that leaves out the headers its own headers include only for older programs' sake (<string>
// bringing all of <algorithm>, <functional>, <iterator>, ...). The precompiled headers then hold
// what the library's headers use and no more: a third of the bytes, and a program's compile
// reads them in half the time. A program gets what it includes, as with any compiler: a header
// that the precompiled ones do not hold is read from its text. The switch is the header's own
// line, not a -D of the compile: a program's compile takes the precompiled headers with the
// program's flags, and a macro of the command line must be the same on both.
function pchText(paths) {
  const includes = paths.filter((p) => p.startsWith("include/")).map((p) => `#include "${p.slice("include/".length)}"\n`);
  return "#define _LIBCPP_REMOVE_TRANSITIVE_INCLUDES\n" + includes.join("");
}

// One compile worker: compiles the sources it is handed, one at a time, and answers each with
// its object file or the compiler's messages.
async function compileWorker() {
  const { modules, headers } = workerData;
  // The compiler's runtime tells its downloads on the console, each compile's: nothing to say here.
  console.log = () => {};
  const { runClang } = await clangOf(modules);
  const { treeOf } = await import("./compile.mjs");
  const includes = ["include", ...privateIncludes].map((dir) => "-I" + dir);
  parentPort.on("message", async ({ path, text, flags }) => {
    const tree = treeOf(headers);
    if (path !== pchUnit) tree["unit.cpp"] = text;
    let log = "";
    const collect = (bytes) => bytes && (log += new TextDecoder().decode(bytes));
    // The precompiled headers, or one source of the library.
    const args = path === pchUnit
      ? ["clang++", ...programFlags, "-isystem", "include", "-Xclang", "-fno-pch-timestamp", "-x", "c++-header", pchSource, "-o", "unit.o"]
      : ["clang++", ...(flags ?? [...libraryFlags, ...includes]), "-c", "unit.cpp", "-o", "unit.o"];
    try {
      const out = await runClang(args, tree, { stdout: collect, stderr: collect, fetchProgress: () => {} });
      parentPort.postMessage({ path, object: out["unit.o"], log });
    } catch (error) {
      parentPort.postMessage({ path, object: null, log: log || String(error) });
    }
  });
  parentPort.postMessage({ ready: true });
}

async function main() {
  const { values, positionals: sources } = parseArgs({
    allowPositionals: true,
    options: { checkout: { type: "string" }, out: { type: "string" }, modules: { type: "string" }, jobs: { type: "string", default: "4" }, check: { type: "string", multiple: true, default: [] } },
  });
  if (!values.checkout || !values.out || !values.modules || sources.length === 0) {
    console.error("usage: node web/editor/build_library.mjs --checkout DIR --out SITE/editor --modules web/node_modules [--jobs N] SOURCE.cpp...");
    process.exit(2);
  }
  const started = performance.now();
  const files = { ...libraryFiles(values.checkout), ...checkFiles(values.checkout) };
  // The sources over a few workers, each compiler instance busy with one source at a time.
  // The precompiled headers first: they take longest.
  files[pchSource] = pchText(Object.keys(files));
  const headers = Object.fromEntries(Object.entries(files).filter(([path]) => !path.startsWith("templates/")));
  const queue = [{ path: pchUnit }, ...sources.map((path) => ({ path, text: readFileSync(path, "utf8") })), ...values.check.map((path) => ({ path, text: readFileSync(path, "utf8"), flags: checkLibraryFlags }))];
  const objects = new Map();
  let failed = false;
  const jobs = Math.max(1, Math.min(Number(values.jobs) || 1, queue.length));
  await Promise.all(Array.from({ length: jobs }, () => new Promise((resolve, reject) => {
    const worker = new Worker(new URL(import.meta.url), { workerData: { modules: values.modules, headers } });
    const next = () => {
      const job = queue.shift();
      if (job) worker.postMessage(job);
      else worker.terminate().then(resolve);
    };
    worker.on("message", (message) => {
      if (!message.ready) {
        if (message.log) process.stderr.write(message.log);
        if (message.object) objects.set(message.path, message.object);
        else failed = true;
      }
      next();
    });
    worker.on("error", reject);
  })));
  if (failed) {
    console.error("build_library: the library did not compile for wasm32-wasip1");
    process.exit(1);
  }
  const { runLLVM } = await clangOf(values.modules);
  const archive = await archiveOf(runLLVM, "libtextscreen.a", sources, objects);
  writeChanged(join(values.out, "libtextscreen.a"), archive);
  await writeCheckArchive(runLLVM, values.check, objects, values.out);
  writeChanged(join(values.out, "library.json"), JSON.stringify({ files }));
  writeChanged(join(values.out, "textscreen.pch"), objects.get(pchUnit));
  copyChanged(join(values.modules, "@yowasp/clang/gen"), join(values.out, "clang"));
  copyChanged(join(values.modules, "@bjorn3/browser_wasi_shim/dist"), join(values.out, "wasi"));
  const seconds = ((performance.now() - started) / 1000).toFixed(1);
  console.log(`The editor's library: ${sources.length} sources compiled for wasm32-wasip1 and archived in ${seconds} s ` +
    `(${relative(process.cwd(), join(values.out, "libtextscreen.a"))}, ${archive.length} bytes)`);
}

// The checking library, libtextscreen_check.a: what a case's check links beside libtextscreen.a
// (web/editor/check_main.cpp.in): the virtual PC, the screen file's parser and differ, the
// snapshot tool's run and check (tools/snapshot), compiled as the rest, but with its throws, which
// end a run on the virtual PC: there being no exception handling, a throw ends the run by a
// longjmp back to VirtualPc::run (virtual_pc.cpp), wasm's setjmp being built on its exceptions.
export const checkParts = ["names", "virtual", "trace", "files", "crash"];
const checkIncludes = ["include", ...privateIncludes, ...checkParts.map((part) => "private/" + part), "private/snapshot"];
const checkLibraryFlags = [...libraryFlags.filter((flag) => flag !== "-fno-exceptions"), "-fexceptions",
  "-DTEXTSCREEN_RUN_ENDS_BY_LONGJMP", "-mllvm", "-wasm-enable-sjlj", ...checkIncludes.map((dir) => "-I" + dir)];

// The headers of the checking library's parts (private/PART) and of the snapshot tool
// (private/snapshot), and the check's main template.
function checkFiles(checkout) {
  const files = {};
  const add = (dir, prefix) => {
    for (const path of filesUnder(dir)) if (path.endsWith(".hpp")) files[prefix + path] = readFileSync(join(dir, path), "utf8");
  };
  for (const part of checkParts) add(join(checkout, "textscreen", part, "include"), "private/" + part + "/");
  for (const name of readdirSync(join(checkout, "tools/snapshot"))) {
    if (name.endsWith(".hpp")) files["private/snapshot/" + name] = readFileSync(join(checkout, "tools/snapshot", name), "utf8");
  }
  files["templates/check_main.cpp.in"] = readFileSync(join(checkout, "web/editor/check_main.cpp.in"), "utf8");
  return files;
}

// The archive `name` of the objects of `sources`, its members named after their sources (in
// order, each name once).
async function archiveOf(runLLVM, name, sources, objects) {
  const tree = {};
  const members = sources.map((path, i) => {
    const member = i + "_" + basename(path).replace(/\.cpp$/, ".o");
    tree[member] = objects.get(path);
    return member;
  });
  const out = await runLLVM(["llvm-ar", "rcs", name, ...members], tree, { fetchProgress: () => {} });
  return out[name];
}

async function writeCheckArchive(runLLVM, sources, objects, out) {
  if (sources.length === 0) return;
  const archive = await archiveOf(runLLVM, "libtextscreen_check.a", sources, objects);
  writeChanged(join(out, "libtextscreen_check.a"), archive);
  console.log(`The editor's checking library: ${sources.length} sources (libtextscreen_check.a, ` +
    `${archive.length} bytes)`);
}

if (isMainThread) await main();
else await compileWorker();
