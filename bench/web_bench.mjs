// The web page's figures, printed (not a test): the bytes each program costs over the wire, the
// time from navigation to its first frame (in headless Chromium, Firefox ESR, and in WebKitGTK
// where its WebDriver is installed), how soon a key is shown, and what the trace panel costs a
// key, in headless Chromium; the source view's bytes, the time from its click to keytest's
// highlighted source, a step's time to the updated screen, a key's cost with the source open
// against the trace's after 10 and 10,000 keys, and the load of a lesson's link of 1,000 keys.
//   node bench/web_bench.mjs BUILD-WEB/site [RUNS]
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { openBrowser } from "../web/tests/browser.mjs";
import { onDemandOf, pageLimit, wireBytes } from "../web/tests/wire_bytes.mjs";

const site = resolve(process.argv[2] || "build-web/site");
const runs = Number(process.argv[3] || 15);
const bytes = wireBytes(site);
const { raw, gz, br } = bytes;
const programs = bytes.programs();
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const kb = (n) => (n / 1024).toFixed(1).padStart(5) + " KB";

// The reference: a DOS emulator's smallest core in the browser, 1,459,578 bytes of wasm and about
// 267 KB of JS, before compression.
const reference = 1459578 + 267 * 1024;
const pageJs = bytes.page.gz;
const pageBr = bytes.page.br;
console.log("Bytes over the wire per program as the server sends them, gzip -9 (the page's own files: " +
  kb(pageJs) + "; brotli " + kb(pageBr) + ")");
console.log("program       wasm      module JS  with the page  self-contained .html  traced, with the page  with the page, brotli");
let largest = 0;
let largestRaw = 0;
for (const name of programs) {
  const total = bytes.withPage(name);
  largest = Math.max(largest, total);
  largestRaw = Math.max(
    largestRaw,
    raw(name + ".wasm") + raw(name + ".js") + bytes.page.raw
  );
  console.log(
    name.padEnd(12) + kb(gz(name + ".wasm")) + "  " + kb(gz(name + ".js")) + "   " + kb(total) +
      "       " + kb(gz(name + ".html")) + "       " +
      kb(gz(name + ".traced.wasm") + gz(name + ".traced.js") + pageJs) + "        " +
      kb(br(name + ".wasm") + br(name + ".js") + pageBr)
  );
}
console.log(`largest: ${kb(largest)} (limit ${kb(pageLimit).trim()}); uncompressed ${kb(largestRaw)}`);
console.log(
  `a DOS emulator's smallest core, uncompressed: ${kb(reference)}, ` +
    `${(reference / largestRaw).toFixed(0)} times the largest program uncompressed`
);

