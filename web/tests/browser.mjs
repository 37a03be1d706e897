// Debian's Chromium (over the DevTools protocol) or Debian's Firefox ESR (over WebDriver BiDi),
// headless, driven by puppeteer-core (which never downloads a browser), or Debian's WebKitGTK
// over WebDriver (webkit.mjs, whose pages offer the same operations), and the page served on
// 127.0.0.1 for as long as the caller needs it.
import puppeteer from "puppeteer-core";
import { before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { startServer } from "../serve.mjs";
import { openWebKit, WAIT_MS } from "./webkit.mjs";

export const BROWSERS = ["chromium", "firefox", "webkit"];

const DESKTOP = { width: 1000, height: 900, deviceScaleFactor: 1 };

async function launch(name, profile, screen) {
  if (name === "firefox") {
    // A profile of its own, thrown away after, so that no run sees another's state. Headless
    // Firefox's full screen is its screen's size, which it takes from these variables.
    const env = { ...process.env };
    if (screen) {
      env.MOZ_HEADLESS_WIDTH = String(screen.width);
      env.MOZ_HEADLESS_HEIGHT = String(screen.height);
    }
    return puppeteer.launch({
      browser: "firefox",
      executablePath: "/usr/bin/firefox-esr",
      headless: true,
      userDataDir: profile,
      env,
    });
  }
  // As root, Chromium refuses to start without --no-sandbox. A container's /dev/shm may be too
  // small for it: it keeps its shared memory in /tmp instead.
  const args = ["--disable-dev-shm-usage"];
  if (process.geteuid && process.geteuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args, userDataDir: profile });
}

// `screen`: the size full screen takes in Firefox and WebKit ({width, height}); Chromium's is
// the page's.
export async function openBrowser(site, name = "chromium", { screen } = {}) {
  if (!BROWSERS.includes(name)) throw new Error("no browser " + name);
  const server = await startServer(site);
  if (name === "webkit") return openWebKit(server, { screen, viewport: DESKTOP });
  const profile = mkdtempSync(join(tmpdir(), "page-" + name + "-"));
  const browser = await launch(name, profile, screen);
  const pages = [];
  return {
    name,
    address: server.address,
    // A new page of the size given (a desktop's by default); page.errors collects what the page
    // throws and what it writes to the console as an error or a warning.
    async newPage(viewport = {}) {
      const page = await browser.newPage();
      page.setDefaultTimeout(WAIT_MS);
      pages.push(page);
      page.errors = [];
      page.on("pageerror", (e) => page.errors.push(String(e.message ?? e)));
      page.on("console", (m) => {
        if (m.type() === "error" || m.type() === "warn") page.errors.push(m.type() + ": " + m.text());
      });
      await page.setViewport({ ...DESKTOP, ...viewport });
      return page;
    },
    // Closes every page opened so far (closeAfterEachTest calls it whatever a test's end).
    async closePages() {
      for (const page of pages.splice(0)) if (!page.isClosed()) await page.close();
    },
    async close() {
      await browser.close();
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A key with its modifiers, as "Shift+B", "Control+ArrowLeft", "Alt+F4": the modifiers held
// while the key is pressed.
export async function press(page, combination) {
  const parts = combination.split("+");
  const key = parts.pop();
  for (const m of parts) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of parts.reverse()) await page.keyboard.up(m);
}

// The button with this text, clicked as a user clicks it (a real pointer event, which counts as
// the user's gesture).
export async function clickButton(page, text) {
  const button = await page.waitForSelector(`button::-p-text(${text})`, { visible: true });
  await button.click();
  await button.dispose();
}

// The snapshot tool `tool` run with `args` and "--format png", which must succeed: its picture
// (base64, as canvasDifferences takes it) and its account of the run (what it wrote to stderr).
export function snapshotPng(tool, args) {
  const run = spawnSync(tool, [...args, "--format", "png"]);
  assert.equal(run.status, 0, run.stderr.toString());
  return { png: run.stdout.toString("base64"), account: run.stderr.toString() };
}

// How many pixels of canvas `index` differ from the PNG (in colour or in opacity; -1 where the
// sizes differ), and the first that does; `size` is the canvas's.
export async function canvasDifferences(page, png, index = 0) {
  return page.evaluate(
    async ([png, index]) => {
      const image = new Image();
      image.src = "data:image/png;base64," + png;
      await image.decode();
      // Read through copies: reading the screen's own canvas again and again makes the browser
      // warn of it in the console.
      const read = (source) => {
        const copy = document.createElement("canvas");
        copy.width = image.width;
        copy.height = image.height;
        const context = copy.getContext("2d", { willReadFrequently: true });
        context.drawImage(source, 0, 0);
        return context.getImageData(0, 0, image.width, image.height).data;
      };
      const canvas = document.querySelectorAll(".textscreen canvas")[index];
      const want = read(image);
      const got = read(canvas);
      let count = 0;
      let first = null;
      for (let i = 0; i < want.length; i += 4) {
        if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2] || want[i + 3] !== got[i + 3]) {
          count++;
          if (!first) {
            const p = i / 4;
            first = { x: p % image.width, y: Math.floor(p / image.width), got: [...got.slice(i, i + 4)], want: [...want.slice(i, i + 4)] };
          }
        }
      }
      if (canvas.width !== image.width || canvas.height !== image.height) count = -1;
      return { count, first, size: [canvas.width, canvas.height] };
    },
    [png, index]
  );
}

