// The page's turn between a computing program's frames, printed (not a test): countloop (the test
// program of build-web/page-tests) run for two seconds in headless Chromium and Firefox, its
// frames a second and its counts a second, with the page's turn taken by a MessageChannel
// message (what the page does) and by setTimeout 0, in a tab shown and in one hidden.
//   node bench/page_turn_bench.mjs BUILD-WEB/site BUILD-WEB/page-tests
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { openBrowser } from "../web/tests/browser.mjs";

const site = resolve(process.argv[2] || "build-web/site");
const programs = resolve(process.argv[3] || "build-web/page-tests");
const served = mkdtempSync(join(tmpdir(), "site-"));
cpSync(site, served, { recursive: true });
cpSync(programs, served, { recursive: true });
const seconds = 2;

// What the module's screen awaits between frames, by the way the page takes its turn.
const turns = {
  MessageChannel: null, // the page's own
  "setTimeout 0": "() => new Promise((resolve) => setTimeout(resolve, 0))",
};

for (const name of ["chromium", "firefox"]) {
  const browser = await openBrowser(served, name);
  for (const [turn, code] of Object.entries(turns)) {
    for (const hidden of [false, true]) {
      const page = await browser.newPage();
      await page.goto(browser.address + "#keytest");
      await page.waitForFunction(() => window.textscreenView?.frames > 0);
      if (hidden) {
        // Another page brought to the front hides this one.
        const front = await browser.newPage();
        await front.bringToFront();
      }
      const figures = await page.evaluate(async (code, seconds) => {
        const view = window.textscreenView;
        if (code) view.yieldToPage = (0, eval)(code);
        const count = () => Number(document.querySelector(".screen-text").textContent.split("\n")[12]);
        view.run("countloop");
        while (!(count() > 0)) await new Promise((r) => setTimeout(r, 10));
        const frames = view.frames, counts = count(), start = performance.now();
        await new Promise((r) => setTimeout(r, seconds * 1000));
        const took = (performance.now() - start) / 1000;
        return { frames: (view.frames - frames) / took, counts: (count() - counts) / took };
      }, code, seconds);
      console.log(`${name.padEnd(9)} ${turn.padEnd(15)} ${hidden ? "hidden" : "shown "}  ` +
        `${figures.frames.toFixed(1).padStart(6)} frames/s  ${figures.counts.toFixed(0).padStart(8)} counts/s`);
    }
  }
  await browser.closePages();
  await browser.close();
}
rmSync(served, { recursive: true, force: true });
