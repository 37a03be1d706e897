// The page in a headless browser (Chromium or Firefox) or WebKit under its own X server: for each program, after a table of keys
// typed on the page, the canvas's pixels are the snapshot tool's PNG for the same keys and the
// status shown is the program's; the browser's keys as the PC's KeyCodes (as the drawn
// keyboard's line tells them); a module that cannot be loaded or compiled; a run again; two
// programs at once; a burst of keys; the key log's bound; the self-contained page from file://.
// The tests see the page as a user does (the canvas, the status line, the DOM), with the
// screen's data-state and setStill besides.
//   node web/tests/page_test.mjs --site BUILD-WEB/site --snapshot BUILD/bin/snapshot
//                                [--browser chromium|firefox|webkit]
import { test } from "node:test";
import assert from "node:assert/strict";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { WEBKIT_CANNOT } from "./webkit.mjs";
import { browserSuite, press, clickButton, canvasDifferences, openProgram, settled, holdStill, snapshotPng, keyShown } from "./browser.mjs";

const suite = browserSuite();
const { options, site } = suite;
const firefox = options.browser === "firefox";
const webkit = options.browser === "webkit";

// The snapshot tool's picture and account of a program run with these keys.
function snapshot(program, keys) {
  const { png, account } = snapshotPng(options.snapshot, [program, "--keys", keys]);
  const ended = /ended with exit status (\d+)/.exec(account);
  return { png, status: ended ? Number(ended[1]) : null };
}

async function newPage(viewport) {
  return suite.browser.newPage(viewport);
}

// The state of screen `index`: its root's data-state.
async function stateOf(page, index = 0) {
  return page.$$eval(".textscreen", (all, index) => all[index].dataset.state, index);
}

// A character by its number: Alt held while the digits are typed on the keypad.
async function typeAltNumber(page, digits) {
  await page.keyboard.down("Alt");
  for (const d of digits) await page.keyboard.press("Numpad" + d);
  await page.keyboard.up("Alt");
}

async function statusOf(page, index = 0) {
  return page.$$eval(".status", (all, index) => all[index].textContent, index);
}

async function focusScreen(page, index = 0) {
  await page.$$eval(".textscreen canvas", (all, index) => all[index].focus(), index);
}

async function screenRows(page) {
  return (await page.$eval(".screen-text", (e) => e.textContent)).split("\n");
}

// Each program with keys as the page types them and as the snapshot tool writes them.
const runs = [
  { program: "rowcol", typed: ["x"], keys: "x", status: 120 },
  { program: "frame", typed: ["Enter"], keys: "<Enter>", status: 13 },
  { program: "frameinline", typed: [" "], keys: "<Space>", status: 32 },
  { program: "keytest", typed: ["a", "F1"], keys: "a <F1>", status: null },
  { program: "keytest", typed: ["a", "Shift+B", "F1", "Control+A", "ArrowLeft", "Escape", "x"],
    keys: "a B <F1> <Ctrl+A> <Left> <Esc> x", status: 120 },
  { program: "keymenu", typed: ["x"], keys: "x", status: null },
  { program: "keymenu", typed: ["a", "x", "F1", "ArrowRight", "q"], keys: "a x <F1> <Right> q", status: 81 },
  { program: "digitfield", typed: ["1", "2", "3"], keys: "1 2 3", status: null },
  { program: "digitfield", typed: ["5", "7", "x", "Escape"], keys: "5 7 x <Esc>", status: 27 },
  { program: "exercise2", typed: ["e"], keys: "e", status: 101 },
  { program: "exercise3", typed: ["Tab"], keys: "<Tab>", status: 9 },
  { program: "tris", typed: ["1"], keys: "1", status: 49 },
  { program: "battleship", typed: ["Backspace"], keys: "<BackSpace>", status: 8 },
  { program: "grid", typed: ["z"], keys: "z", status: 122 },
];

