// The editor's compiler in the page: the starter (the NAME.cpp of ./run new) compiled in the
// browser by web/editor/compiler.js and run on a TextScreen through run_compiled.js's
// compiledFactory: its canvas is the native snapshot tool's PNG for the same keys, Esc ends it
// with its status; the editor page's own Run gives the same picture; a compile error's diagnostics name the file, line and column; a program in an
// endless loop leaves the page answering, and Stop ends it. A browser with Promise Integration
// (Chromium, Firefox) runs the starter both ways, as compiled for it and rewritten with Asyncify
// as for a browser without it (WebKit, whose every run is rewritten).
//   node web/tests/editor_compile_test.mjs --site BUILD-WEB/site --source hello/hello.cpp
//     --snapshot hello/build/hello-snapshot [--browser chromium|firefox|webkit]
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { basename, resolve } from "node:path";
import { parseArgs } from "node:util";
import { openBrowser, openProgram, canvasDifferences, closeAfterEachTest, settled, holdStill, snapshotPng, clickButton } from "./browser.mjs";

const { values: options } = parseArgs({
  options: { site: { type: "string" }, source: { type: "string" }, snapshot: { type: "string" }, browser: { type: "string", default: "chromium" } },
});
const name = basename(options.source, ".cpp");
const source = readFileSync(options.source, "utf8");

let browser = null;
before(async () => {
  browser = await openBrowser(resolve(options.site), options.browser);
});
closeAfterEachTest(() => browser);
after(() => browser.close());

// A page with a screen (the first program's), on which `program` is compiled (`asyncify`: the
// compiler's option, its default where undefined): the compile's result, less its module, which
// the page keeps as window.compiled; promiseIntegration: whether the browser has it.
async function compiledOn(page, program, asyncify) {
  return page.evaluate(async (program, asyncify) => {
    const { compileProgram } = await import("./editor/compiler.js");
    const { hasPromiseIntegration } = await import("./editor/suspending.js");
    const progress = [];
    const result = await compileProgram(program, { onProgress: (p) => progress.push(p), asyncify: asyncify ?? undefined });
    window.compiled = result.wasm;
    return {
      ok: result.ok, diagnostics: result.diagnostics, log: result.log, bytes: result.wasm?.byteLength ?? 0,
      progress: progress.at(-1) ?? null, asyncify: result.asyncify, promiseIntegration: hasPromiseIntegration(),
    };
  }, program, asyncify ?? null);
}

// Runs the module compiled last on the page's screen, as the editor's page does.
async function runCompiled(page, program) {
  await page.evaluate(async (name) => {
    const { compiledFactory } = await import("./editor/run_compiled.js");
    document.querySelector(".textscreen").textscreen.run(name, compiledFactory(window.compiled));
  }, program);
  await settled(page);
}

// The starter's run, from its compile: compiled the browser's way (`asyncify` undefined), or
// rewritten with Asyncify where `asyncify` is true.
async function starterRun(asyncify) {
  const page = await openProgram(browser, "rowcol");
  const result = await compiledOn(page, { name, source }, asyncify);
  assert.ok(result.ok, result.log);
  assert.deepEqual(result.diagnostics, []);
  assert.ok(result.bytes > 0);
  assert.ok(result.progress && result.progress.loaded === result.progress.total && result.progress.total > 0, JSON.stringify(result.progress));
  // Rewritten where asked, and by default where the browser has no Promise Integration.
  assert.equal(result.asyncify !== null, asyncify ?? !result.promiseIntegration, JSON.stringify(result.asyncify));
  await runCompiled(page, name);
  await holdStill(page);
  await page.focus("canvas");
  await page.keyboard.press("a");
  await page.keyboard.press("Enter");
  await settled(page);
  const { png } = snapshotPng(options.snapshot, ["--keys", "a <Enter>"]);
  const d = await canvasDifferences(page, png);
  assert.equal(d.count, 0, JSON.stringify(d));
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => document.querySelector(".textscreen").dataset.state === "ended");
  assert.match(await page.$eval(".status", (s) => s.textContent), /ended with status 27$/);
  assert.deepEqual(page.errors, []);
  return result;
}

