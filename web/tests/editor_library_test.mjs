// The editor's compiler in node, through the same code as the page's worker (web/editor/
// compile.mjs) with the site's compiler and library (BUILD-WEB/site/editor/): the starter of
// ./run new compiles and links, imports only the page's calls and WASI, and runs to its first
// frame; rewritten with Asyncify (node has no Promise Integration), it runs through the page's
// own driver (suspending.js) from key to key to its end; a program with a fault gets the
// diagnostics a student reads, by file, line and column.
//   node web/tests/editor_library_test.mjs --site BUILD-WEB/site --checkout DIR
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const { values: options } = parseArgs({ options: { site: { type: "string" }, checkout: { type: "string" } } });
const editor = resolve(options.site, "editor");
const load = (file) => import(pathToFileURL(join(editor, file)).href);
const { compileProgram } = await load("compile.mjs");
const { wasiOf, textAt } = await load("module_imports.js");
const toolchain = await load("clang/bundle.js");
const library = {
  files: JSON.parse(readFileSync(join(editor, "library.json"), "utf8")).files,
  archive: readFileSync(join(editor, "libtextscreen.a")),
  pch: readFileSync(join(editor, "textscreen.pch")),
};
const compile = (name, source) => compileProgram(toolchain, library, { name, source });

// The starter as ./run new writes it.
let starter = null;
before(() => {
  const dir = mkdtempSync(join(tmpdir(), "editor-starter-"));
  try {
    execFileSync(join(resolve(options.checkout), "run"), ["new", "hello", join(dir, "hello")], { stdio: "pipe" });
    starter = readFileSync(join(dir, "hello", "hello.cpp"), "utf8");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// Runs `wasm` until its first key read: what it showed ({text} of each frame) and called.
async function untilFirstKey(wasm) {
  const calls = [];
  let memory = null;
  const firstKey = new Error("the first key read");
  const screen = {
    start: () => calls.push("start"),
    present: (rgba, pixels, text) => calls.push({ pixels, text: text ? textAt(memory, text) : null }),
    beep: () => calls.push("beep"),
    end: (status) => calls.push({ status }),
    time_of_day: () => 0,
    read_key: () => {
      throw firstKey;
    },
    yield: () => {}, delay: () => {}, stay_suspended: () => {
      throw firstKey;
    },
  };
  const { wasi, imports } = wasiOf(() => {});
  const { instance } = await WebAssembly.instantiate(wasm, { screen, wasi_snapshot_preview1: imports });
  memory = instance.exports.memory;
  wasi.inst = instance;
  assert.throws(() => instance.exports._start(), (e) => e === firstKey);
  return calls;
}

test("the starter compiles and links in node, and runs to its first frame", async () => {
  const result = await compile("hello", starter);
  assert.ok(result.ok, result.log);
  assert.deepEqual(result.diagnostics, []);
  const module = await WebAssembly.compile(result.wasm);
  const imported = new Set(WebAssembly.Module.imports(module).map((i) => i.module));
  assert.deepEqual([...imported].sort(), ["screen", "wasi_snapshot_preview1"]);
  const exported = WebAssembly.Module.exports(module).map((e) => e.name);
  for (const name of ["_start", "memory", "textscreen_key_event", "textscreen_key_of_character", "textscreen_tick",
    "textscreen_queue_key", "textscreen_start_keys"]) assert.ok(exported.includes(name), name);
  const calls = await untilFirstKey(result.wasm);
  assert.equal(calls[0], "start");
  const frame = calls.at(-1);
  assert.equal(frame.pixels, 720 * 400);
  assert.match(frame.text.split("\n")[0], /^ +hello: each key is named, Esc ends$/);
});

test("a program's faults are listed as the student reads them", async (t) => {
  const cases = [
    { what: "an undeclared name", name: "broken",
      source: "namespace broken {\nvoid run() {\n    nothing_here();\n}\n}  // namespace broken\n",
      want: { file: "broken.cpp", line: 3, column: 5, severity: "error" } },
    { what: "no run() at all: on the line after the end, as the native check says it", name: "broken",
      source: "namespace broken {\nvoid start() {}\n}  // namespace broken\n",
      want: { file: "broken.cpp", line: 4, column: 1, severity: "error", message: "broken.cpp defines void broken::run()" } },
    { what: "run() declared, never defined: the linker's fault, said the same way", name: "broken",
      source: "namespace broken {\nvoid run();\n}  // namespace broken\n",
      want: { file: "broken.cpp", line: 4, column: 1, severity: "error", message: "broken.cpp defines void broken::run()" } },
    { what: "a run() of another type", name: "broken",
      source: "namespace broken {\nint run() { return 0; }\n}  // namespace broken\n",
      want: { file: "broken.cpp", line: 4, column: 1, severity: "error", message: "broken.cpp defines void broken::run()" } },
    { what: "a name that is no program's", name: "Broken",
      source: "",
      want: { file: null, line: null, column: null, severity: "error" } },
    { what: "a warning only, as the native starter warns: the program is made", name: "warned", ok: true,
      source: "namespace warned {\nvoid run() {\n    int unused;\n}\n}  // namespace warned\n",
      want: { file: "warned.cpp", line: 3, column: 9, severity: "warning" } },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const result = await compile(c.name, c.source);
      assert.equal(result.ok, c.ok ?? false, result.log);
      assert.equal(result.wasm !== null, c.ok ?? false);
      const first = result.diagnostics.find((d) => d.severity === c.want.severity);
      assert.ok(first, JSON.stringify(result.diagnostics));
      assert.deepEqual({ ...first, message: c.want.message ?? first.message }, { message: first.message, ...c.want }, result.log);
      // What the check or the linker said of the missing run() is said once, in its words.
      if (c.want.message) assert.equal(result.diagnostics.filter((d) => d.severity === "error").length, 1, JSON.stringify(result.diagnostics));
    });
  }
});

// The precompiled headers hold the library's headers and what they use, no more: a standard
// header a program includes besides is read from its text, with the library's headers before it.
test("a program compiles with the standard headers it includes besides the library's", async (t) => {
  const program = (includes, body) => `${includes}\n#include "textscreen/textscreen.hpp"\n` +
    `namespace extra {\nvoid run() {\n${body}\n}\n}  // namespace extra\n`;
  const cases = [
    { header: "<vector>", body: "std::vector<int> v{3, 1, 2};\n(void)v.size();" },
    { header: "<algorithm>", body: "int a[] = {3, 1, 2};\nstd::sort(a, a + 3);" },
    { header: "<string>", body: "std::string s = std::to_string(42);\n(void)s;" },
    { header: "<map>", body: "std::map<int, int> m;\nm[1] = 2;" },
    { header: "<functional>", body: "std::function<int()> f = [] { return 1; };\n(void)f();" },
    { header: "<format>", body: "(void)std::formatted_size(\"{}\", 7);" },
  ];
  for (const c of cases) {
    await t.test(c.header, async () => {
      const result = await compile("extra", program(`#include ${c.header}`, c.body));
      assert.ok(result.ok, result.log);
      assert.deepEqual(result.diagnostics, [], result.log);
    });
  }
});

test("where the engine cannot suspend a module on a promise, the factory says so", { skip: typeof WebAssembly.Suspending === "function" && "this node has Promise Integration" }, async () => {
  const { compiledFactory, canRunCompiled, noPromiseIntegration } = await load("run_compiled.js");
  assert.equal(canRunCompiled(), false);
  assert.equal(noPromiseIntegration, "this browser cannot run a program compiled in the page yet");
  const result = await compile("hello", starter);
  await assert.rejects(compiledFactory(result.wasm)({ screen: {} }), { message: noPromiseIntegration });
});

// A module rewritten with Asyncify, run through suspending.js's driver as run_worker.js runs it:
// each wait of the program is a promise that `next()` settles. calls: the page calls, as in
// untilFirstKey; waits: the waits seen; the run's promise, `ran`, settles where _start returns or
// throws.
async function driven(wasm) {
  const { suspenderOf } = await load("suspending.js");
  const module = await WebAssembly.compile(wasm);
  const suspender = suspenderOf(module);
  const run = { calls: [], waits: [], wake: null, ran: null, exports: null };
  let waited = null;
  const waitFor = () => new Promise((resolve) => (waited = resolve));
  const wait = (what) => suspender.wrap((...values) => {
    run.waits.push({ what, values });
    waited?.();
    return new Promise((resolve) => (run.wake = resolve));
  });
  const screen = {
    start: () => run.calls.push("start"),
    present: (rgba, pixels, text) => run.calls.push({ pixels, text: text ? textAt(run.exports.memory, text) : null }),
    beep: () => run.calls.push("beep"),
    end: (status) => run.calls.push({ status }),
    time_of_day: () => 0,
    read_key: wait("read_key"), yield: wait("yield"), delay: wait("delay"), stay_suspended: wait("stay_suspended"),
  };
  const { wasi, imports } = wasiOf(() => {});
  const instance = await WebAssembly.instantiate(module, { screen, wasi_snapshot_preview1: imports });
  run.exports = instance.exports;
  wasi.inst = instance;
  let arrived = waitFor();
  run.ran = suspender.start(instance.exports);
  // The next wait, after a key handed over (a KeyCode) and the wait before it settled.
  run.next = async (key) => {
    if (key !== undefined) run.exports.textscreen_queue_key(key);
    const wake = run.wake;
    run.wake = null;
    wake?.();
    await arrived;
    arrived = waitFor();
    return run.waits.at(-1);
  };
  return run;
}

test("the starter rewritten with Asyncify runs from key to key to its end: Esc ends it with status 27", async () => {
  const binaryen = (await load("binaryen/index.js")).default;
  const result = await compileProgram(toolchain, library, { name: "hello", source: starter }, { binaryen });
  assert.ok(result.ok, result.log);
  assert.ok(result.asyncify.ms >= 0 && result.asyncify.bytesAfter > 0, JSON.stringify(result.asyncify));
  const run = await driven(result.wasm);
  const steps = [
    { key: undefined, wait: "read_key", line: /^ +hello: each key is named, Esc ends$/, row: 0 },
    { key: 0x1e61, wait: "read_key", line: /1E61 +a/, row: 12 },
    { key: 0x1c0d, wait: "read_key", line: /Enter/, row: 12 },
    // Esc: the end, with the key's character code, and the module stays suspended.
    { key: 0x011b, wait: "stay_suspended", status: 27 },
  ];
  for (const step of steps) {
    const waited = await run.next(step.key);
    assert.equal(waited.what, step.wait, JSON.stringify(step));
    if (step.line) assert.match(run.calls.at(-1).text.split("\n")[step.row], step.line);
    if (step.status !== undefined) assert.deepEqual(run.calls.at(-1), { status: step.status });
  }
  assert.equal(run.calls[0], "start");
  const settled = await Promise.race([run.ran.then(() => "returned", () => "threw"), new Promise((r) => setTimeout(() => r("suspended"), 50))]);
  assert.equal(settled, "suspended");
});

test("a program rewritten with Asyncify keeps its locals across waits deep in its calls, or says it waited too deep", async (t) => {
  // Each level of the recursion waits (a delay of its depth, but the deepest: a delay of 0 asks
  // nothing of the page) between two uses of its locals; the status is their sum, which a local
  // lost or swapped in the winding back would change.
  const sourceOf = (depth) => `#include "textscreen/textscreen.hpp"
namespace deep {
namespace {
int down(int depth) {
    int mine = depth * 3 + 1;
    if (depth > 0) mine += down(depth - 1);
    textscreen::delay(static_cast<std::uint32_t>(depth % 1000));
    return mine + depth;
}
}  // namespace
void run() {
    textscreen::set_text_mode();
    textscreen::exit_program(static_cast<std::uint8_t>(down(${depth}) % 256));
}
}  // namespace deep
`;
  const binaryen = (await load("binaryen/index.js")).default;
  const { tooDeep } = await load("suspending.js");
  const cases = [
    { depth: 40 },
    // Thousands of calls deep, the saved locals pass the room: the run fails, saying why.
    { depth: 3000, fails: tooDeep },
  ];
  for (const { depth, fails } of cases) {
    await t.test(depth + " calls deep", async () => {
      const result = await compileProgram(toolchain, library, { name: "deep", source: sourceOf(depth) }, { binaryen });
      assert.ok(result.ok, result.log);
      const run = await driven(result.wasm);
      if (fails) {
        await assert.rejects(run.ran, { message: fails });
        return;
      }
      const delays = [];
      for (let waited = await run.next(); waited.what === "delay"; waited = await run.next()) delays.push(waited.values[0]);
      // The deepest call waits first.
      assert.deepEqual(delays, Array.from({ length: depth }, (_, i) => i + 1));
      let want = 0;
      for (let level = 0; level <= depth; level++) want += level * 3 + 1 + level;
      assert.deepEqual(run.calls.at(-1), { status: want % 256 });
    });
  }
});