test("every program's canvas is the snapshot's PNG, and its status the program's", async (t) => {
  const listed = await (await fetch(suite.browser.address + "programs.js")).text();
  for (const name of JSON.parse(/\[.*\]/.exec(listed)[0])) {
    assert.ok(runs.some((r) => r.program === name), `a row for ${name}`);
  }
  for (const run of runs) {
    await t.test(`${run.program} after ${run.keys}`, async () => {
      const page = await openProgram(suite.browser, run.program);
      for (const key of run.typed) await press(page, key);
      await settled(page);
      const want = snapshot(run.program, run.keys);
      assert.equal(want.status, run.status, "the snapshot's status");
      const d = await canvasDifferences(page, want.png);
      assert.equal(d.count, 0, JSON.stringify(d));
      const status = await statusOf(page);
      if (run.status === null) {
        assert.match(status, /waiting for a key/);
      } else {
        assert.match(status, new RegExp(`ended with status ${run.status}\\b`));
      }
      assert.deepEqual(page.errors, []);
    });
  }
});

// Keys typed on the page, as keytest is given them. Headless Chromium types the keypad as with
// NumLock off (Numpad5 is "Clear", Numpad1 "End") and cannot toggle it; Firefox and WebKit,
// driven over WebDriver, type it as with NumLock on (`numLockOn`); `synthetic` is an event
// the test makes itself, for what it cannot type: the keypad with NumLock on, another layout.
// What the drawn keyboard's line says of the last key: [its KeyCode], or [] for nothing.
async function keysShown(page) {
  const code = await keyShown(page);
  return code === null ? [] : [code];
}

const keyCodes = [
  { name: "Shift+A", press: "Shift+A", want: [0x1e41] },
  { name: "Ctrl+A", press: "Control+A", want: [0x1e01] },
  { name: "Alt+A", press: "Alt+A", want: [0x1e00] },
  { name: "Alt+1", press: "Alt+1", want: [0x7800] },
  { name: "Shift+F1", press: "Shift+F1", want: [0x5400] },
  { name: "Ctrl+Left", press: "Control+ArrowLeft", want: [0x7300] },
  { name: "Shift+Tab", press: "Shift+Tab", want: [0x0f00] },
  { name: "Numpad5 with NumLock", synthetic: { code: "Numpad5", key: "5" }, want: [0x4c35] },
  { name: "Numpad5 as the browser types it", press: "Numpad5", want: [], numLockOn: [0x4c35] },
  { name: "Numpad1 as the browser types it", press: "Numpad1", want: [0x4f00], numLockOn: [0x4f31] },
  { name: "F11 is taken, nothing delivered", press: "F11", want: [] },
  { name: "Ctrl+Pause", press: "Control+Pause", want: [0x0000] },
  { name: "an Italian layout's ù", synthetic: { code: "Backslash", key: "ù" }, want: [0x2b97] },
];

// Each key's code as the drawn keyboard's line says it (the key's own line: nothing for the program
// leaves "CODE: nothing for the program" there).
test("the browser's keys reach the program as the PC's KeyCodes", async (t) => {
  const page = await openProgram(suite.browser, "keytest");
  for (const k of keyCodes) {
    await t.test(k.name, async () => {
      if (k.press) {
        await press(page, k.press);
      } else {
        const prevented = await page.evaluate((e) => {
          const canvas = document.querySelector(".textscreen canvas");
          const down = new KeyboardEvent("keydown", { ...e, bubbles: true, cancelable: true });
          canvas.dispatchEvent(down);
          canvas.dispatchEvent(new KeyboardEvent("keyup", { ...e, bubbles: true, cancelable: true }));
          return down.defaultPrevented;
        }, k.synthetic);
        assert.ok(prevented, "the page takes the key");
      }
      await settled(page);
      const want = (firefox || webkit) && k.numLockOn ? k.numLockOn : k.want;
      assert.deepEqual(await keysShown(page), want);
    });
  }
  await t.test("Alt+130 on the keypad gives é, 82h", async () => {
    await typeAltNumber(page, "130");
    await settled(page);
    assert.equal(await keyShown(page), 0x0082);
    const rows = await screenRows(page);
    assert.match(rows[23], /Premuta combinazione ALT-<NumeroTasto> con Simbolo ~é~/);
  });
  assert.deepEqual(page.errors, []);
});