test("the starter compiled in the page shows its snapshot's picture and ends on Esc", async () => {
  await starterRun(undefined);
});

test("the starter rewritten with Asyncify, as for a browser without Promise Integration, runs the same", { skip: options.browser === "webkit" && "WebKit's every run is rewritten: the test above" }, async () => {
  await starterRun(true);
});

test("the editor page's Run compiles the program with the page's compiler and shows its snapshot's picture", async () => {
  const page = await browser.newPage({ width: 1500, height: 1000 });
  await page.goto(browser.address + "editor.html");
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  await page.evaluate((name) => {
    const field = document.getElementById("program-name");
    field.value = name;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }, name);
  await page.evaluate((source) => {
    const editor = window.textscreenEditor;
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: source } });
  }, source);
  await page.click("#run");
  await page.waitForFunction(() => document.querySelector("#screen").dataset.state === "waiting");
  await holdStill(page);
  const d = await canvasDifferences(page, snapshotPng(options.snapshot, []).png);
  assert.equal(d.count, 0, JSON.stringify(d));
  assert.deepEqual(page.errors, []);
});

test("a compile error is listed with its file, line and column, and nothing is run", async () => {
  const page = await openProgram(browser, "rowcol");
  const cases = [
    // An undeclared name on line 3, column 5.
    { source: "namespace broken {\nvoid run() {\n    nothing_here();\n}\n}  // namespace broken\n",
      want: { file: "broken.cpp", line: 3, column: 5, severity: "error" } },
    // No run(): said on the line after the end, as the native build's check says it.
    { source: "namespace broken {\nvoid start() {}\n}  // namespace broken\n",
      want: { file: "broken.cpp", line: 4, column: 1, severity: "error", message: "broken.cpp defines void broken::run()" } },
  ];
  for (const { source, want } of cases) {
    const result = await compiledOn(page, { name: "broken", source });
    assert.equal(result.ok, false, result.log);
    assert.equal(result.bytes, 0);
    const errors = result.diagnostics.filter((d) => d.severity === "error");
    assert.ok(errors.length > 0, result.log);
    assert.deepEqual({ ...errors[0], message: want.message ?? errors[0].message }, { message: errors[0].message, ...want }, result.log);
  }
});

test("a program in an endless loop leaves the page answering, and Stop ends it", async () => {
  const page = await openProgram(browser, "rowcol");
  const endless = "#include \"textscreen/textscreen.hpp\"\nnamespace spin {\nvolatile int turns;\nvoid run() {\n    textscreen::set_text_mode();\n    for (;;) ++turns;\n}\n}  // namespace spin\n";
  const result = await compiledOn(page, { name: "spin", source: endless });
  assert.ok(result.ok, result.log);
  await page.evaluate(async () => {
    const { compiledFactory } = await import("./editor/run_compiled.js");
    document.querySelector(".textscreen").textscreen.run("spin", compiledFactory(window.compiled));
  });
  await page.waitForFunction(() => document.querySelector(".textscreen").dataset.state === "running");
  // The page's own timers keep their time while the program spins.
  const late = await page.evaluate(() => new Promise((resolve) => {
    const asked = performance.now();
    setTimeout(() => resolve(performance.now() - asked - 100), 100);
  }));
  assert.ok(late < 500, "the page's timer came " + late + " ms late");
  assert.deepEqual(page.errors, []);
  await clickButton(page, "Stop");
  await settled(page);
  assert.equal(await page.$eval(".textscreen", (r) => r.dataset.state), "interrupted");
  // The page runs the site's program again after it.
  await page.evaluate(() => document.querySelector(".textscreen").textscreen.run("rowcol"));
  await settled(page);
  assert.equal(await page.$eval(".textscreen", (r) => r.dataset.state), "waiting");
  // Firefox tells of the worker ended in the middle of its module's promise (the loop runs inside
  // it) as an uncaught exception of no value, on the page's console: the browser's own report.
  const errors = page.errors.filter((e) => !(browser.name === "firefox" && e === "uncaught exception: undefined"));
  assert.deepEqual(errors, []);
});
