// The check of an assignment in the editor's page against textscreen-grade: the same cases give
// the same verdicts and the same messages. The class's copies are compiled with the page's
// compiler and their check module (compile.mjs's main "check") run on the browser's WASI shim,
// in node, then in the editor page itself (its Check, the files picked), where a failed case's
// differing cells are outlined on the screen.
//   node web/tests/editor_check_test.mjs --site BUILD-WEB/site --assignment DIR --class DIR
//     --report report.xml [--browser chromium|firefox]
// DIR: the assignment with its screens (textscreen-grade --screens), the class it graded, and
// its report.xml.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { pathToFileURL } from "node:url";
import { openBrowser, closeAfterEachTest } from "./browser.mjs";
import { assignmentPathFault, differingCells, parseCases } from "../editor/check.js";

const { values: options } = parseArgs({
  options: {
    site: { type: "string" }, assignment: { type: "string" }, class: { type: "string" }, report: { type: "string" },
    browser: { type: "string", default: "chromium" },
  },
});
const editorDir = join(resolve(options.site), "editor");
const assignmentDir = resolve(options.assignment);
const cases = parseCases(readFileSync(join(assignmentDir, "cases.txt"), "utf8"));
const name = readdirSync(join(assignmentDir, "reference")).find((f) => f.endsWith(".cpp")).slice(0, -".cpp".length);
const students = readdirSync(options.class).filter((s) => s !== "report").sort();

function unescaped(text) {
  return text.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, "&");
}

// The native verdicts: student -> case -> {verdict, message}, from the grader's report.xml (a
// case that passed has no message there).
function nativeVerdicts() {
  const xml = readFileSync(options.report, "utf8");
  const verdicts = {};
  const testcase = /<testcase classname="([^"]*)" name="([^"]*)"(?:\/>|>\s*<(?:failure|error) type="([^"]*)" message="[^"]*">([\s\S]*?)<\/(?:failure|error)>)/g;
  for (const [, student, name, type, body] of xml.matchAll(testcase)) {
    verdicts[student] ??= {};
    verdicts[student][name] = type ? { verdict: type.toUpperCase(), message: unescaped(body).trimEnd() } : { verdict: "PASS", message: null };
  }
  return verdicts;
}
const native = nativeVerdicts();

// A page's result as the report keeps it: the verdict in its words, the message of a case that
// did not pass.
const asReported = ({ verdict, message }) => ({ verdict: verdict.toUpperCase(), message: verdict === "pass" ? null : message });

test("the cases.txt rules and the link's path are the grader's, each refusal with its reason", () => {
  const refused = [
    { text: "start", why: /^line 1: not 'CASE: KEYS'$/ },
    { text: "a: x\n# note\na: y", why: /^line 3: the case 'a' comes twice$/ },
    { text: "-x: a", why: /^line 1: '-x' cannot name a case/ },
    { text: "# nothing\n", why: /^no cases$/ },
  ];
  for (const { text, why } of refused) assert.throws(() => parseCases(text), { message: why }, text);
  assert.deepEqual(parseCases("esc: a <Esc> [screen] # only the screen\nstart:"),
    [{ name: "esc", keys: "a <Esc>", screenOnly: true }, { name: "start", keys: "", screenOnly: false }]);
  const paths = [
    { path: "exercises/exercise4", fault: false },
    { path: "../secret", fault: true },
    { path: "a/../../b", fault: true },
    { path: "https://elsewhere.example/a", fault: true },
    { path: "//elsewhere.example/a", fault: true },
    { path: "/etc", fault: true },
    { path: "", fault: true },
  ];
  for (const { path, fault } of paths) assert.equal(assignmentPathFault(path) !== null, fault, path);
  assert.deepEqual(differingCells("row 12:\n  (12, 31): expected 'a' 61 in 1E, actual 'A'\n  (3, 0): expected ' '"),
    [{ row: 12, column: 31 }, { row: 3, column: 0 }]);
});

test("every copy's cases checked with the page's compiler and WASI shim give the grader's verdicts and messages", async () => {
  const from = (file) => import(pathToFileURL(join(editorDir, file)).href);
  const [toolchain, { compileProgram }, wasi, { checkCase }] =
    await Promise.all([from("clang/bundle.js"), from("compile.mjs"), from("wasi/index.js"), from("check_run.js")]);
  const read = (file) => readFileSync(join(editorDir, file));
  const library = { files: JSON.parse(read("library.json")).files, archive: read("libtextscreen.a"), pch: read("textscreen.pch"),
    checkArchive: read("libtextscreen_check.a") };
  for (const student of students) {
    const source = readFileSync(join(options.class, student, name + ".cpp"), "utf8");
    const compiled = await compileProgram(toolchain, library, { name, source }, { main: "check" });
    assert.ok(compiled.ok, compiled.log);
    const module = await WebAssembly.compile(compiled.wasm);
    for (const c of cases) {
      const screen = readFileSync(join(assignmentDir, "screens", c.name + ".screen"), "utf8");
      const result = await checkCase(module, wasi, { keys: c.keys, screen, screenName: join(assignmentDir, "screens", c.name + ".screen") });
      assert.deepEqual(asReported(result), native[student][c.name], student + " " + c.name);
      // A run that differs brings the screen it left, as the canvas's pixels.
      assert.equal(result.picture?.length ?? 0, result.verdict === "FAIL" ? 720 * 400 * 4 : 0);
    }
  }
  // The fixture has a copy that passes every case and one that fails one.
  const failed = students.map((s) => Object.values(native[s]).filter((v) => v.verdict !== "PASS").length);
  assert.deepEqual(failed.sort(), [0, 1]);
});

