// The self-contained page of a program of one's own (the starter of ./run new, built with
// emcmake), opened from file:// in headless Chromium (puppeteer-core, through the page tests' own
// browser helper): after the keys typed on the page its
// canvas is the PNG that the program's own snapshot tool draws for the same keys, and Esc ends it
// with its status. Its header speaks of the program itself, not of the course's eleven.
//   node web/tests/starter_page_test.mjs --page BUILD-WEB/site/NAME.html --snapshot NAME-snapshot
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { parseArgs } from "node:util";
import { basename, dirname, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { openBrowser, canvasDifferences, closeAfterEachTest, settled as settle, holdStill, snapshotPng } from "./browser.mjs";

const { values: options } = parseArgs({
  options: { page: { type: "string" }, snapshot: { type: "string" } },
});

const browser = await openBrowser(dirname(resolve(options.page)));
closeAfterEachTest(() => browser);
after(() => browser.close());

test("the starter's page speaks of the starter, not of the eleven", async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(options.page)).href);
  const header = await page.$eval("header", (h) => h.textContent);
  assert.ok(header.includes(`${basename(options.page, ".html")} runs here as on the PC`), header);
  assert.doesNotMatch(header, /programs speak Italian/);
  assert.deepEqual(page.errors, []);
});

test("the starter's page shows its snapshot's picture and ends on Esc", async () => {
  const { png } = snapshotPng(options.snapshot, ["--keys", "a <Enter>"]);
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(options.page)).href);
  await settle(page);
  await holdStill(page);
  await page.focus("canvas");
  await page.keyboard.press("a");
  await page.keyboard.press("Enter");
  await settle(page);
  const d = await canvasDifferences(page, png);
  assert.equal(d.count, 0, JSON.stringify(d));
  await page.keyboard.press("Escape");
  await settle(page);
  assert.match(await page.$eval(".status", (s) => s.textContent), /ended with status 27$/);
  assert.deepEqual(page.errors, []);
});
