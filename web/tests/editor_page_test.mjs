// The editor page (editor.html) with the stub compiler (?compiler=stub), in a headless browser:
// the starter's text for its first name, the name's rule said, the program kept over a reload,
// a share link that opens the same program without running it (and one that holds none refused,
// the editor keeping its text), Download's NAME.cpp, a diagnostic on its line and the list that
// goes there, Run showing the stub's program (rowcol) on the programs' screen, Tab out of the
// editor to Run, the note on file://, and axe-core finding no violation.
//   node web/tests/editor_page_test.mjs --site BUILD-WEB/site [--browser chromium|firefox|webkit]
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { browserSuite, clickButton, press, settled } from "./browser.mjs";
import { starterSource } from "../editor/starter.js";

const suite = browserSuite();
const template = readFileSync(new URL("../../cmake/starter/program.cpp.in", import.meta.url), "utf8");
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

const pageAddress = (fragment = "") => suite.browser.address + "editor.html?compiler=stub" + fragment;

// The editor page at `address`, ready; `fresh`: the browser's storage emptied first, so that the
// page starts as a first visit does.
async function open({ fresh = true, fragment = "", page = null } = {}) {
  page ??= await suite.browser.newPage({ width: 1500, height: 1000 });
  if (fresh) {
    // The editor keeps its program as it is left: the storage is emptied after that.
    await page.goto(pageAddress());
    await page.evaluate(() => addEventListener("pagehide", () => localStorage.clear()));
  }
  await page.goto(pageAddress(fragment));
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  return page;
}

const text = (page) => page.evaluate(() => window.textscreenEditor.state.doc.toString());
const setText = (page, source) =>
  page.evaluate((source) => {
    const editor = window.textscreenEditor;
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: source } });
  }, source);
const statusText = (page) => page.$eval("#editor-status", (e) => e.textContent);

async function typeName(page, name) {
  await page.evaluate(() => {
    const field = document.getElementById("program-name");
    field.focus();
    field.select();
  });
  await page.keyboard.press("Backspace");
  await page.keyboard.type(name);
}

async function violations(page) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { rules: { "target-size": { enabled: true } } });
    return result.violations.map((v) => ({ id: v.id, help: v.help, where: v.nodes.map((n) => n.target.join(" ")) }));
  });
}

test("the editor holds the starter's frame for its name, filled in anew for a new name", async () => {
  const page = await open();
  assert.equal(await page.$eval("#program-name", (e) => e.value), "hello");
  assert.equal(await text(page), starterSource(template, "hello"));
  await typeName(page, "mine");
  await page.waitForFunction(() => window.textscreenEditor.state.doc.toString().includes("namespace mine {"));
  assert.equal(await text(page), starterSource(template, "mine"));
  // Once edited the text is the user's: a new name leaves it as it is.
  await setText(page, "// my own\n");
  await typeName(page, "other");
  assert.equal(await text(page), "// my own\n");
  assert.deepEqual(page.errors, []);
});

test("a name the rule refuses is said under the field, and Run says it too", async () => {
  const page = await open();
  // Rows of {the name typed, what the page says of it}.
  const cases = [
    { name: "Hello", says: "'Hello' is not a lower-case C++ identifier" },
    { name: "class", says: "'class' is a C++ keyword" },
    { name: "textscreen_x", says: "'textscreen_x' is taken" },
    { name: "fine_name", says: "" },
  ];
  for (const c of cases) {
    await typeName(page, c.name);
    const fault = await page.$eval("#name-fault", (e) => e.textContent);
    assert.ok(c.says ? fault.startsWith(c.says) : fault === "", `${c.name}: "${fault}"`);
    assert.equal(await page.$eval("#program-name", (e) => e.getAttribute("aria-invalid")), String(Boolean(c.says)));
  }
  await typeName(page, "Hello");
  await page.click("#share");
  await page.waitForFunction(() => document.getElementById("editor-status").textContent.startsWith("A link needs"));
  assert.match(await statusText(page), /^A link needs a good name: 'Hello'/);
  assert.equal(await page.$eval(".share-row", (e) => e.hidden), true, "no link made");
  await page.click("#run");
  // WebDriver's click may come back before the page has handled it: the status is awaited.
  await page.waitForFunction(() => document.getElementById("editor-status").textContent.startsWith("Run needs"));
  assert.match(await statusText(page), /^Run needs a good name: 'Hello'/);
  assert.equal(await page.evaluate(() => document.activeElement.id), "program-name");
  assert.equal(await page.$eval("#screen", (e) => e.dataset.state ?? null), null, "nothing ran");
});

