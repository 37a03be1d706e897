// The editor's compiler in node, through the same code as the page's worker (web/editor/
// compile.mjs) with the site's compiler and library (BUILD-WEB/site/editor/): the starter of
// ./run new compiles and links, imports only the page's calls and WASI, and runs to its first
// frame; a program with a fault gets the diagnostics a student reads, by file, line and column.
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
