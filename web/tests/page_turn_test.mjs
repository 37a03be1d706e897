// A program that computes without reading keys leaves the page answering, and Stop ends it: in a
// headless browser, countloop (a test program that counts for ever, writing the count after each
// step, served beside the site from --programs) keeps drawing frames while the page's own
// scripts run between them, and Stop ends it, or keytest waiting for a key, with the picture kept
// and the program started again by Run again.
//   node web/tests/page_turn_test.mjs --site BUILD-WEB/site --programs BUILD-WEB/page-tests
//                                     [--browser chromium|firefox]
import { test } from "node:test";
import assert from "node:assert/strict";
import { browserSuite, clickButton, openProgram, settled } from "./browser.mjs";

const suite = browserSuite();

// The page's scripts answer within this bound while the program runs, or the page is frozen.
const answerBound = 5000;

// Runs `what` in the page, or fails when the page has not answered within the bound.
async function answered(page, what, ...args) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error("the page did not answer within " + answerBound + " ms")), answerBound);
  });
  try {
    return await Promise.race([page.evaluate(what, ...args), late]);
  } finally {
    clearTimeout(timer);
  }
}

const stateOf = (page) => answered(page, () => document.querySelector(".textscreen").dataset.state);
const statusOf = (page) => answered(page, () => document.querySelector(".status").textContent);
const countShown = (page) =>
  answered(page, () => document.querySelector(".screen-text").textContent.split("\n")[12].trim());
const framesOf = (page) => answered(page, () => window.textscreenView.frames);

// Starts `program` on the page already open (keytest's), as its button would.
async function start(page, program) {
  await answered(page, (name) => {
    window.textscreenView.run(name);
  }, program);
}

// Waits until the program has drawn `more` frames past `from`, the page answering all along.
async function framesPast(page, from, more) {
  await page.waitForFunction((n) => window.textscreenView.frames >= n, { timeout: 20000 }, from + more);
}

test("a program that computes keeps drawing, and the page answers between its frames", async () => {
  const page = await openProgram(suite.browser, "keytest");
  await start(page, "countloop");
  await page.waitForFunction(() => /^\d{10}$/.test(
    document.querySelector(".screen-text").textContent.split("\n")[12].trim()));
  const first = await countShown(page);
  await framesPast(page, await framesOf(page), 10);
  assert.equal(await stateOf(page), "running");
  assert.match(await statusOf(page), /^countloop: running$/);
  assert.notEqual(await countShown(page), first, "the count goes on");
  // A key typed and a click answered while it runs: the page's events run between frames.
  await page.focus("canvas");
  await page.keyboard.press("a");
  assert.equal(await answered(page, () => document.activeElement.tagName), "CANVAS");
  assert.deepEqual(page.errors, []);
});

// Stop as it finds the program: computing, or waiting for a key.
const stops = [
  { program: "countloop", status: /^countloop: stopped with Stop while it was running$/ },
  { program: "keytest", status: /^keytest: stopped with Stop while it waited for a key$/ },
];

test("Stop ends the program where it stands, the picture stays, Run again starts it anew", async (t) => {
  for (const { program, status } of stops) {
    await t.test(program, async () => {
      const page = await openProgram(suite.browser, "keytest");
      if (program !== "keytest") {
        await start(page, program);
        await framesPast(page, await framesOf(page), 5);
      }
      // Stop by the keyboard: the focus on it, then Enter.
      await page.focus("button::-p-text(Stop)");
      await page.keyboard.press("Enter");
      await settled(page);
      assert.equal(await stateOf(page), "interrupted");
      assert.match(await statusOf(page), status);
      const picture = await answered(page, () => document.querySelector("canvas").toDataURL());
      const rows = await answered(page, () => document.querySelector(".screen-text").textContent);
      const frames = await framesOf(page);
      // Past a few of the page's turns no frame has come: the module was let go.
      await answered(page, () => new Promise((resolve) => setTimeout(resolve, 300)));
      assert.equal(await framesOf(page), frames, "no frame after Stop");
      assert.equal(await answered(page, () => document.querySelector("canvas").toDataURL()), picture);
      assert.equal(await answered(page, () => document.querySelector(".screen-text").textContent), rows);
      // Stop again does nothing; Run again starts the program afresh.
      await clickButton(page, "Stop");
      assert.match(await statusOf(page), status);
      await clickButton(page, "Run again");
      await framesPast(page, frames, 1);
      assert.notEqual(await stateOf(page), "interrupted");
      assert.deepEqual(page.errors, []);
    });
  }
});
