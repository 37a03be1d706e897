// Where the page puts the screen, in a headless browser (Chromium or Firefox) or WebKit: crisp at
// each device pixel ratio (a checkerboard of single VGA pixels, read back from a screenshot, has
// every row and column the same number of device pixels), full screen showing the whole screen at
// the largest whole scale, back as it was after, and a phone's page that never scrolls sideways.
//   node web/tests/layout_test.mjs --site BUILD-WEB/site [--browser chromium|firefox|webkit]
import { test } from "node:test";
import assert from "node:assert/strict";
import { WEBKIT_CANNOT } from "./webkit.mjs";
import { browserSuite, openBrowser, openProgram, clickButton } from "./browser.mjs";

const suite = browserSuite();
const { options, site } = suite;
const webkit = options.browser === "webkit";

// The canvas's box in CSS pixels, its picture's size in VGA pixels (`pixels`: the canvas's width
// and height) and the page's device pixel ratio.
async function canvasBox(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector(".textscreen canvas");
    const b = canvas.getBoundingClientRect();
    return {
      left: b.left, top: b.top, width: b.width, height: b.height,
      pixels: { width: canvas.width, height: canvas.height },
      ratio: devicePixelRatio, innerWidth, innerHeight,
      scrollWidth: document.documentElement.scrollWidth,
    };
  });
}

// The canvas's box as canvasBox gives it, but placed on the page rather than in the window: where
// the page lays it out, however the page is scrolled (the click on a button scrolls it into view,
// and leaving full screen puts the page's scroll back where it stood then).
async function pageBox(page) {
  const box = await canvasBox(page);
  const [x, y] = await page.evaluate(() => [window.scrollX, window.scrollY]);
  return { ...box, left: box.left + x, top: box.top + y };
}

// One row or one column of a screenshot, from (x, y) (device pixels) for `length` device pixels:
// the lengths of its runs of equal pixels (dark or bright), and how many of its pixels are
// neither black nor white (blurred).
async function lineOf(page, png, { x, y, across, length }) {
  return page.evaluate(
    async ({ png, x, y, across, length }) => {
      const image = new Image();
      image.src = "data:image/png;base64," + png;
      await image.decode();
      const scratch = document.createElement("canvas");
      scratch.width = image.naturalWidth;
      scratch.height = image.naturalHeight;
      const context = scratch.getContext("2d", { willReadFrequently: true });
      context.drawImage(image, 0, 0);
      const line = across
        ? context.getImageData(x, y, length, 1).data
        : context.getImageData(x, y, 1, length).data;
      const lengths = [];
      let previous = -1;
      let grey = 0;
      for (let i = 0; i < line.length; i += 4) {
        const bright = line[i] > 127 ? 1 : 0;
        if (line[i] > 32 && line[i] < 223) grey++;
        if (bright === previous) lengths[lengths.length - 1]++;
        else lengths.push(1);
        previous = bright;
      }
      return { lengths, grey };
    },
    { png, x, y, across, length }
  );
}

const runs = async (page, png, line) => (await lineOf(page, png, line)).lengths;

// A checkerboard of single pixels over the whole canvas.
async function paintCheckerboard(page) {
  await page.evaluate(() => {
    const canvas = document.querySelector(".textscreen canvas");
    const pixels = new ImageData(canvas.width, canvas.height);
    for (let y = 0; y < canvas.height; y++) {
      for (let x = 0; x < canvas.width; x++) {
        const v = (x + y) % 2 ? 255 : 0;
        pixels.data.set([v, v, v, 255], (y * canvas.width + x) * 4);
      }
    }
    canvas.getContext("2d").putImageData(pixels, 0, 0);
  });
}