test("a reload keeps the program's text and name", async () => {
  const page = await open();
  await page.click(".cm-content");
  await press(page, "Control+Home");
  await page.keyboard.type("// kept over a reload");
  await page.keyboard.press("Enter");
  await typeName(page, "kept");
  // The reload at once, before the page's own pause: its leaving keeps the program.
  await open({ fresh: false, page });
  assert.match(await text(page), /^\/\/ kept over a reload\n/);
  assert.equal(await page.$eval("#program-name", (e) => e.value), "kept");
});

test("a storage that refuses the program is said, and the editor keeps the text", async () => {
  const page = await open();
  await page.evaluate(() => {
    Storage.prototype.setItem = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
  });
  await page.click(".cm-content");
  await page.keyboard.type("// more");
  await page.waitForFunction(() => document.getElementById("editor-status").textContent.startsWith("This browser cannot keep the program (its storage is full)"));
  assert.match(await text(page), /\/\/ more/);
});

test("one of the eleven opens as a copy: its name, its files in one", async () => {
  const page = await open();
  // frame: its own files and the grid-drawing routines it links, whose header it includes.
  await page.evaluate(() => {
    document.getElementById("example").value = "frame";
  });
  await clickButton(page, "Open the copy");
  await page.waitForFunction(() => document.getElementById("program-name").value === "frame");
  const copy = await text(page);
  assert.match(copy, /^namespace frame \{$/m);
  assert.match(copy, /^namespace grid_drawing \{$/m, "the header of the routines it links, in place");
  assert.doesNotMatch(copy, /#include "(frame|grid_drawing)\.hpp"/);
  assert.match(await statusText(page), /^A copy of frame is in the editor/);
  // Undone in the editor, the text before it is back.
  await page.click(".cm-content");
  await press(page, "Control+z");
  assert.equal(await text(page), starterSource(template, "hello"));
});

test("a share link opens the same program without running it; one that holds none is refused", async () => {
  const page = await open();
  const source = "// perché ═╗ 😀\nnamespace shared { void run() {} }\n" + "// line\n".repeat(2000);
  await setText(page, source);
  await typeName(page, "shared");
  await clickButton(page, "Share link");
  await page.waitForFunction(() => document.getElementById("share-link").value !== "");
  const link = await page.$eval("#share-link", (e) => e.value);
  assert.match(link, /editor\.html\?compiler=stub#name=shared&code=[A-Za-z0-9_-]+$/);

  const other = await open({ fragment: link.slice(link.indexOf("#")) });
  assert.equal(await text(other), source);
  assert.equal(await other.$eval("#program-name", (e) => e.value), "shared");
  assert.match(await statusText(other), /^The link's program shared\.cpp is in the editor/);
  assert.equal(await other.$eval("#screen", (e) => e.dataset.state ?? null), null, "the link does not run it");
  assert.equal(await other.evaluate(() => location.hash), "", "a reload keeps what is edited since");

  // A link that holds no program: said, and the editor keeps what it had.
  const kept = await text(other);
  for (const fragment of ["#name=shared&code=@@@", "#name=Bad&code=AA", "#name=x&code=" + "A".repeat(12)]) {
    await other.evaluate((f) => {
      location.hash = f;
    }, fragment);
    await other.waitForFunction(() => document.getElementById("editor-status").textContent.startsWith("The link was not opened"));
    assert.equal(await text(other), kept, fragment);
    await other.evaluate(() => {
      document.getElementById("editor-status").textContent = "";
    });
  }
  assert.deepEqual(other.errors, []);
});

test("Download gives NAME.cpp with the editor's text", async () => {
  const page = await open();
  await typeName(page, "saved");
  await setText(page, "// saved ═ text\n");
  // The page's download link, caught as it is clicked: its name and what it holds.
  await page.evaluate(() => {
    window.downloaded = null;
    document.addEventListener("click", (event) => {
      const link = event.target.closest?.("a[download]");
      if (!link) return;
      event.preventDefault();
      fetch(link.href).then((r) => r.text()).then((t) => {
        window.downloaded = { name: link.download, text: t };
      });
    }, true);
  });
  await clickButton(page, "Download saved.cpp");
  await page.waitForFunction(() => window.downloaded !== null);
  assert.deepEqual(await page.evaluate(() => window.downloaded), { name: "saved.cpp", text: "// saved ═ text\n" });
});

test("a diagnostic marks its line and column; the list under the editor goes there", async () => {
  const page = await open();
  await setText(page, "int a;\nint b;\n    STUB_ERROR here;\nint c;\n  STUB_WARNING x;\n");
  await page.click("#run");
  await page.waitForFunction(() => document.body.dataset.editor === "errors");
  const items = await page.$$eval("#diagnostics li", (all) => all.map((e) => e.textContent));
  assert.deepEqual(items, [
    "hello.cpp:3:5: error: the stub's error",
    "hello.cpp:5:3: warning: the stub's warning",
  ]);
  // The marks: each on its line, over the word at its column.
  const marks = await page.evaluate(() =>
    [...document.querySelectorAll(".cm-lintRange")].map((mark) => ({
      line: [...document.querySelectorAll(".cm-line")].indexOf(mark.closest(".cm-line")) + 1,
      text: mark.textContent,
      error: mark.classList.contains("cm-lintRange-error"),
    })));
  assert.deepEqual(marks, [
    { line: 3, text: "STUB_ERROR", error: true },
    { line: 5, text: "STUB_WARNING", error: false },
  ]);
  const head = () => page.evaluate(() => window.textscreenEditor.state.selection.main.head);
  assert.equal(await head(), 18, "the cursor at the first error");
  // The list's entries by pointer and by Enter: the cursor there, the focus in the editor.
  await page.click("#diagnostics li:nth-child(2) button");
  assert.equal(await head(), 44);
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains("cm-content")), true);
  await page.focus("#diagnostics li:nth-child(1) button");
  await page.keyboard.press("Enter");
  assert.equal(await head(), 18);
  assert.deepEqual(await violations(page), [], "with diagnostics");
  assert.equal(await page.$eval("#screen", (e) => e.dataset.state ?? null), null, "a program with an error does not run");
  // A failure with no diagnostic: the compiler's log in the list, no mark left.
  await setText(page, "int a; // STUB_LINK_ERROR\n");
  await page.click("#run");
  await page.waitForFunction(() => document.getElementById("editor-status").textContent.includes("the compiler's log"));
  assert.deepEqual(await page.$$eval("#diagnostics li", (all) => all.map((e) => e.textContent)),
    ["stub: hello.cpp", "stub: the link failed"]);
  assert.equal(await page.$$eval(".cm-lintRange", (all) => all.length), 0);
});

test("Run compiles, shows the compiler's loading, and runs the program on the programs' screen", async () => {
  const page = await open();
  // Whether the bar was ever shown while the compiler loaded.
  await page.evaluate(() => {
    window.progressShown = false;
    const row = document.querySelector(".compiler-progress");
    new MutationObserver(() => {
      if (!row.hidden) window.progressShown = true;
    }).observe(row, { attributes: true });
  });
  await page.click("#run");
  await settled(page);
  assert.equal(await page.evaluate(() => window.progressShown), true);
  assert.equal(await page.$eval(".compiler-progress", (e) => e.hidden), true, "the bar gone once loaded");
  assert.match(await page.$eval("#screen", (e) => e.textContent), /Sto scrivendo sulla riga 10/);
  assert.equal(await page.$eval("#screen", (e) => e.dataset.state), "waiting");
  // The programs' screen itself: its status, its buttons, its drawn keyboard, no trace.
  assert.match(await page.$eval("#screen .status", (e) => e.textContent), /waiting for a key/);
  assert.equal(await page.$$eval("#screen .pc-keyboard", (all) => all.length), 1);
  assert.equal(await page.$$eval("#screen .trace", (all) => all.length), 0);
  // Run again runs the compiled program afresh.
  await page.click("#screen button.again");
  await settled(page);
  assert.match(await page.$eval("#screen", (e) => e.textContent), /Sto scrivendo/);
  assert.deepEqual(await violations(page), [], "running");
  assert.deepEqual(page.errors, []);
});

test("the keyboard user leaves the editor with Tab, for Run", async () => {
  const page = await open();
  await page.click(".cm-content");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "run");
  assert.equal(await text(page), starterSource(template, "hello"), "Tab typed nothing");
  await press(page, "Shift+Tab");
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains("cm-content")), true);
});

test("axe-core finds no violation on the page as it opens", async () => {
  const page = await open();
  assert.deepEqual(await violations(page), []);
});

test("the programs' page links to the editor page", async () => {
  const page = await suite.browser.newPage();
  await page.goto(suite.browser.address);
  await settled(page);
  assert.equal(await page.$eval('a[href="editor.html"]', (a) => a.textContent), "Write a program of your own");
});

test("opened from file://, the page says it needs http", async () => {
  const page = await suite.browser.newPage();
  await page.goto(pathToFileURL(join(suite.site, "editor.html")).href);
  await page.waitForSelector("#from-file", { visible: true });
});
