// The drawn PC keyboard and text from any source, in a headless browser (Chromium or Firefox) or
// WebKit: a phone's taps (Chromium, which emulates a touch screen) give the PC's codes and
// screens, the key last pressed lit with its codes; Shift latched, NumLock and its light; a soft
// keyboard's input and a paste typed as keys, what no key types dropped and counted.
//   node web/tests/keyboard_test.mjs --site BUILD-WEB/site --snapshot BUILD/bin/snapshot
//                                    [--browser chromium|firefox|webkit]
import { test } from "node:test";
import assert from "node:assert/strict";
import { WEBKIT_CANNOT } from "./webkit.mjs";
import { browserSuite, openProgram as open, canvasDifferences, clickButton, press, settled, snapshotPng } from "./browser.mjs";

const suite = browserSuite();
const { options, site } = suite;

// The page with keytest, and every line the drawn keyboard's info shows kept as it is shown (it
// tells each key the program got, "KeyA: KeyCode 1E61h, ...", real keys and text too).
async function openProgram(browser, program, viewport) {
  const page = await open(browser, program, viewport);
  await page.evaluate(() => {
    window.infoLines = [];
    const info = document.querySelector(".pc-keyboard-info");
    new MutationObserver((changes) => {
      for (const change of changes) for (const node of change.addedNodes) window.infoLines.push(node.textContent);
    }).observe(info, { childList: true, characterData: true, subtree: true });
  });
  return page;
}

// The KeyCodes the info line told since the last call, in order.
async function delivered(page) {
  await settled(page);
  const lines = await page.evaluate(() => window.infoLines.splice(0));
  return lines.map((line) => /KeyCode ([0-9A-F]{4})h/.exec(line)).filter((m) => m).map((m) => parseInt(m[1], 16));
}