for (const ratio of [1, 1.25, 1.5, 1.75, 2, 2.625, 3]) {
  test(`at a device pixel ratio of ${ratio} each VGA pixel is the same square of device pixels`, {
    skip: webkit && !Number.isInteger(ratio) && WEBKIT_CANNOT.ratio,
  }, async () => {
    // A window tall enough for the whole page: the canvas in view, unscrolled.
    const page = await openProgram(suite.browser, "rowcol", { width: 1000, height: 1400, deviceScaleFactor: ratio });
    assert.equal(await page.evaluate(() => document.documentElement.scrollHeight <= innerHeight), true);
    const box = await canvasBox(page);
    const { width, height } = box.pixels;
    const times = Math.round((box.width * ratio) / width);
    assert.ok(times >= 1);
    // The layout keeps CSS pixels in 64ths: the box is whole device pixels to within those.
    const slack = ratio / 64;
    assert.ok(Math.abs(box.width * ratio - width * times) < slack, `width ${box.width * ratio} device pixels`);
    assert.ok(Math.abs(box.height * ratio - height * times) < slack, `height ${box.height * ratio}`);
    await paintCheckerboard(page);
    // The window as it is (no resize to the whole page for the picture).
    const png = await page.screenshot({ encoding: "base64", captureBeyondViewport: false });
    const left = Math.round(box.left * ratio);
    const top = Math.round(box.top * ratio);
    for (const row of [0, 1, height / 2, height - 1]) {
      const lengths = await runs(page, png, { x: left, y: top + row * times, across: true, length: width * times });
      assert.equal(lengths.length, width, `row ${row}: ${lengths.length} columns seen`);
      assert.ok(lengths.every((n) => n === times), `row ${row}: runs ${[...new Set(lengths)]}`);
    }
    for (const column of [0, 1, width / 2, width - 1]) {
      const lengths = await runs(page, png, { x: left + column * times, y: top, across: false, length: height * times });
      assert.equal(lengths.length, height, `column ${column}: ${lengths.length} rows seen`);
      assert.ok(lengths.every((n) => n === times), `column ${column}: runs ${[...new Set(lengths)]}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

for (const { width, height, ratio } of [
  { width: 1280, height: 800, ratio: 1 },
  { width: 1920, height: 1080, ratio: 1 },
  { width: 1440, height: 900, ratio: 2 },
]) {
  test(`full screen at ${width}x${height}, ${ratio}x: the whole screen at the largest whole scale`, {
    skip: webkit && ratio !== 1 && "WebKitGTK at 2x lays the page out a line lower after full screen (docs/web.md)",
  }, async () => {
    const screenBrowser = options.browser !== "chromium"
      ? await openBrowser(site, options.browser, { screen: { width, height } })
      : suite.browser;
    try {
      await fullScreenAt(screenBrowser, { width, height, ratio });
    } finally {
      if (screenBrowser !== suite.browser) await screenBrowser.close();
    }
  });
}

async function fullScreenAt(screenBrowser, { width, height, ratio }) {
    const page = await openProgram(screenBrowser, "keytest", { width, height, deviceScaleFactor: ratio });
    const before = await pageBox(page);
    const { pixels } = before;
    await clickButton(page, "Full screen");
    await page.waitForFunction(() => document.fullscreenElement === document.querySelector(".textscreen .stage"));
    await page.waitForFunction(
      (w) => Math.abs(document.querySelector(".textscreen .stage").clientWidth - w) < 1, {}, width);
    // The canvas is scaled once the full-screen element has its size, an event later than the
    // element itself: wait for the scale that fits (or fail at the wait's end), then check it.
    const fits = Math.floor(Math.min((width * ratio) / pixels.width, (height * ratio) / pixels.height));
    await page
      .waitForFunction(
        (ratio, fits) => {
          const canvas = document.querySelector(".textscreen canvas");
          return Math.round((canvas.getBoundingClientRect().width * ratio) / canvas.width) === fits;
        },
        { timeout: 5000 }, ratio, fits)
      .catch(() => {});
    const box = await canvasBox(page);
    const times = (box.width * ratio) / pixels.width;
    assert.ok(Math.abs(times - Math.round(times)) < 0.001, `scale ${times}`);
    assert.equal(Math.round(times), fits, "the largest whole scale that fits");
    assert.ok(box.left >= 0 && box.top >= 0, `at ${box.left}, ${box.top}`);
    assert.ok(box.left + box.width <= width && box.top + box.height <= height, "inside the screen");
    // Centred, moved at most a few pixels to a place whole in CSS and device pixels.
    assert.ok(Math.abs(box.left - (width - box.width) / 2) < 8, `left ${box.left}`);
    assert.ok(Math.abs(box.top - (height - box.height) / 2) < 8, `top ${box.top}`);
    // The full-screen element is the screen alone: the status and the buttons stay outside it.
    assert.equal(await page.evaluate(() => document.fullscreenElement.querySelectorAll(".status, .controls, .key-note, .trace").length), 0);
    // With the drawn keyboard: both inside the screen, the canvas still at a whole scale.
    await page.evaluate(() => document.querySelector(".textscreen").textscreen.showKeyboard(true));
    const withKeys = await page.evaluate(() => {
      const c = document.querySelector(".textscreen canvas").getBoundingClientRect();
      const k = document.querySelector(".pc-keyboard").getBoundingClientRect();
      return { top: c.top, width: c.width, bottom: k.bottom, right: Math.max(c.right, k.right) };
    });
    assert.ok(withKeys.top >= 0 && withKeys.bottom <= height && withKeys.right <= width, JSON.stringify(withKeys));
    const scaled = (withKeys.width * ratio) / pixels.width;
    assert.ok(Math.abs(scaled - Math.round(scaled)) < 0.001, `scale ${scaled} with the keyboard`);
    await page.evaluate(() => document.querySelector(".textscreen").textscreen.showKeyboard(false));
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.waitForFunction((w) => document.querySelector(".textscreen canvas").getBoundingClientRect().width === w, {}, before.width);
    // The canvas is placed again on whole pixels a frame or two after the size comes back.
    // WebKitGTK scrolls the page as it leaves full screen, for a while (docs/web.md says so): the
    // place is compared with the page scrolled back to where it was.
    const placed = async () => {
      if (webkit) await page.evaluate(() => window.scrollTo(0, 0));
      return pageBox(page);
    };
    let after = await placed();
    for (let i = 0; i < 50 && JSON.stringify(after) !== JSON.stringify(before); i++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      after = await placed();
    }
    assert.deepEqual(after, before);
    assert.deepEqual(page.errors, []);
}

test("a phone's page does not scroll sideways, and the screen is on whole device pixels", {
  skip: webkit && WEBKIT_CANNOT.narrow,
}, async () => {
  for (const viewport of [
    { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: options.browser !== "firefox" },
    { width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: options.browser !== "firefox" },
  ]) {
    const page = await openProgram(suite.browser, "keytest", viewport);
    const box = await canvasBox(page);
    assert.ok(box.scrollWidth <= viewport.width, `the page is ${box.scrollWidth} wide in ${viewport.width}`);
    assert.ok(box.left >= 0 && box.left + box.width <= viewport.width);
    // On whole device pixels (the scale itself is whole only where the cells stay readable so).
    for (const size of [box.width, box.height]) {
      assert.ok(Math.abs(size * box.ratio - Math.round(size * box.ratio)) < box.ratio / 64, `size ${size}`);
    }
    // The drawn keyboard (there by itself on a touch screen): the screen and it fit together.
    await page.evaluate(() => document.querySelector(".textscreen").textscreen.showKeyboard(true));
    const span = await page.evaluate(() => {
      const c = document.querySelector(".textscreen canvas").getBoundingClientRect();
      const k = document.querySelector(".pc-keyboard").getBoundingClientRect();
      return { height: k.bottom - c.top, right: Math.max(c.right, k.right), width: document.documentElement.scrollWidth };
    });
    assert.ok(span.height <= viewport.height, `screen and keyboard ${span.height} high in ${viewport.height}`);
    assert.ok(span.right <= viewport.width && span.width <= viewport.width, JSON.stringify(span));
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

// A checkerboard of single VGA pixels painted over the canvas and read back from a screenshot of
// the window, along its middle row and column: the runs of equal pixels (device pixels) and how
// many pixels are neither black nor white (blurred).
async function checkerboardSeen(page, box) {
  await paintCheckerboard(page);
  const png = await page.screenshot({ encoding: "base64", captureBeyondViewport: false });
  const { ratio } = box;
  const left = Math.round(box.left * ratio);
  const top = Math.round(box.top * ratio);
  const width = Math.round(box.width * ratio);
  // The rows in the window (a screen taller than the window is seen to its edge).
  const height = Math.min(Math.round(box.height * ratio), Math.floor(box.innerHeight * ratio) - top);
  const across = await lineOf(page, png, { x: left, y: top + Math.floor(height / 2), across: true, length: width });
  const down = await lineOf(page, png, { x: left + Math.floor(width / 2), y: top, across: false, length: height });
  return { across: across.lengths, down: down.lengths, grey: across.grey + down.grey };
}

// The sizes of a phone upright and on its side and a tablet's, with the drawn keyboard shown,
// folded or hidden: the screen as wide as the page's column allows (upright, 374 CSS pixels of
// 390) and never blurred, its cells tall enough to read, the screen and the keys together in the
// window where the keys are shown, keys as large as the width allows (44x44 where it does), no
// label cut and nothing wider than the window.
const PHONE = { hasTouch: true, isMobile: options.browser !== "firefox" };
for (const { viewport, keys, wide, cell, key, together } of [
  { viewport: { width: 390, height: 844, deviceScaleFactor: 3 }, keys: "shown", wide: "column", cell: 8,
    key: { main: [21, 44], side: [44, 44] }, together: true },
  { viewport: { width: 390, height: 844, deviceScaleFactor: 3 }, keys: "folded", wide: "column", cell: 8 },
  { viewport: { width: 844, height: 390, deviceScaleFactor: 3 }, keys: "shown", cell: 6.5,
    key: { main: [30, 24], side: [30, 24] }, together: true },
  { viewport: { width: 844, height: 390, deviceScaleFactor: 3 }, keys: "hidden", wide: 720, cell: 16 },
  { viewport: { width: 820, height: 1180, deviceScaleFactor: 2 }, keys: "shown", wide: 720, cell: 16,
    key: { main: [44, 44], side: [44, 44] }, together: true },
]) {
  const { width, height, deviceScaleFactor } = viewport;
  test(`at ${width}x${height}, ${deviceScaleFactor}x, the keyboard ${keys}: the screen fills the width, sharp, and the keys fit`, {
    skip: webkit && width < 447 && WEBKIT_CANNOT.narrow,
  }, async () => {
    const page = await openProgram(suite.browser, "keytest", { ...viewport, ...PHONE });
    await page.evaluate((keys) => document.querySelector(".textscreen").textscreen.showKeyboard(keys !== "hidden"), keys);
    if (keys === "folded") {
      // Folded from the keyboard: the focus stays on the button, which says the keys are folded.
      await page.focus(".pc-fold");
      await page.keyboard.press("Enter");
      assert.deepEqual(await page.evaluate(() => [document.activeElement.className, document.activeElement.getAttribute("aria-expanded"),
        document.querySelector(".pc-keyboard-blocks").hidden]), ["pc-fold", "false", true]);
    }
    await page.evaluate(async () => {
      const screen = document.querySelector(".textscreen").textscreen;
      // Scrolled to whole CSS pixels, the canvas just in the window.
      scrollTo(0, Math.floor(screen.canvas.getBoundingClientRect().top + scrollY) - 2);
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    });
    const seen = await page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect().toJSON();
      const keyboard = document.querySelector(".pc-keyboard");
      const smallest = (selector) => {
        const all = [...document.querySelectorAll(selector)].map(box);
        return all.length ? [Math.min(...all.map((b) => b.width)), Math.min(...all.map((b) => b.height))] : null;
      };
      return {
        column: document.querySelector(".textscreen").clientWidth,
        keyboard: keyboard.hidden ? null : box(keyboard),
        main: smallest(".pc-main .pc-key"),
        side: smallest(".pc-edit .pc-key, .pc-keypad .pc-key"),
        cut: [...document.querySelectorAll(".pc-key")]
          .filter((k) => k.offsetWidth && (k.scrollWidth > k.clientWidth || k.scrollHeight > k.clientHeight))
          .map((k) => k.dataset.code),
      };
    });
    const box = await canvasBox(page);
    const what = JSON.stringify({ box, seen });
    const wanted = wide === "column" ? seen.column : wide;
    if (wanted) assert.ok(box.width >= wanted - 1 && box.width <= seen.column, `${box.width} wide, not ${wanted}: ${what}`);
    assert.ok(box.height / 25 >= cell, `cells ${box.height / 25} tall: ${what}`);
    assert.ok(box.scrollWidth <= width && box.left >= 0 && box.left + box.width <= width, what);
    assert.deepEqual(seen.cut, [], `labels cut: ${what}`);
    if (seen.keyboard) assert.ok(seen.keyboard.left >= 0 && seen.keyboard.right <= width, what);
    if (together) assert.ok(box.top >= 0 && seen.keyboard.bottom <= box.innerHeight, `not in the window together: ${what}`);
    for (const block of ["main", "side"]) {
      if (!key) break;
      const [w, h] = key[block];
      assert.ok(seen[block][0] >= w && seen[block][1] >= h, `${block} keys ${seen[block]}, not ${w}x${h}`);
    }
    // Every VGA column and row seen, each one or the other of two whole numbers of device
    // pixels, and no pixel blurred.
    const { across, down, grey } = await checkerboardSeen(page, box);
    const times = (box.width * box.ratio) / box.pixels.width;
    const allowed = new Set([Math.floor(times + 0.001), Math.ceil(times - 0.001)]);
    assert.equal(across.length, box.pixels.width, "columns seen");
    // A screen taller than the window (the page scrolled to its end): its last row seen is cut
    // by the window's edge, and Firefox's picture of it may start a device pixel or two off.
    const inWindow = box.top + box.height <= box.innerHeight;
    if (inWindow) assert.equal(down.length, box.pixels.height, `rows seen: ${down}: ${what}`);
    const rows = inWindow ? down : down.slice(1, -1);
    assert.ok(across.every((n) => allowed.has(n)) && rows.every((n) => allowed.has(n)),
      `runs ${[...new Set(across)]} and ${rows} at ${times}: ${what}`);
    assert.equal(grey, 0, "pixels blurred");
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
