// What the page says and who can use it, in a headless browser (Chromium or Firefox): axe-core
// finds no violation of its rules and WCAG 2.2 AA's target size on the page in each of its states
// (running, the drawn keyboard shown, the trace open, the source open, stepping, full screen),
// and on a self-contained page;
// each program's line of programs.txt beside its button and over its screen; the Italian note;
// the rows as text for screen readers only, the changed ones in a live region; the copy button;
// the way out of the screen said on the page; no request that fails (the icon's included).
//   node web/tests/access_test.mjs --site BUILD-WEB/site [--browser chromium|firefox]
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { browserSuite, clickButton, settled } from "./browser.mjs";

const suite = browserSuite();
const { options, site } = suite;
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const programLines = readFileSync(new URL("../../programs.txt", import.meta.url), "utf8")
  .split("\n")
  .filter((l) => /^[a-z]/.test(l))
  .map((l) => /^(\S+)\s+(.*)$/.exec(l).slice(1));

async function open(url) {
  const page = await suite.browser.newPage();
  await page.goto(url);
  await settled(page);
  return page;
}

// axe-core's violations on the page as it stands: rule, what it says, where. Its rules run by
// default and WCAG 2.2 AA's target size (24 by 24 CSS pixels, or as far from the next target).
async function violations(page) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { rules: { "target-size": { enabled: true } } });
    return result.violations.map((v) => ({ id: v.id, help: v.help, where: v.nodes.map((n) => n.target.join(" ")) }));
  });
  return found;
}

test("axe-core finds no violation in each of the page's states", async (t) => {
  const page = await suite.browser.newPage({ width: 1500, height: 1000 });
  await page.goto(suite.browser.address + "#keytest");
  await settled(page);
  const stopped = (i) => page.waitForFunction((i) =>
    document.querySelector(".status").textContent.endsWith("stopped after call #" + i), {}, i);
  // Each state reached from the one before it.
  const states = [
    { name: "running", reach: async () => {} },
    { name: "the drawn keyboard shown", reach: () => clickButton(page, "PC keyboard") },
    { name: "the trace open", reach: async () => {
      await page.click(".trace summary");
      await page.waitForFunction(() => document.querySelector(".trace-lines").textContent !== "");
      await settled(page);
    } },
    { name: "the source open", reach: async () => {
      await page.click("details.study summary");
      await page.waitForSelector(".source-view .line");
      await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
      await settled(page);
    } },
    { name: "stepping, a line of the source picked", reach: async () => {
      await clickButton(page, "Step from the start");
      await stopped(0);
      await page.click("button.step");
      await stopped(1);
      await page.click(".source .line.current");
      await page.waitForSelector(".calls-of-line .call");
    } },
    { name: "full screen", reach: async () => {
      await clickButton(page, "Full screen");
      await page.waitForFunction(() => document.fullscreenElement !== null);
    } },
  ];
  for (const { name, reach } of states) {
    await t.test(name, async () => {
      await reach();
      assert.deepEqual(await violations(page), []);
    });
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("axe-core finds no violation on a self-contained page", async () => {
  const page = await open(pathToFileURL(resolve(site, "digitfield.html")).href);
  assert.deepEqual(await violations(page), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the page says what each program is, that they speak Italian, and the way out", async () => {
  const page = await open(suite.browser.address + "#tris");
  const shown = await page.evaluate(() =>
    [...document.querySelectorAll(".programs li")].map((li) => li.textContent.replace(/\s+/g, " ").trim())
  );
  assert.deepEqual(shown, programLines.map(([name, line]) => name + " " + line));
  const tris = programLines.find(([name]) => name === "tris")[1];
  assert.equal(await page.$eval(".program-title", (h) => h.textContent), "tris: " + tris);
  assert.match(await page.$eval("header", (h) => h.textContent), /The programs speak Italian/);
  assert.match(await page.$eval(".key-note", (p) => p.textContent), /F12 leaves the screen, and F12 brings you back/);
  // The self-contained page: its own line, the note, the way out, the keyboard, full screen.
  const single = await open(pathToFileURL(resolve(site, "tris.html")).href);
  assert.equal(await single.$eval(".program-title", (h) => h.textContent), "tris: " + tris);
  assert.match(await single.$eval("header", (h) => h.textContent), /The programs speak Italian/);
  assert.match(await single.$eval(".key-note", (p) => p.textContent), /F12 leaves the screen/);
  assert.equal(await single.$$eval(".pc-key", (keys) => keys.length), 101, "the 101-key layout");
  assert.ok(await single.$("button::-p-text(Full screen)"));
  assert.deepEqual(single.errors, []);
  await single.close();
  await page.close();
});

test("the rows as text are for screen readers; a key's changed rows are announced; copy", async () => {
  const page = await open(suite.browser.address + "#keytest");
  const hidden = await page.$eval(".screen-text", (pre) => {
    const box = pre.parentElement.getBoundingClientRect();
    return { width: box.width, height: box.height, rows: pre.textContent.replace(/\n$/, "").split("\n").length };
  });
  assert.ok(hidden.width <= 1 && hidden.height <= 1, "not shown");
  assert.equal(hidden.rows, 25);
  await page.focus("canvas");
  await page.keyboard.press("F1");
  await settled(page);
  const live = await page.$eval("[aria-live]", (e) => e.textContent);
  assert.match(live, /Premuto il Tasto Funzione <F1>/);
  assert.doesNotMatch(live, /Collaudo della tua Tastiera/, "an unchanged row is not said again");
  // Firefox lets a page write the clipboard; Chromium once it is allowed.
  if (options.browser === "chromium") {
    await page.browserContext().overridePermissions(suite.browser.address, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  }
  await clickButton(page, "Copy the screen as text");
  await page.waitForFunction(() => /clipboard/.test(document.querySelector("[aria-live]").textContent));
  assert.match(await page.$eval("[aria-live]", (e) => e.textContent), /The screen's rows are on the clipboard/);
  const copied = await page.evaluate(() => navigator.clipboard.readText().catch((e) => "refused: " + e.message));
  if (!copied.startsWith("refused")) {
    assert.equal(copied, await page.$eval(".screen-text", (pre) => pre.textContent));
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
