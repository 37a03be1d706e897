// The focus after each control used from the keyboard, in a headless browser: a control that
// runs the program again keeps the focus (the next Enter or Tab goes on from it, never to the
// program), a click takes it to the screen as before, F12 leaves full screen and the screen in
// one press with the page where it stood, and the source's lines are reached and used from the
// keyboard.
//   node web/tests/focus_test.mjs --site BUILD-WEB/site [--browser chromium|firefox]
import { test } from "node:test";
import assert from "node:assert/strict";
import { browserSuite, openProgram, settled } from "./browser.mjs";

const suite = browserSuite();

// What holds the focus: "screen", a button's or a summary's text, "line FILE:N" for a line of
// the source, "call N" for a call of the stepper's list.
function focused(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return "nothing";
    if (e.tagName === "CANVAS") return "screen";
    if (e.classList.contains("line")) return "line " + e.dataset.file + ":" + e.dataset.line;
    if (e.dataset.call !== undefined) return "call " + e.dataset.call;
    return e.textContent;
  });
}

// The number of runs the screen has started, once it stands still again after `before`.
async function ranAgain(page, before) {
  await page.waitForFunction((n) => window.textscreenView.runs > n, {}, before);
  await settled(page);
}

const runs = (page) => page.evaluate(() => window.textscreenView.runs);

// The page of `program` with its source open (by a click, as a user opens it) and shown.
async function openStudy(program) {
  const page = await openProgram(suite.browser, program, { width: 1500, height: 1000 });
  const before = await runs(page);
  await page.click("details.study summary");
  await page.waitForSelector(".source-view .line");
  await ranAgain(page, before);
  return page;
}

test("a control used from the keyboard keeps the focus when it runs the program again", async (t) => {
  // Each row: the control focused, the key that uses it, and what is waited for after the run.
  const cases = [
    { name: "a program's button", program: "keytest", control: "button[data-program=rowcol]", key: "Enter", holder: "rowcol" },
    { name: "Run again", program: "keytest", control: ".status-line .again", key: "Enter", holder: "Run again" },
    { name: "Run again by Space", program: "keytest", control: ".status-line .again", key: " ", holder: "Run again" },
    { name: "the source's summary", program: "rowcol", control: "details.study summary", key: "Enter",
      holder: "The program's source, and its calls one at a time", source: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openProgram(suite.browser, c.program, { width: 1500, height: 1000 });
      const before = await runs(page);
      await page.focus(c.control);
      await page.keyboard.press(c.key);
      if (c.source) await page.waitForSelector(".source-view .line");
      await ranAgain(page, before);
      assert.equal(await focused(page), c.holder);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

test("the stepper's controls used from the keyboard keep the focus", async (t) => {
  const page = await openStudy("rowcol");
  const stoppedAfter = (i) => page.waitForFunction((i) =>
    document.querySelector(".textscreen").dataset.state === "stopped" &&
    document.querySelector(".status").textContent.endsWith("stopped after call #" + i), {}, i);
  const cases = [
    { name: "Step from the start", control: "button.from-start", stop: 0, holder: "Step from the start" },
    { name: "Step", control: "button.step", stop: 1, holder: "Step" },
    { name: "a call of the list", control: '.calls-list .call[data-call="3"]', stop: 3, holder: "call 3" },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await page.focus(c.control);
      await page.keyboard.press("Enter");
      await stoppedAfter(c.stop);
      assert.equal(await focused(page), c.holder);
    });
  }
  assert.deepEqual(page.errors, []);
});

test("a click on a program's button takes the focus to its screen", async () => {
  const page = await openProgram(suite.browser, "keytest");
  const before = await runs(page);
  await page.click("button[data-program=rowcol]");
  await ranAgain(page, before);
  assert.equal(await focused(page), "screen");
  assert.deepEqual(page.errors, []);
});

test("F12 in full screen leaves it and the screen in one press, the page where it stood", async () => {
  // A short window, scrolled down, so that a page laid out again loses its place.
  const page = await openProgram(suite.browser, "keytest", { width: 800, height: 400 });
  // Full screen's button focused: the page scrolls to it.
  await page.focus(".controls button");
  const scrolled = await page.evaluate(() => window.scrollY);
  assert.ok(scrolled > 0, "the page scrolls");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.fullscreenElement !== null);
  // The screen takes the focus once full screen has begun and the keyboard is locked, a step
  // after the full-screen element is set.
  await page.waitForFunction(() => document.activeElement?.tagName === "CANVAS", { timeout: 3000 })
    .catch(() => {});
  assert.equal(await focused(page), "screen");
  await page.keyboard.press("F12");
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.waitForFunction(() => document.activeElement?.textContent === "Run again", { timeout: 3000 })
    .catch(() => {});
  assert.equal(await focused(page), "Run again");
  // Two frames on, where a browser lays the page out again.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.evaluate(() => window.scrollY), scrolled);
  // The key that left is no key of the program's: F12 again brings the focus back to it.
  await page.keyboard.press("F12");
  assert.equal(await focused(page), "screen");
  assert.deepEqual(page.errors, []);
});

test("the source's lines are reached by Tab and moved among by the keys; Enter lists a line's calls", async () => {
  const page = await openStudy("rowcol");
  // Tab from the last file's button reaches the pane's one line in the tab order: the first.
  const files = await page.$$(".source-files button");
  await files.at(-1).focus();
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "line rowcol.cpp:1");
  const file = "rowcol.cpp";
  const count = await page.$$eval(`.source .line[data-file="${file}"]`, (lines) => lines.length);
  const cases = [
    { key: "ArrowDown", line: 2 },
    { key: "ArrowDown", line: 3 },
    { key: "ArrowUp", line: 2 },
    { key: "End", line: count },
    // On into the next file, and back.
    { key: "ArrowDown", at: "rowcol.hpp:1" },
    { key: "ArrowUp", line: count },
    { key: "Home", line: 1 },
    { key: "ArrowUp", line: 1 },
  ];
  for (const { key, line, at } of cases) {
    await page.keyboard.press(key);
    assert.equal(await focused(page), "line " + (at ?? file + ":" + line), key);
  }
  // The only line in the tab order is the one that holds the focus.
  assert.equal(await page.$$eval(".source .line[tabindex='0']", (lines) => lines.length), 1);
  // The line of the program's first call (as the stepper says it), reached by the keys, lists
  // that call on Enter.
  const line = await page.$(".source .line:focus");
  await page.focus("button.from-start");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => /^Call #0, from /.test(document.querySelector(".call-now").textContent));
  const [, at] = /^Call #0, from (\S+:\d+)/.exec(await page.$eval(".call-now", (p) => p.textContent));
  assert.equal(at.split(":")[0], file);
  await line.focus();
  for (let i = 1; i < Number(at.split(":")[1]); i++) await page.keyboard.press("ArrowDown");
  assert.equal(await focused(page), "line " + at);
  await page.keyboard.press("Enter");
  await page.waitForSelector('.calls-of-line .call[data-call="0"]');
  assert.equal(await focused(page), "line " + at);
  assert.deepEqual(page.errors, []);
});