test("full screen locks the keyboard: the keys a browser keeps reach the program", {
  skip: (firefox && "Firefox cannot lock the keyboard") || (webkit && "WebKit cannot lock the keyboard"),
}, async () => {
  const page = await openProgram(suite.browser, "keytest");
  await clickButton(page, "Full screen");
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await page.waitForFunction(() => /keyboard locked/.test(document.querySelector(".key-note").textContent));
  const got = [];
  for (const key of ["Control+KeyW", "Control+KeyT", "Control+KeyN", "Alt+F4"]) {
    await press(page, key);
    await settled(page);
    got.push(await keyShown(page));
  }
  assert.deepEqual(got, [0x1117, 0x1414, 0x310e, 0x6b00]);
  assert.deepEqual(page.errors, []);
});

// The way out of the screen (no keyboard trap): every key a program can read stays on the screen,
// F12 (which the basic read never delivers) leaves it, and F12 comes back to it.
test("F12 leaves the screen and comes back; the program's keys stay on the screen", async () => {
  const page = await openProgram(suite.browser, "keytest");
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    return e.tagName === "CANVAS" ? "screen" : e.textContent;
  });
  assert.equal(await focused(), "screen");
  assert.match(await page.$eval(".key-note", (e) => e.textContent), /F12 leaves the screen/);
  const got = [];
  for (const key of ["Tab", "Shift+Tab", "F6", "Control+F6", "Escape"]) {
    await press(page, key);
    assert.equal(await focused(), "screen", key);
    await settled(page);
    got.push(await keyShown(page));
  }
  assert.deepEqual(got, [0x0f09, 0x0f00, 0x4000, 0x6300, 0x011b]);
  const afterKeys = snapshot("keytest", "<Tab> <Shift+Tab> <F6> <Ctrl+F6> <Esc>").png;
  assert.equal((await canvasDifferences(page, afterKeys)).count, 0);
  await page.keyboard.press("F12");
  assert.equal(await focused(), "Run again");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "Full screen");
  await page.keyboard.press("F12");
  assert.equal(await focused(), "screen");
  // From the text field too.
  await page.focus(".text-input");
  await page.keyboard.press("F12");
  assert.equal(await focused(), "screen");
  // None of these reached the program: it still waits at its exit prompt.
  await settled(page);
  assert.equal((await canvasDifferences(page, afterKeys)).count, 0);
  // The program's own button runs it again, while it runs.
  await page.click("button[data-program=keytest]");
  await settled(page);
  await holdStill(page);
  assert.equal((await canvasDifferences(page, snapshot("keytest", "").png)).count, 0);
  assert.deepEqual(page.errors, []);
});

test("a beep before the user's first gesture is shown in the status line", async () => {
  const page = await openProgram(suite.browser, "keymenu");
  // A key the page makes itself is no gesture of the user's: no sound may start.
  await page.evaluate(() => {
    const e = { code: "KeyX", key: "x", bubbles: true, cancelable: true };
    document.querySelector(".textscreen canvas").dispatchEvent(new KeyboardEvent("keydown", e));
  });
  await settled(page);
  assert.match(await statusOf(page), /1 beep \(1 not heard: sound starts after a click or a key\)/);
});

// After the user's click and key, a beep not heard is the sound device's doing (a machine with
// none leaves the browser's sound suspended), not a gesture still awaited.
test("a beep after a click and a key is heard, or the status says no sound device runs", async () => {
  const page = await openProgram(suite.browser, "keymenu");
  await page.click("canvas");
  await page.keyboard.press("x");
  await settled(page);
  assert.match(await statusOf(page), /1 beep( \(1 not heard: the browser has no sound device running\))?$/);
});

test("a program that cannot be loaded says so in the status", async () => {
  const page = await openProgram(suite.browser, "rowcol");
  // No such module on the site: its script is not found.
  await page.evaluate(() => document.querySelector(".textscreen").textscreen.run("nosuchprogram"));
  await settled(page);
  assert.equal(await stateOf(page), "failed");
  assert.match(await statusOf(page), /could not start nosuchprogram: cannot load nosuchprogram\.js/);
});