// The centre of a drawn key, in CSS pixels.
async function keyCentre(page, code) {
  return page.$eval(`.pc-key[data-code="${code}"]`, (b) => {
    b.scrollIntoView({ block: "nearest" });
    const r = b.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
}

// Whether the canvas is the snapshot's PNG for these keys.
async function sameAsSnapshot(page, program, keys) {
  const { png } = snapshotPng(options.snapshot, [program, "--keys", keys]);
  return (await canvasDifferences(page, png)).count === 0;
}

test("on a phone the drawn keyboard is there by itself, and taps give the PC's codes", {
  skip: (options.browser === "firefox" && "Firefox over WebDriver BiDi emulates no touch screen") ||
    (options.browser === "webkit" && WEBKIT_CANNOT.touch),
}, async () => {
  const page = await openProgram(suite.browser, "keytest", { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  assert.equal(await page.$eval(".pc-keyboard", (k) => k.hidden), false);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390), "no sideways scroll");
  const tap = async (code) => {
    const { x, y } = await keyCentre(page, code);
    await page.touchscreen.tap(x, y);
  };
  await tap("KeyA");
  assert.deepEqual(await delivered(page), [0x1e61]);
  assert.equal(await page.$eval(".pc-key.lit", (b) => b.dataset.code), "KeyA");
  assert.equal(
    await page.$eval(".pc-keyboard-info", (p) => p.textContent),
    "KeyA: KeyCode 1E61h, scan code 1Eh, character code 61h 'a'"
  );
  await tap("F1");
  assert.deepEqual(await delivered(page), [0x3b00]);
  assert.match(await page.$eval(".pc-keyboard-info", (p) => p.textContent), /^F1: KeyCode 3B00h, scan code 3Bh, character code 00h$/);
  // Alt held by one finger while another taps 1, 3, 0 on the keypad.
  const alt = await keyCentre(page, "AltLeft");
  const held = await page.touchscreen.touchStart(alt.x, alt.y);
  for (const d of "130") await tap("Numpad" + d);
  assert.deepEqual(await delivered(page), []);
  await held.end();
  assert.deepEqual(await delivered(page), [0x0082]);
  assert.ok(await sameAsSnapshot(page, "keytest", "a <F1> \u00e9"));
  await tap("Escape");
  assert.deepEqual(await delivered(page), [0x011b]);
  assert.ok(await sameAsSnapshot(page, "keytest", "a <F1> \u00e9 <Esc>"));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the drawn keyboard by its button: Shift latched, NumLock, the lit key of a real key", async () => {
  const page = await openProgram(suite.browser, "keytest");
  assert.equal(await page.$eval(".pc-keyboard", (k) => k.hidden), true);
  await clickButton(page, "PC keyboard");
  assert.equal(await page.$eval(".pc-keyboard", (k) => k.hidden), false);
  const click = async (code) => {
    const { x, y } = await keyCentre(page, code);
    await page.mouse.click(x, y);
  };
  await click("ShiftLeft");
  assert.equal(await page.$eval('.pc-key[data-code="ShiftLeft"]', (b) => b.getAttribute("aria-pressed")), "true");
  await click("KeyB");
  await click("KeyB");
  assert.deepEqual(await delivered(page), [0x3042, 0x3062], "Shift held for one key only");
  assert.equal(await page.$eval('.pc-key[data-code="ShiftLeft"]', (b) => b.getAttribute("aria-pressed")), "false");
  assert.match(await page.$eval(".pc-light", (l) => l.textContent), /on$/);
  await click("Numpad5");
  await click("NumLock");
  assert.match(await page.$eval(".pc-light", (l) => l.textContent), /off$/);
  await click("Numpad5");
  await click("Numpad1");
  assert.deepEqual(await delivered(page), [0x4c35, 0x4f00]);
  // A real key is lit too.
  await page.focus("canvas");
  await page.keyboard.press("F2");
  assert.deepEqual(await delivered(page), [0x3c00]);
  assert.equal(await page.$eval(".pc-key.lit", (b) => b.dataset.code), "F2");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a soft keyboard's text and a paste are typed as keys; what no key types is counted", async () => {
  const page = await openProgram(suite.browser, "keytest");
  // A soft keyboard's key event (key code 229, "Unidentified") names no key: its text comes as
  // input to the text field.
  await page.evaluate(() => {
    const e = { key: "Unidentified", code: "", bubbles: true, cancelable: true };
    document.querySelector(".textscreen canvas").dispatchEvent(new KeyboardEvent("keydown", e));
  });
  assert.deepEqual(await delivered(page), []);
  await page.evaluate(() => {
    const field = document.querySelector(".text-input");
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "Unidentified", bubbles: true }));
    field.value = "Ab";
    field.dispatchEvent(new InputEvent("input", { inputType: "insertText", data: "Ab", bubbles: true }));
  });
  assert.deepEqual(await delivered(page), [0x1e41, 0x3062]);
  assert.equal(await page.$eval(".text-input", (f) => f.value), "");
  // Typed into the field on a real keyboard: the characters as text, Enter as its key.
  await page.focus(".text-input");
  await page.keyboard.type("x!");
  await page.keyboard.press("Enter");
  assert.deepEqual(await delivered(page), [0x2d78, 0x0221, 0x1c0d]);
  // A paste (the clipboard's text, Ctrl+V in the field): each character its key, a new line
  // Enter, é and € dropped and counted. The clipboard is written in the click on the field, a
  // user's gesture, which WebKit asks for.
  await page.evaluate(() => {
    const write = () => (window.written = navigator.clipboard.writeText("1 \u00e9\r\n\u20ac~"));
    document.querySelector(".text-input").addEventListener("click", write, { once: true });
  });
  await page.click(".text-input");
  await page.evaluate(() => window.written);
  await press(page, "Control+V");
  assert.deepEqual(await delivered(page), [0x0231, 0x3920, 0x1c0d, 0x297e]);
  assert.match(await page.$eval(".status", (s) => s.textContent), /2 characters of the text dropped \(no key of the PC keyboard types it\)/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Sequences of drawn keys, each tapped once (a press and a release), and the KeyCodes the program
// gets for them: a latched modifier let go by a second tap, a latched Alt down through the
// keypad's digits and up (giving the code) at the next other key or a second tap of Alt.
const TAPPED = [
  { keys: ["ShiftLeft", "ShiftLeft", "KeyA"], got: [0x1e61], name: "Shift tapped twice is let go" },
  { keys: ["ShiftLeft", "KeyA", "KeyA"], got: [0x1e41, 0x1e61], name: "Shift latched for one key" },
  { keys: ["ControlLeft", "ControlLeft", "ControlLeft", "KeyC"], got: [0x2e03], name: "Ctrl latched again by a third tap" },
  { keys: ["AltLeft", "Numpad1", "Numpad3", "Numpad0", "AltLeft"], got: [0x0082], name: "Alt, 1, 3, 0, Alt" },
  { keys: ["AltLeft", "Numpad1", "Numpad3", "Numpad0", "KeyA"], got: [0x0082, 0x1e61], name: "Alt, 1, 3, 0, A" },
  { keys: ["AltLeft", "KeyX", "KeyX"], got: [0x2d00, 0x2d78], name: "Alt latched for one key" },
];

for (const by of ["mouse", "touch"]) {
  test(`modifiers tapped by ${by}: a second tap lets go, Alt stays down through keypad digits`, {
    skip: by === "touch" &&
      ((options.browser === "firefox" && "Firefox over WebDriver BiDi emulates no touch screen") ||
        (options.browser === "webkit" && WEBKIT_CANNOT.touch)),
  }, async (t) => {
    const viewport = by === "touch" ? { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true } : undefined;
    const page = await openProgram(suite.browser, "keytest", viewport);
    await page.evaluate(() => document.querySelector(".textscreen").textscreen.showKeyboard(true));
    const tap = async (code) => {
      const { x, y } = await keyCentre(page, code);
      if (by === "touch") await page.touchscreen.tap(x, y);
      else await page.mouse.click(x, y);
    };
    const pressed = () => page.$$eval('.pc-key[aria-pressed="true"]', (all) => all.map((b) => b.dataset.code));
    for (const { keys, got, name } of TAPPED) {
      await t.test(name, async () => {
        for (const code of keys) await tap(code);
        assert.deepEqual(await delivered(page), got);
        assert.deepEqual(await pressed(), [], "no modifier left latched");
      });
    }
    // While an Alt+keypad entry goes on, Alt shows as down.
    await tap("AltLeft");
    await tap("Numpad6");
    assert.deepEqual(await pressed(), ["AltLeft"]);
    await tap("Numpad5");
    await tap("AltLeft");
    assert.deepEqual(await delivered(page), [0x0041]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

// A soft keyboard's word as an Android keyboard sends it: key code 229 for each key, the word
// composed letter by letter (insertCompositionText) and committed at the space; a drawn key
// tapped mid-word. The program gets each key in the order it was typed.
test("a word being composed reaches the program letter by letter, in order with drawn keys", async () => {
  const page = await openProgram(suite.browser, "keytest");
  await page.evaluate(() => document.querySelector(".textscreen").textscreen.showKeyboard(true));
  const field = ".text-input";
  await page.focus(field);
  // One step of the soft keyboard: its keydown, then the field's text as it composes it.
  const compose = (value, inputType, composing) =>
    page.$eval(field, (f, value, inputType, composing) => {
      f.dispatchEvent(new KeyboardEvent("keydown", { key: "Unidentified", keyCode: 229, bubbles: true }));
      if (composing && !f.composing) {
        f.composing = true;
        f.dispatchEvent(new CompositionEvent("compositionstart", { data: "", bubbles: true }));
      }
      const data = value.slice(-1);
      f.dispatchEvent(new InputEvent("beforeinput", { inputType, data, isComposing: composing, bubbles: true, cancelable: true }));
      f.value = value;
      f.dispatchEvent(new InputEvent("input", { inputType, data, isComposing: composing, bubbles: true }));
    }, value, inputType, composing);
  const end = () => page.$eval(field, (f) => {
    f.composing = false;
    f.dispatchEvent(new CompositionEvent("compositionend", { data: f.value, bubbles: true }));
  });
  await compose("c", "insertCompositionText", true);
  await compose("ci", "insertCompositionText", true);
  assert.deepEqual(await delivered(page), [0x2e63, 0x1769], "c, i as they are typed");
  const { x, y } = await keyCentre(page, "ArrowLeft");
  await page.mouse.click(x, y);
  await compose("cia", "insertCompositionText", true);
  await compose("ciao", "insertCompositionText", true);
  // A correction: the word's last letter rewritten.
  await compose("ciaO", "insertCompositionText", true);
  await end();
  await compose(" ", "insertText", false);
  assert.deepEqual(await delivered(page), [0x4b00, 0x1e61, 0x186f, 0x0e08, 0x184f, 0x3920]);
  assert.equal(await page.$eval(field, (f) => f.value), "");
  assert.deepEqual(page.errors, []);
  await page.close();
});
