// A screen's keys: keyboard events on the canvas (or its text field, or the drawn keyboard) made
// into the module's events, held while the module loads, handed to it once it has drawn its first
// frame, logged, and waking the program's key read. The way out (WAY_OUT) leaves the screen, and
// the same key anywhere else on the page brings the focus back to the screen last used.
import { WAY_OUT } from "./full_screen.js";

// The screen last focused, which the way back returns to.
let latest = null;

// Whether the latest gesture on the page was a pointer's (a click, a tap) rather than a key's.
let byPointer = false;
for (const [type, pointer] of [["pointerdown", true], ["keydown", false]]) {
  window.addEventListener(type, (event) => event.isTrusted && (byPointer = pointer), { capture: true });
}

// Whether a run that starts now takes the focus to its screen: yes after a click or a tap, or
// where nothing holds the focus (the page just loaded); no where a control used from the
// keyboard holds it (a program's button, Run again, a call of the stepper, the source's
// summary), so that the next Enter or Tab goes on from that control, never to the program.
export function runTakesFocus() {
  const held = document.activeElement;
  if (byPointer || !held || held === document.body) return true;
  return Boolean(held.closest && held.closest(".textscreen canvas"));
}

document.addEventListener("keydown", (event) => {
  if (event.code !== WAY_OUT || !latest || event.target === latest.canvas) return;
  if (event.target.closest && event.target.closest(".textscreen canvas")) return;
  event.preventDefault();
  if (!event.repeat) latest.canvas.focus();
});

// The key an event names. WebKitGTK names Shift+Tab's key "Unidentified" (the X keyboard's left
// tab), with the code Tab and keyCode 9: that key is Tab.
function keyOf(event) {
  return event.key === "Unidentified" && event.code === "Tab" ? "Tab" : event.key;
}

// The keyboard event as the module takes it (web/pc_keyboard.js makes the same of a drawn key).
export function moduleEvent(event, down) {
  return {
    code: event.code,
    key: keyOf(event),
    shift: event.shiftKey,
    ctrl: event.ctrlKey,
    alt: event.altKey,
    altgraph: Boolean(event.getModifierState && event.getModifierState("AltGraph")),
    down,
  };
}

export class Keys {
  // The keys of `screen` (a TextScreen: its canvas, running, firmware, firstShownAt, keyLog,
  // keyboard, root, leave and say).
  constructor(screen) {
    this.screen = screen;
    this.forget();
    const canvas = screen.canvas;
    canvas.addEventListener("keydown", (e) => this.key(e, true));
    canvas.addEventListener("keyup", (e) => this.key(e, false));
    canvas.addEventListener("focus", () => (latest = screen));
    latest ??= screen;
  }

  // No program: no key held, no read waiting.
  forget() {
    this.early = []; // keys typed while the module loads
    this.waiter = null; // the program's key read, waiting
  }

  // A keyboard event on the screen. Until the program has drawn its first frame (its module still
  // loading) the events wait here, taken, and go to the program in order with that frame.
  key(event, down) {
    const screen = this.screen;
    if (event.code === WAY_OUT) {
      event.preventDefault();
      if (down && !event.repeat) screen.leave();
      return;
    }
    if (!screen.running) return;
    // A soft keyboard's key event names no key (its text comes as input, web/text_field.js).
    if (keyOf(event) === "Unidentified" || event.keyCode === 229 || event.isComposing) return;
    const e = moduleEvent(event, down);
    if (screen.firstShownAt === null) {
      this.early.push(e);
      event.preventDefault();
      return;
    }
    if (this.pass(e).taken) event.preventDefault();
  }

  // A key of the drawn keyboard, or of text: to the program as a real key would go.
  drawnKey(e) {
    if (!this.screen.running) return;
    if (this.screen.firstShownAt === null) this.early.push(e);
    else this.pass(e);
  }

  // The keys held while the module loaded, to the program in order.
  passEarly() {
    for (const e of this.early.splice(0)) this.pass(e);
  }

  // Hands an event to the module; returns what it made of it: {taken, key}, the KeyCode queued
  // for the program or null.
  pass(e) {
    const screen = this.screen;
    const got = screen.firmware.keyEvent(e);
    const wasFull = screen.keyLog.full;
    screen.keyLog.add(e, got.key);
    if (screen.keyLog.full && !wasFull) screen.say(screen.state);
    if (screen.keyboard) screen.keyboard.shown(e, got);
    if (got.key !== null) {
      const wake = this.waiter;
      this.waiter = null;
      if (wake) {
        screen.root.dataset.state = "running";
        wake();
      }
    }
    return got;
  }

  // The page's half of the firmware's read_key: resolves once a key is queued.
  readKey() {
    this.screen.root.dataset.state = "waiting";
    return new Promise((resolve) => {
      this.waiter = resolve;
    });
  }
}