// Waits until every screen on the page stands still, as its root's data-state says: waiting for
// a key with none queued, stopped after a call, ended, ended by Stop, or failed.
export async function settled(page) {
  await page.waitForFunction(() => {
    const roots = [...document.querySelectorAll(".textscreen")];
    const still = ["waiting", "stopped", "ended", "interrupted", "failed"];
    return roots.length > 0 && roots.every((root) => still.includes(root.dataset.state));
  });
}

// Holds the blinks of every screen on the page in their visible phase, as in the snapshot.
export async function holdStill(page) {
  await page.evaluate(() => {
    for (const root of document.querySelectorAll(".textscreen")) root.textscreen.setStill(true);
  });
}

// What the drawn keyboard's line says the program got for the last key pressed (it tells real
// keys too, shown or not): its KeyCode ("KeyA: KeyCode 1E61h, ..."), or null where the program
// got nothing.
export async function keyShown(page, index = 0) {
  const line = await page.$$eval(".pc-keyboard-info", (all, index) => all[index].textContent, index);
  const code = /KeyCode ([0-9A-F]{4})h/.exec(line);
  return code ? parseInt(code[1], 16) : null;
}

// A page of `browser` (openBrowser's) with one program, waiting for its first key, its blinks
// held in their visible phase as in the snapshot.
export async function openProgram(browser, program, viewport) {
  const page = await browser.newPage(viewport);
  await page.goto(browser.address + "#" + program);
  await settled(page);
  await holdStill(page);
  return page;
}

// What every page test file takes (--site BUILD-WEB/site, --snapshot BUILD/bin/snapshot,
// --browser chromium|firefox, and --programs BUILD-WEB/page-tests: the test programs' modules,
// served beside the site's in a copy of it, the site itself left as it is) and the browser it
// runs in, opened before its tests and closed after them (suite.browser).
export function browserSuite() {
  const { values: options } = parseArgs({
    options: {
      site: { type: "string" },
      snapshot: { type: "string" },
      browser: { type: "string", default: "chromium" },
      programs: { type: "string" },
    },
  });
  const suite = { options, site: resolve(options.site), browser: null };
  let copy = null;
  before(async () => {
    let served = suite.site;
    if (options.programs) {
      copy = mkdtempSync(join(tmpdir(), "site-"));
      cpSync(suite.site, copy, { recursive: true });
      cpSync(resolve(options.programs), copy, { recursive: true });
      served = copy;
    }
    suite.browser = await openBrowser(served, options.browser);
  });
  closeAfterEachTest(() => suite.browser);
  after(async () => {
    await suite.browser.close();
    if (copy) rmSync(copy, { recursive: true, force: true });
  });
  return suite;
}

// The pages of the browser that `browserOf` gives closed after each test of the file, however it
// ended (not after each subtest: a test's subtests may share a page).
export function closeAfterEachTest(browserOf) {
  afterEach(async (t) => {
    if (t.fullName === t.name) await browserOf()?.closePages();
  });
}