describeInBrowser();

// The editor page's Check, the assignment's files picked: each copy in the editor, each case's
// line with the grader's verdict and message, a failed case's cells outlined on the screen.
function describeInBrowser() {
  let browser = null;
  before(async () => {
    browser = await openBrowser(resolve(options.site), options.browser);
  });
  closeAfterEachTest(() => browser);
  after(() => browser?.close());

  test("the editor page's Check gives the grader's verdicts and messages, and outlines a failed case's cells", async () => {
    const page = await browser.newPage({ width: 1500, height: 1000 });
    await page.goto(browser.address + "editor.html");
    await page.waitForFunction(() => document.body.dataset.ready === "true");
    const files = ["cases.txt", ...cases.map((c) => "screens/" + c.name + ".screen")].map((f) => join(assignmentDir, f));
    await (await page.$("#check-files")).uploadFile(...files);
    await page.waitForFunction(() => /open/.test(document.getElementById("check-status").textContent));
    for (const student of students) {
      const source = readFileSync(join(options.class, student, name + ".cpp"), "utf8");
      await page.evaluate((name, source) => {
        const field = document.getElementById("program-name");
        field.value = name;
        field.dispatchEvent(new Event("input", { bubbles: true }));
        const editor = window.textscreenEditor;
        editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: source } });
        delete document.body.dataset.check;
      }, name, source);
      await page.click("#check");
      await page.waitForFunction(() => document.body.dataset.check === "done");
      const shown = await page.$$eval("#check-results li", (items) => items.map((li) => ({
        name: li.dataset.case, verdict: li.dataset.verdict, message: li.querySelector("pre")?.textContent ?? null,
      })));
      assert.deepEqual(shown.map((s) => s.name), cases.map((c) => c.name));
      for (const s of shown) {
        const want = native[student][s.name];
        // The page names the screen file from the files picked: "./screens/CASE.screen".
        const message = want.message && want.message.split(assignmentDir + "/").join("./");
        assert.deepEqual({ verdict: s.verdict.toUpperCase(), message: s.verdict === "pass" ? null : s.message },
          { verdict: want.verdict, message }, student + " " + s.name);
        if (s.verdict === "pass") continue;
        await page.click(`#check-results li[data-case="${s.name}"] button`);
        const outlined = await page.$eval("#screen .check-cells", (layer) => layer.dataset.cells);
        const cells = differingCells(want.message).map((c) => c.row + "," + c.column).join(" ");
        assert.ok(cells.length > 0);
        assert.equal(outlined, cells);
        assert.equal(await page.$eval("#screen", (r) => r.dataset.state), "checked");
      }
    }
    assert.deepEqual(page.errors, []);
  });

  test("a case that never ends is ended after its bound, said as the grader says a hang", async () => {
    const page = await browser.newPage();
    await page.goto(browser.address + "editor.html");
    await page.waitForFunction(() => document.body.dataset.ready === "true");
    // A good screen file: the check reads it before the run.
    const screen = readFileSync(join(assignmentDir, "screens", cases[0].name + ".screen"), "utf8");
    const result = await page.evaluate(async (screen) => {
      const spin = "namespace spin {\nvolatile int turns;\nvoid run() {\n    for (;;) ++turns;\n}\n}  // namespace spin\n";
      const { compileProgram } = await import("./editor/compiler.js");
      const { checkAssignment } = await import("./editor/check.js");
      const compiled = await compileProgram({ name: "spin", source: spin }, { main: "check" });
      const module = await WebAssembly.compile(compiled.wasm);
      const assignment = { where: "spin", cases: [{ name: "start", keys: "" }, { name: "again", keys: "a" }], screens: new Map([["start", screen], ["again", screen]]) };
      return checkAssignment(module, assignment, { timeLimitMs: 1500 });
    }, screen);
    // Each case is ended (the second in a worker of its own), in textscreen-grade's words for
    // --time-limit 1.5.
    assert.deepEqual(result.map(({ name, verdict, message }) => ({ name, verdict, message })), [
      { name: "start", verdict: "TIMEOUT", message: "did not end within 1.5 s" },
      { name: "again", verdict: "TIMEOUT", message: "did not end within 1.5 s" },
    ]);
  });

  test("a link's assignment outside the site is refused with its reason", async () => {
    const page = await browser.newPage();
    const refused = [
      { path: "../elsewhere", why: /leaves the site's folders/ },
      { path: "https://elsewhere.example/a", why: /is not a folder of this site/ },
      { path: "no-such-folder", why: /cannot load \/no-such-folder\/cases\.txt: 404/ },
    ];
    for (const { path, why } of refused) {
      await page.goto(browser.address + "editor.html#assignment=" + encodeURIComponent(path));
      await page.waitForFunction(() => document.body.dataset.ready === "true");
      assert.match(await page.$eval("#check-status", (s) => s.textContent), why, path);
    }
  });
}