// A fresh navigation each time: the time from its start to the program's first frame.
async function firstFramesOf(browser, page) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    await page.goto(browser.address + "?" + i + "#keytest");
    await page.waitForFunction(() => document.querySelector(".textscreen")?.dataset.state === "waiting");
    times.push(await page.evaluate(() => window.textscreenView.firstShownAt));
  }
  return times;
}
let webkitFirstFrames = null;
if (existsSync("/usr/bin/WebKitWebDriver")) {
  const webkit = await openBrowser(site, "webkit");
  webkitFirstFrames = await firstFramesOf(webkit, await webkit.newPage());
  await webkit.close();
}
console.log();
console.log(
  webkitFirstFrames
    ? `keytest in WebKitGTK, ${runs} runs (median): first frame after navigation: ${median(webkitFirstFrames).toFixed(1)} ms`
    : "keytest in WebKitGTK: not measured (no WebKitWebDriver: apt-get install webkit2gtk-driver)"
);
const browser = await openBrowser(site);
let page = await browser.newPage();
const firstFrames = await firstFramesOf(browser, page);
const keyTimes = [];
let beforeNextFrame = 0;
// Keys on one page: from each keydown to the frame drawn for it, and whether that frame was on
// the canvas by the next animation frame.
await page.goto(browser.address + "#keytest");
await page.waitForFunction(() => document.querySelector(".textscreen")?.dataset.state === "waiting");
for (let i = 0; i < runs; i++) {
  await page.evaluate(() => {
    const view = window.textscreenView;
    view.canvas.addEventListener(
      "keydown",
      () => {
        const pressed = performance.now();
        const frames = view.frames;
        requestAnimationFrame(() => {
          window.keyResult = { ms: view.shownAt - pressed, shown: view.frames > frames };
        });
      },
      { capture: true, once: true }
    );
    window.keyResult = null;
  });
  await page.keyboard.press(i % 2 ? "a" : "F1");
  await page.waitForFunction(() => window.keyResult);
  const r = await page.evaluate(() => window.keyResult);
  keyTimes.push(r.ms);
  if (r.shown) beforeNextFrame++;
}
// Runs again: from the click to the new instance's first frame, the compiled module reused.
const restarts = [];
for (let i = 0; i < runs; i++) {
  await page.keyboard.press("Escape");
  await page.keyboard.press("x");
  await page.waitForFunction(() => window.textscreenView.exitStatus !== null);
  restarts.push(
    await page.evaluate(async () => {
      const view = window.textscreenView;
      const clicked = performance.now();
      view.again.click();
      while (!(view.firstShownAt > clicked)) await new Promise((r) => setTimeout(r, 0));
      return view.firstShownAt - clicked;
    })
  );
  await page.waitForFunction(() => document.querySelector(".textscreen").dataset.state === "waiting");
}
// The source view: from the click that opens it to keytest's highlighted source drawn (the next
// animation frame after it is in the page), each time on a fresh navigation.
const sourceTimes = [];
for (let i = 0; i < runs; i++) {
  await page.goto(browser.address + "?source" + i + "#keytest");
  await page.waitForFunction(() => document.querySelector(".textscreen")?.dataset.state === "waiting");
  await page.evaluate(() => {
    const summary = document.querySelector("details.study summary");
    summary.addEventListener("click", () => {
      const clicked = performance.now();
      document.addEventListener("sourceshown", () => requestAnimationFrame(() => {
        window.sourceMs = performance.now() - clicked;
      }), { once: true });
    }, { capture: true, once: true });
    window.sourceMs = null;
  });
  await page.click("details.study summary");
  await page.waitForFunction(() => window.sourceMs !== null);
  sourceTimes.push(await page.evaluate(() => window.sourceMs));
}
// A step: from the click on Step to the screen drawn after the next call, and whether it was on
// the canvas by the next animation frame.
await page.click("button.from-start");
await page.waitForFunction(() => window.textscreenLesson.stepper?.resume);
const stepTimes = [];
let stepsBeforeNextFrame = 0;
for (let i = 0; i < runs * 4; i++) {
  await page.evaluate(() => {
    const view = window.textscreenView;
    document.querySelector("button.step").addEventListener("click", () => {
      const clicked = performance.now();
      const frames = view.frames;
      requestAnimationFrame(() => {
        window.stepResult = { ms: view.shownAt - clicked, shown: view.frames > frames };
      });
    }, { capture: true, once: true });
    window.stepResult = null;
  });
  await page.click("button.step");
  await page.waitForFunction(() => window.stepResult && window.textscreenLesson.stepper.resume);
  const r = await page.evaluate(() => window.stepResult);
  stepTimes.push(r.ms);
  if (r.shown) stepsBeforeNextFrame++;
}
// The trace panel's cost: a key's frame, from its keydown to its frame drawn and the page laid
// out again (the panel's new lines in), after 5 keys and after 500, with the trace closed and
// open; the ratio open / closed, measured in this one run.
async function keyFrame(page) {
  return page.evaluate(async () => {
    const view = window.textscreenView;
    const shown = new Promise((resolve) => {
      const show = view.present;
      view.present = (...args) => {
        view.present = show;
        show.apply(view, args);
        resolve();
      };
    });
    const pressed = performance.now();
    const e = { code: "KeyA", key: "a", bubbles: true, cancelable: true };
    view.canvas.dispatchEvent(new KeyboardEvent("keydown", e));
    view.canvas.dispatchEvent(new KeyboardEvent("keyup", e));
    await shown;
    document.documentElement.getBoundingClientRect();
    return performance.now() - pressed;
  });
}
// The page of keytest with `panel` open: "closed" (none), "trace" or "source", and its traced
// module running.
async function openPanel(page, panel) {
  await page.goto(browser.address + "?" + panel + "#keytest");
  await page.waitForFunction(() => document.querySelector(".textscreen")?.dataset.state === "waiting");
  if (panel === "closed") return;
  const runs = await page.evaluate(() => window.textscreenView.runs);
  await page.click(panel === "trace" ? ".trace summary" : "details.study summary");
  await page.waitForFunction((runs) => window.textscreenView.runs > runs && window.textscreenView.traced &&
    document.querySelector(".textscreen").dataset.state === "waiting", { timeout: 0 }, runs);
}
// A key's frame with `panel` open, after each count of keys in `counts` (medians of `runs`), on a
// page of its own.
async function keyCost(panel, counts) {
  await page.close();
  page = await browser.newPage();
  await openPanel(page, panel);
  const after = {};
  let typed = 0;
  for (const keys of counts) {
    // In bursts of 200 keys, each read before the next is typed, so that the page is never
    // held long by one burst.
    for (let left = keys - typed; left > 0; left -= 200) {
      await page.evaluate((n) => {
        const canvas = window.textscreenView.canvas;
        for (let i = 0; i < n; i++) {
          const e = { code: "KeyA", key: "a", bubbles: true, cancelable: true };
          canvas.dispatchEvent(new KeyboardEvent("keydown", e));
          canvas.dispatchEvent(new KeyboardEvent("keyup", e));
        }
      }, Math.min(left, 200));
      await page.waitForFunction(() => document.querySelector(".textscreen").dataset.state === "waiting", { timeout: 0 });
    }
    const times = [];
    for (let i = 0; i < runs; i++) times.push(await keyFrame(page));
    typed = keys + runs;
    after[keys] = median(times);
  }
  return after;
}
const traceCost = (open) => keyCost(open ? "trace" : "closed", [5, 500]);
const closed = await traceCost(false);
const opened = await traceCost(true);
// The source open against the trace, both in the traced module, after 10 and 10,000 keys.
const longCounts = [10, 10000];
const traceLong = await keyCost("trace", longCounts);
const sourceLong = await keyCost("source", longCounts);
// A lesson's link of 1,000 keys: from the navigation to the source shown and the program
// waiting after them.
const linkTimes = [];
for (let i = 0; i < Math.min(runs, 5); i++) {
  await page.goto(browser.address + "?link" + i + "#keytest/keys=" + "a".repeat(1000));
  await page.waitForFunction(() => window.textscreenView.traced && window.textscreenView.keyLog.codes.length === 0 &&
    document.querySelector(".source .line.waiting") && document.querySelector(".textscreen").dataset.state === "waiting" &&
    window.textscreenLesson.stepper?.list.count > 1000, { timeout: 0 });
  linkTimes.push(await page.evaluate(() => window.textscreenView.shownAt - window.textscreenView.started));
}
await browser.close();
// The first frame after navigation in Firefox ESR too.
const firefox = await openBrowser(site, "firefox");
const firefoxPage = await firefox.newPage();
const firefoxFirstFrames = [];
for (let i = 0; i < runs; i++) {
  await firefoxPage.goto(firefox.address + "?" + i + "#keytest");
  await firefoxPage.waitForFunction(() => document.querySelector(".textscreen")?.dataset.state === "waiting");
  firefoxFirstFrames.push(await firefoxPage.evaluate(() => window.textscreenView.firstShownAt));
}
await firefox.close();
const sourceBytes = gz("highlighter.js") +
  onDemandOf(site, "page.js").reduce((n, file) => n + gz(file), 0) + gz("study.css") +
  gz("keytest.source.js");
