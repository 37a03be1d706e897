// Debian's WebKitGTK (its MiniBrowser) driven over W3C WebDriver by WebKitWebDriver, through the
// npm package selenium-webdriver, on an X server of its own (Xvfb): a page object that offers the
// page tests the few operations they use of puppeteer's page (goto, evaluate, $eval, $$eval,
// waitForFunction, waitForSelector, click, focus, the keyboard, a mouse click, a screenshot,
// errors, close), so that the same suites run in WebKit.
//
// What WebDriver over WebKitGTK cannot give, the page object refuses with an Error that says so
// (the tests skip it beforehand with the same words): answering the page's requests itself
// (request interception), a touch screen (a touch action arrives as the mouse's), a device pixel
// ratio that is not a whole number (GTK scales a display by whole numbers, GDK_SCALE).
//
// page.errors holds what the page throws and writes to the console as an error or a warning from
// the moment the page object's first script runs on it (right after each load): WebKitWebDriver
// passes the page's console on to no one, so the page object listens for it on the page.
import { Builder, Key } from "selenium-webdriver";
import { Origin } from "selenium-webdriver/lib/input.js";
import { spawn } from "node:child_process";
import { createServer } from "node:net";

// How long a test waits for what it awaits on a page, in every browser: 60 s, since a machine
// that runs many browsers at once may hold a page's long task for tens of seconds.
export const WAIT_MS = 60000;

const DRIVER = "/usr/bin/WebKitWebDriver";
const BROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
// The X server's screen: room for the largest window the tests ask for, with the browser's
// toolbar over it.
const SCREEN = { width: 2560, height: 1600 };

export const WEBKIT_CANNOT = {
  interception: "WebDriver cannot answer the page's requests in the test's stead",
  requests: "WebDriver over WebKitGTK cannot list the page's requests",
  touch: "WebKitWebDriver types a touch action as the mouse's: WebKitGTK emulates no touch screen",
  ratio: "WebKitGTK draws at whole device pixel ratios only (GDK_SCALE)",
  narrow: "MiniBrowser's window is no narrower than its toolbar, wider than a phone",
};

// A child process that ends when this one does, however it ends: its shell waits for the end of
// standard input (this process's end closes it) and then stops it. `ready` is what the
// program wrote on file descriptor 3 (the shell's standard output), where the program writes
// something there.
function spawnTied(command, args, env) {
  const quoted = [command, ...args].map((a) => "'" + a.replaceAll("'", "'\\''") + "'").join(" ");
  const child = spawn("sh", ["-c", `${quoted} 3>&1 >/dev/null 2>&1 & p=$!; cat >/dev/null; kill $p`], {
    stdio: ["pipe", "pipe", "inherit"],
    env,
  });
  child.on("error", () => {});
  return child;
}

function stopTied(child) {
  child.stdin.end();
  return new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on("exit", resolve)));
}