// The module's WebAssembly as the server answers it: missing, or bytes that are no module.
const brokenModules = [
  { name: "missing", answer: { status: 404, body: "" }, says: /could not start keytest: cannot load keytest\.wasm: 404\b/ },
  { name: "not WebAssembly", answer: { status: 200, contentType: "application/wasm", body: "not a module" },
    says: /could not start keytest: .*(magic|wasm|WebAssembly)/i },
];

test("a module that cannot be loaded or compiled says what failed in the status", {
  skip: webkit && WEBKIT_CANNOT.interception,
}, async (t) => {
  for (const broken of brokenModules) {
    await t.test(broken.name, async () => {
      const page = await newPage();
      await page.setRequestInterception(true);
      page.on("request", (request) => {
        if (request.url().endsWith("/keytest.wasm")) request.respond(broken.answer);
        else request.continue();
      });
      await page.goto(suite.browser.address + "#keytest");
      await settled(page);
      assert.equal(await stateOf(page), "failed");
      assert.match(await statusOf(page), broken.says);
    });
  }
});

// The trace panel opened: the program runs again in its traced module, whose calls are shown
// (none before).
async function openTrace(page) {
  await page.click(".trace summary");
  await page.waitForFunction(() => document.querySelector(".trace-lines").textContent !== "");
  await settled(page);
  await holdStill(page);
}

test("the trace shows every call the program made, under the key that led to it", async () => {
  const page = await openProgram(suite.browser, "keytest");
  await openTrace(page);
  await focusScreen(page);
  await page.keyboard.press("a");
  await settled(page);
  assert.equal((await canvasDifferences(page, snapshot("keytest", "a").png)).count, 0);
  const trace = await page.$eval(".trace-lines", (e) => e.textContent);
  assert.match(trace, /^; Every call of the program/);
  assert.match(trace, /-- start --\n.*INT 10h AH=00h AL=03h/s);
  assert.match(trace, /-- key 1: 'a' 1E61h --\n/);
  assert.match(trace, /INT 10h AH=09h AL=61h/);
});

// Keys dispatched on the screen in one task, as the page hears them.
async function dispatchKeys(page, keys) {
  await page.evaluate((keys) => {
    const canvas = document.querySelector(".textscreen canvas");
    for (const [code, key] of keys) {
      const e = { code, key, bubbles: true, cancelable: true };
      canvas.dispatchEvent(new KeyboardEvent("keydown", e));
      canvas.dispatchEvent(new KeyboardEvent("keyup", e));
    }
  }, keys);
}

test("opening and closing the trace: the session goes on where it was", async () => {
  const page = await openProgram(suite.browser, "digitfield");
  const digits = "1234567890".repeat(4);
  await dispatchKeys(page, [...digits].map((d) => ["Digit" + d, d]));
  await settled(page);
  const want = snapshot("digitfield", [...digits].join(" ")).png;
  assert.equal((await canvasDifferences(page, want)).count, 0);
  // Opened, the traced module shows the calls of the 40 keys typed again; closed, the default
  // module runs again, and the panel's lines are gone.
  await openTrace(page);
  assert.equal((await canvasDifferences(page, want)).count, 0, "opened");
  assert.match(await page.$eval(".trace-lines", (e) => e.textContent), /-- key 40: '0' 0B30h --/);
  await page.click(".trace summary");
  await page.waitForFunction(() => document.querySelector(".trace-lines").textContent === "");
  await settled(page);
  await holdStill(page);
  assert.equal((await canvasDifferences(page, want)).count, 0, "closed");
  // The session still takes keys: C clears the field.
  await page.keyboard.press("c");
  await settled(page);
  assert.equal((await canvasDifferences(page, snapshot("digitfield", [...digits, "c"].join(" ")).png)).count, 0);
  assert.deepEqual(page.errors, []);
});

