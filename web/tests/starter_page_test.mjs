// The self-contained page of a program of one's own (the starter of ./run new, built with
// emcmake), opened from file:// in headless Chromium (puppeteer-core, through the page tests' own
// browser helper): after the keys typed on the page its
// canvas is the PNG that the program's own snapshot tool draws for the same keys, and Esc ends it
// with its status.
//   node web/tests/starter_page_test.mjs --page BUILD-WEB/site/NAME.html --snapshot NAME-snapshot
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { parseArgs } from "node:util";
import { dirname, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { openBrowser, closeAfterEachTest, settled as settle, holdStill } from "./browser.mjs";

const { values: options } = parseArgs({
  options: { page: { type: "string" }, snapshot: { type: "string" } },
});

const browser = await openBrowser(dirname(resolve(options.page)));
closeAfterEachTest(() => browser);
after(() => browser.close());

// How many pixels of the canvas differ from the PNG: the two drawn one on the other with the
// "difference" operator, which leaves black only where they agree.
async function differingPixels(page, png) {
  return page.evaluate(async (png) => {
    const image = new Image();
    image.src = "data:image/png;base64," + png;
    await image.decode();
    const canvas = document.querySelector(".textscreen canvas");
    const both = document.createElement("canvas");
    both.width = image.width;
    both.height = image.height;
    const context = both.getContext("2d");
    context.drawImage(canvas, 0, 0);
    context.globalCompositeOperation = "difference";
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, both.width, both.height).data;
    let count = canvas.width === image.width && canvas.height === image.height ? 0 : -1;
    for (let i = 0; count >= 0 && i < data.length; i += 4) {
      if (data[i] || data[i + 1] || data[i + 2]) count++;
    }
    return count;
  }, png);
}

test("the starter's page shows its snapshot's picture and ends on Esc", async () => {
  const snapshot = spawnSync(options.snapshot, ["--keys", "a <Enter>", "--format", "png"]);
  assert.equal(snapshot.status, 0, snapshot.stderr.toString());
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(options.page)).href);
  await settle(page);
  await holdStill(page);
  await page.focus("canvas");
  await page.keyboard.press("a");
  await page.keyboard.press("Enter");
  await settle(page);
  assert.equal(await differingPixels(page, snapshot.stdout.toString("base64")), 0);
  await page.keyboard.press("Escape");
  await settle(page);
  assert.match(await page.$eval(".status", (s) => s.textContent), /ended with status 27$/);
  assert.deepEqual(page.errors, []);
});