// A port free on 127.0.0.1 now (the system's pick).
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// An X server on a display number it finds free itself (-displayfd), its screen `screen`.
async function startDisplay(screen) {
  const x = spawnTied("Xvfb", ["-displayfd", "3", "-screen", "0", `${screen.width}x${screen.height}x24`, "-nolisten", "tcp"]);
  const display = await new Promise((resolve, reject) => {
    let text = "";
    x.stdout.on("data", (b) => {
      text += b;
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    x.on("exit", () => reject(new Error("Xvfb could not start")));
  });
  return { display, close: () => stopTied(x) };
}

// WebDriver's key for a key as puppeteer names it: a character, a code ("KeyW", "Digit1",
// "Numpad5") or a key's name ("Enter", "F1", "ArrowLeft", "Control").
const NAMED = {
  Enter: Key.ENTER, Tab: Key.TAB, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Delete: Key.DELETE,
  Insert: Key.INSERT, Home: Key.HOME, End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN,
  ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
  Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META, Pause: Key.PAUSE, Space: " ",
};
export function webDriverKey(name) {
  if ([...name].length === 1) return name;
  if (NAMED[name]) return NAMED[name];
  let m = /^Key([A-Z])$/.exec(name);
  if (m) return m[1].toLowerCase();
  m = /^Digit(\d)$/.exec(name);
  if (m) return m[1];
  m = /^Numpad(\d)$/.exec(name);
  if (m) return Key["NUMPAD" + m[1]];
  m = /^F(\d{1,2})$/.exec(name);
  if (m && Key[name]) return Key[name];
  throw new Error("no WebDriver key for " + name);
}

// What every script of the page object runs first on the page: the listeners that keep its
// errors and console warnings (once per document), and the query that takes puppeteer's text
// selector ("button::-p-text(Full screen)": the buttons whose text holds "Full screen").
const PRELUDE = `
if (!window.__testErrors) {
  const errors = (window.__testErrors = []);
  addEventListener("error", (e) => errors.push(String(e.message)));
  addEventListener("unhandledrejection", (e) => errors.push(String(e.reason?.message ?? e.reason)));
  for (const type of ["error", "warn"]) {
    const write = console[type].bind(console);
    console[type] = (...args) => { errors.push(type + ": " + args.join(" ")); write(...args); };
  }
  window.__testQuery = (selector) => {
    const text = /^(.*)::-p-text\\((.*)\\)$/.exec(selector);
    if (!text) return document.querySelector(selector);
    return [...document.querySelectorAll(text[1] || "*")].find((e) => e.textContent.includes(text[2])) ?? null;
  };
  window.__testQueryAll = (selector) => [...document.querySelectorAll(selector)];
}
`;

// One WebDriver session: its driver's process and MiniBrowser at one device pixel ratio, its
// windows the pages.
async function startSession(display, ratio) {
  const port = await freePort();
  const driver = spawnTied(DRIVER, ["--host=127.0.0.1", "--port=" + port], {
    ...process.env,
    DISPLAY: display,
    GDK_SCALE: String(ratio),
    GDK_BACKEND: "x11",
  });
  const capabilities = {
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": { binary: BROWSER, args: ["--automation"] },
  };
  let webdriver = null;
  for (let tries = 0; !webdriver; tries++) {
    try {
      webdriver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
    } catch (e) {
      if (tries === 50 || !/ECONNREFUSED/.test(String(e.message) + String(e.cause ?? ""))) {
        await stopTied(driver);
        throw e;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  await webdriver.manage().setTimeouts({ script: 120000 });
  const session = {
    webdriver,
    ratio,
    current: await webdriver.getWindowHandle(),
    spare: [],
    chrome: null, // the browser's toolbar and frame: outer size less inner size
    async use(handle) {
      if (session.current !== handle) await webdriver.switchTo().window(handle);
      session.current = handle;
    },
    async close() {
      await webdriver.quit().catch(() => {});
      await stopTied(driver);
    },
  };
  session.spare.push(session.current);
  return session;
}

class WebKitPage {
  constructor(session, handle) {
    this.session = session;
    this.handle = handle;
    this.errors = [];
    this.closed = false;
    const page = this;
    this.keyboard = {
      down: (key) => page.#actions((a) => a.keyDown(webDriverKey(key))),
      up: (key) => page.#actions((a) => a.keyUp(webDriverKey(key))),
      press: (key) => page.#actions((a) => a.keyDown(webDriverKey(key)).keyUp(webDriverKey(key))),
      async type(text) {
        for (const c of text) await page.keyboard.press(c);
      },
    };
    this.mouse = {
      click: (x, y) =>
        page.#actions((a) => a.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT }).click()),
    };
  }

  async #driver() {
    if (this.closed) throw new Error("the page is closed");
    await this.session.use(this.handle);
    return this.session.webdriver;
  }

  async #actions(build) {
    const d = await this.#driver();
    await build(d.actions()).perform();
  }

  // Runs `body` (a script's text that returns a value or a promise; `args` its arguments) on the
  // page, after the prelude, and keeps the errors the page has had since the last script.
  async #run(body, args = []) {
    const d = await this.#driver();
    const result = await d.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
      const args = [...arguments].slice(0, -1);
      ${PRELUDE}
      Promise.resolve().then(() => (async function () { ${body} }).apply(null, args)).then(
        (value) => done({ value: value === undefined ? null : value, errors: window.__testErrors.splice(0) }),
        (e) => done({ failed: String(e?.message ?? e), errors: window.__testErrors.splice(0) }));`,
      ...args
    );
    this.errors.push(...result.errors);
    if ("failed" in result) throw new Error(result.failed);
    return result.value;
  }

  static #call(fn) {
    return typeof fn === "function" ? `(${fn})` : `(() => (${fn}))`;
  }

  async goto(url) {
    const d = await this.#driver();
    await d.get(url);
    await this.#run("");
  }

  evaluate(fn, ...args) {
    if (typeof fn === "string") return this.#run(`return (0, eval)(args[0]);`, [fn]);
    return this.#run(`return ${WebKitPage.#call(fn)}(...args);`, args);
  }

  $eval(selector, fn, ...args) {
    return this.#run(
      `const e = window.__testQuery(args[0]);
      if (!e) throw new Error("no element matches " + args[0]);
      return ${WebKitPage.#call(fn)}(e, ...args.slice(1));`,
      [selector, ...args]
    );
  }

  $$eval(selector, fn, ...args) {
    return this.#run(`return ${WebKitPage.#call(fn)}(window.__testQueryAll(args[0]), ...args.slice(1));`, [selector, ...args]);
  }

  // Polls `fn` on the page until it is true, for at most `timeout` ms (WAIT_MS by default).
  waitForFunction(fn, { timeout = WAIT_MS } = {}, ...args) {
    return this.#run(
      `const [timeout, ...rest] = args;
      const end = performance.now() + timeout;
      for (;;) {
        const value = await ${WebKitPage.#call(fn)}(...rest);
        if (value) return value;
        if (performance.now() > end) throw new Error("waited " + timeout + " ms in vain for " + ${JSON.stringify(String(fn).slice(0, 200))});
        await new Promise((resolve) => setTimeout(resolve, 10));
      }`,
      [timeout, ...args]
    );
  }

  // A click as a user's: the element `selector` takes (puppeteer's text selector too) scrolled
  // into view, the mouse pressed and released in its centre, as puppeteer clicks.
  async click(selector) {
    const { x, y } = await this.$eval(selector, (e) => {
      e.scrollIntoView({ block: "center", inline: "center" });
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await this.mouse.click(x, y);
  }

  // The element once it is there (and `visible`: with a box), which its click clicks.
  async waitForSelector(selector, { visible = false, timeout = WAIT_MS } = {}) {
    await this.waitForFunction(
      (selector, visible) => {
        const e = window.__testQuery(selector);
        if (!e) return false;
        const r = e.getBoundingClientRect();
        return !visible || (r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== "hidden");
      },
      { timeout },
      selector,
      visible
    );
    return { click: () => this.click(selector), dispose: async () => {} };
  }

  focus(selector) {
    return this.$eval(selector, (e) => e.focus());
  }

  // The window as it is, in device pixels, once what the page last drew is on it (two
  // animation frames later).
  async screenshot() {
    await this.#run("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
    return (await this.#driver()).takeScreenshot();
  }

  // The window made the size whose inside (the page's viewport) is `width` x `height`.
  async setViewport({ width, height, deviceScaleFactor = 1 }) {
    if (deviceScaleFactor !== this.session.ratio) throw new Error("the page's session draws at " + this.session.ratio);
    const d = await this.#driver();
    if (!this.session.chrome) {
      await d.manage().window().setRect({ width, height });
      const size = await d.executeScript("return [outerWidth - innerWidth, outerHeight - innerHeight]");
      this.session.chrome = { width: size[0], height: size[1] };
    }
    await d.manage().window().setRect({ width: width + this.session.chrome.width, height: height + this.session.chrome.height });
  }

  // The window as large as `screen` (the window itself, toolbar and all): what full screen then
  // takes, as no window manager sizes it.
  async setWindow(screen) {
    await (await this.#driver()).manage().window().setRect(screen);
  }

  setRequestInterception() {
    throw new Error(WEBKIT_CANNOT.interception);
  }

  on() {
    throw new Error(WEBKIT_CANNOT.interception);
  }

  get touchscreen() {
    throw new Error(WEBKIT_CANNOT.touch);
  }

  isClosed() {
    return this.closed;
  }

  // Closes its window; the session's last window stays open, blank, for the next page.
  async close() {
    if (this.closed) return;
    const d = await this.#driver();
    this.closed = true;
    const handles = await d.getAllWindowHandles();
    if (handles.length > 1) {
      await d.close();
      this.session.current = null;
    } else {
      await d.get("about:blank");
      this.session.spare.push(this.handle);
    }
  }
}

// WebKit as openBrowser's other browsers are: `server` the page's (started by openBrowser),
// `screen` the size full screen takes ({width, height}), `viewport` a new page's by default.
export async function openWebKit(server, { screen, viewport }) {
  const display = await startDisplay(SCREEN);
  const sessions = new Map();
  const pages = [];
  const sessionAt = async (ratio) => {
    if (!Number.isInteger(ratio)) throw new Error(WEBKIT_CANNOT.ratio);
    if (!sessions.has(ratio)) sessions.set(ratio, startSession(display.display, ratio));
    return sessions.get(ratio);
  };
  try {
    await sessionAt(1);
  } catch (e) {
    await display.close();
    throw e;
  }
  return {
    name: "webkit",
    address: server.address,
    async newPage(size = {}) {
      const wanted = { ...viewport, ...size };
      const session = await sessionAt(wanted.deviceScaleFactor ?? 1);
      let handle = session.spare.pop();
      if (!handle) {
        await session.webdriver.switchTo().newWindow("window");
        handle = session.current = await session.webdriver.getWindowHandle();
      }
      const page = new WebKitPage(session, handle);
      pages.push(page);
      if (screen) await page.setWindow(screen);
      else await page.setViewport(wanted);
      return page;
    },
    async closePages() {
      for (const page of pages.splice(0)) await page.close();
    },
    async close() {
      for (const session of sessions.values()) await (await session).close();
      await display.close();
      await server.close();
    },
  };
}