console.log();
console.log(
  `The source view, loaded when opened: ${kb(sourceBytes)} gzip (the highlighter ` +
    `${kb(gz("highlighter.js"))}, keytest's sources ${kb(gz("keytest.source.js"))}), ` +
    `and keytest's traced module ${kb(gz("keytest.traced.wasm") + gz("keytest.traced.js"))}`
);
console.log();
console.log("The trace panel: a key's frame, keydown to its frame drawn and laid out (medians of " + runs + ")");
for (const keys of [5, 500]) {
  console.log(
    `  after ${String(keys).padStart(3)} keys: closed ${closed[keys].toFixed(2)} ms, open ` +
      `${opened[keys].toFixed(2)} ms: ${(opened[keys] / closed[keys]).toFixed(2)} times (limit 2)`
  );
}
console.log();
console.log("The source open against the trace, both in the traced module: a key's frame (medians of " + runs + ")");
for (const keys of longCounts) {
  console.log(
    `  after ${String(keys).padStart(5)} keys: trace ${traceLong[keys].toFixed(2)} ms, source ` +
      `${sourceLong[keys].toFixed(2)} ms: ${(sourceLong[keys] / traceLong[keys]).toFixed(2)} times (limit 2)`
  );
}
console.log(
  `A lesson's link of 1,000 keys, the traced run's start to its frame after them: ` +
    `${median(linkTimes).toFixed(0)} ms (median of ${linkTimes.length}; limit 500 ms)`
);
console.log();
console.log(`keytest in headless Chromium, ${runs} runs (medians):`);
console.log(`  first frame after navigation: ${median(firstFrames).toFixed(1)} ms (limit 50 ms); ` +
  `in Firefox ESR ${median(firefoxFirstFrames).toFixed(1)} ms`);
console.log(
  `  a key, keydown to its frame drawn: ${median(keyTimes).toFixed(2)} ms; ` +
    `shown by the next animation frame: ${beforeNextFrame} of ${runs}`
);
console.log(`  run again, the click to the new instance's first frame: ${median(restarts).toFixed(2)} ms`);
console.log(
  `  the source opened, the click to the highlighted source drawn: ` +
    `${median(sourceTimes).toFixed(1)} ms (limit 100 ms); the first, cold: ${sourceTimes[0].toFixed(1)} ms`
);
console.log(
  `  a step, the click to the screen after the next call: ${median(stepTimes).toFixed(2)} ms; ` +
    `shown by the next animation frame: ${stepsBeforeNextFrame} of ${runs * 4}`
);