test("the trace panel keeps the latest records after 500 keys, the older groups folded", async () => {
  const page = await openProgram(suite.browser, "keytest");
  await openTrace(page);
  for (let i = 0; i < 5; i++) {
    await dispatchKeys(page, Array(100).fill(["KeyA", "a"]));
    await settled(page);
  }
  const shown = await page.$eval(".trace-lines", (e) => ({
    lines: e.textContent.split("\n").length - 1,
    nodes: e.childNodes.length,
  }));
  assert.ok(shown.lines <= 5000, `${shown.lines} lines shown`);
  assert.ok(shown.lines > 1000, `${shown.lines} lines shown`);
  const folded = await page.$eval(".trace-folded", (e) => e.textContent);
  const leftOut = Number(/The (\d+) earlier groups/.exec(folded)[1]);
  assert.equal(leftOut + shown.nodes, 501, "every group shown or counted");
  assert.match(await page.$eval(".trace-lines", (e) => e.textContent), /-- key 500: 'a' 1E61h --/);
});

// Reading the panel's height lays its lines out: a burst of keys hands the panel a hundred
// messages, which must cost a layout an animation frame at most, not one each, and none while
// the panel is closed (WebKit lays a closed panel's lines out too: seconds in all); the
// open panel still ends with the latest key's calls in view.
test("a burst of keys lays the trace panel out once a frame at most, and not at all closed", async () => {
  // Rows of {the panel that runs the traced module, whether the trace is open}.
  const cases = [
    { open: ".trace summary", trace: true },
    { open: "details.study summary", trace: false },
  ];
  for (const c of cases) {
    const page = await openProgram(suite.browser, "keytest");
    const runs = await page.evaluate(() => window.textscreenView.runs);
    await page.click(c.open);
    await page.waitForFunction((runs) => window.textscreenView.runs > runs && window.textscreenView.traced &&
      document.querySelector(".textscreen").dataset.state === "waiting", {}, runs);
    await page.evaluate(() => {
      const lines = document.querySelector(".trace-lines");
      const height = Object.getOwnPropertyDescriptor(Element.prototype, "scrollHeight").get;
      window.heightReads = 0;
      Object.defineProperty(lines, "scrollHeight", {
        get() {
          window.heightReads++;
          return height.call(this);
        },
      });
      window.frames = 0;
      const count = () => {
        window.frames++;
        requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
    });
    await dispatchKeys(page, Array(300).fill(["KeyA", "a"]));
    await settled(page);
    await holdStill(page);
    // The panel scrolls to its end in the frames after its last lines.
    await page.evaluate(async () => {
      for (let i = 0; i < 4; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
    });
    const shown = await page.$eval(".trace-lines", (e) => ({
      reads: window.heightReads,
      frames: window.frames,
      scrolled: [e.scrollTop, e.clientHeight, e.scrollHeight],
      text: e.textContent,
    }));
    const messages = await page.evaluate(() => window.textscreenLesson.stepper?.messages ?? null);
    const name = c.trace ? "open" : "closed";
    if (c.trace) {
      assert.ok(shown.reads <= shown.frames, `${name}: the height read ${shown.reads} times in ${shown.frames} frames`);
      const [top, height, end] = shown.scrolled;
      assert.ok(top + height >= end - 1, `${name}: scrolled to ${top} + ${height} of ${end}`);
    } else {
      assert.equal(shown.reads, 0, `${name}: the height read ${shown.reads} times (${messages} messages)`);
    }
    assert.match(shown.text, /-- key 300: 'a' 1E61h --/, name);
    await page.close();
  }
});

test("a program runs again after its end, as a new instance", async () => {
  const page = await openProgram(suite.browser, "keytest");
  await page.keyboard.press("Escape");
  await page.keyboard.press("x");
  await settled(page);
  assert.match(await statusOf(page), /ended with status 120/);
  await clickButton(page, "Run again");
  await settled(page);
  assert.equal(await stateOf(page), "waiting");
  assert.equal((await canvasDifferences(page, snapshot("keytest", "").png)).count, 0);
  await page.keyboard.press("Escape");
  await page.keyboard.press("y");
  await settled(page);
  assert.match(await statusOf(page), /ended with status 121/);
  assert.deepEqual(page.errors, []);
});

test("two programs run on one page at once", async () => {
  const page = await openProgram(suite.browser, "keytest");
  await page.evaluate(() => {
    const root = document.createElement("div");
    document.body.appendChild(root);
    const TextScreen = document.querySelector(".textscreen").textscreen.constructor;
    const second = new TextScreen(root);
    second.setStill(true);
    second.run("keymenu");
  });
  await settled(page);
  await focusScreen(page, 1);
  await page.keyboard.press("1");
  await focusScreen(page, 0);
  await page.keyboard.press("a");
  await settled(page);
  assert.equal((await canvasDifferences(page, snapshot("keytest", "a").png, 0)).count, 0);
  assert.equal((await canvasDifferences(page, snapshot("keymenu", "1").png, 1)).count, 0);
  await focusScreen(page, 1);
  await page.keyboard.press("q");
  await settled(page);
  assert.match(await statusOf(page, 1), /ended with status 81/);
  assert.match(await statusOf(page, 0), /waiting for a key/);
  assert.deepEqual(page.errors, []);
});

test("a burst of keys typed before the program reads any is read whole", async () => {
  const page = await openProgram(suite.browser, "digitfield");
  const digits = "1234567890".repeat(4) + "12345";
  // All the events in one task: the program cannot read between them.
  await page.evaluate((digits) => {
    const canvas = document.querySelector(".textscreen canvas");
    for (const d of digits) {
      const e = { code: "Digit" + d, key: d, bubbles: true, cancelable: true };
      canvas.dispatchEvent(new KeyboardEvent("keydown", e));
      canvas.dispatchEvent(new KeyboardEvent("keyup", e));
    }
  }, digits);
  await settled(page);
  const keys = [...digits].join(" ");
  assert.equal((await canvasDifferences(page, snapshot("digitfield", keys).png)).count, 0);
});

test("keys typed while a program's module loads wait for it", async () => {
  const page = await openProgram(suite.browser, "keytest");
  await page.evaluate(() => {
    const root = document.querySelector(".textscreen");
    root.textscreen.run("keymenu");
    for (const d of "12") {
      const e = { code: "Digit" + d, key: d, bubbles: true, cancelable: true };
      root.querySelector("canvas").dispatchEvent(new KeyboardEvent("keydown", e));
    }
  });
  await settled(page);
  assert.equal(await page.$eval(".textscreen", (root) => root.dataset.program), "keymenu");
  await holdStill(page);
  assert.equal((await canvasDifferences(page, snapshot("keymenu", "1 2").png)).count, 0);
});

// Past its bound the key log stops, and the status line says so: a replay (the trace opened)
// then types the keys kept, the first thousand.
test("the key log keeps the first 1000 keys, and the status line says so", async () => {
  const page = await openProgram(suite.browser, "keytest");
  await dispatchKeys(page, [...Array(999).fill(["KeyA", "a"]), ["KeyB", "b"]]);
  await settled(page);
  assert.doesNotMatch(await statusOf(page), /keys are kept/);
  await dispatchKeys(page, [["KeyC", "c"]]);
  await settled(page);
  assert.match(await statusOf(page), /the first 1000 keys are kept for a replay or a lesson's link$/);
  assert.equal((await canvasDifferences(page, snapshot("keytest", "c").png)).count, 0);
  await openTrace(page);
  assert.match(await page.$eval(".trace-lines", (e) => e.textContent), /-- key 1000: 'b' 3062h --/);
  assert.doesNotMatch(await page.$eval(".trace-lines", (e) => e.textContent), /-- key 1001/);
  assert.equal((await canvasDifferences(page, snapshot("keytest", "b").png)).count, 0);
  assert.deepEqual(page.errors, []);
});

test("the self-contained page runs from file://", async () => {
  const page = await newPage();
  await page.goto(pathToFileURL(resolve(site, "keytest.html")).href);
  await settled(page);
  await holdStill(page);
  assert.equal((await canvasDifferences(page, snapshot("keytest", "").png)).count, 0);
  await focusScreen(page);
  await typeAltNumber(page, "130");
  await settled(page);
  const rows = await screenRows(page);
  assert.match(rows[23], /Simbolo ~é~/);
  await page.keyboard.press("Escape");
  await page.keyboard.press("Enter");
  await settled(page);
  assert.match(await statusOf(page), /ended with status 13/);
  await clickButton(page, "Run again");
  await settled(page);
  assert.equal((await canvasDifferences(page, snapshot("keytest", "").png)).count, 0);
  assert.deepEqual(page.errors, []);
});
