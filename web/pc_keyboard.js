// The PC's keyboard drawn on the page (the 101/102-key layout: the main block, F1-F12, the
// editing and cursor blocks, the keypad with NumLock). A tap is a press and a release of that
// physical key, handed to the screen as a keyboard event of its code, so that it takes the same
// road as a real key (the module's keyboard rules make the KeyCode). Shift, Ctrl and Alt latch
// for the next key when tapped (a second tap lets them go), or stay held while pressed. Alt held,
// or latched, while the keypad's digits are tapped is the Alt+keypad entry: a latched Alt stays
// down through the digits and goes up, giving the program its code, at the next other key or a
// second tap of Alt. NumLock toggles, its light shows it. The key last pressed, here or on a real
// keyboard, is lit, and the codes the program got for it are shown. The keys fold away (the
// line of codes stays), so that the screen takes the room.
// Each block's rows: [code, label, width in quarters of a key (4 by default)]; a code of null is
// a gap. The keypad's tall keys (+ and its Enter) span two rows.
const PC_MAIN_BLOCK = [
  [["Escape", "Esc"], [null, "", 4], ["F1", "F1"], ["F2", "F2"], ["F3", "F3"], ["F4", "F4"],
    [null, "", 2], ["F5", "F5"], ["F6", "F6"], ["F7", "F7"], ["F8", "F8"], [null, "", 2],
    ["F9", "F9"], ["F10", "F10"], ["F11", "F11"], ["F12", "F12"]],
  [["Backquote", "`"], ["Digit1", "1"], ["Digit2", "2"], ["Digit3", "3"], ["Digit4", "4"],
    ["Digit5", "5"], ["Digit6", "6"], ["Digit7", "7"], ["Digit8", "8"], ["Digit9", "9"],
    ["Digit0", "0"], ["Minus", "-"], ["Equal", "="], ["Backspace", "\u2190", 8]],
  [["Tab", "Tab", 6], ["KeyQ", "Q"], ["KeyW", "W"], ["KeyE", "E"], ["KeyR", "R"], ["KeyT", "T"],
    ["KeyY", "Y"], ["KeyU", "U"], ["KeyI", "I"], ["KeyO", "O"], ["KeyP", "P"],
    ["BracketLeft", "["], ["BracketRight", "]"], ["Backslash", "\\", 6]],
  [["CapsLock", "Caps", 7], ["KeyA", "A"], ["KeyS", "S"], ["KeyD", "D"], ["KeyF", "F"],
    ["KeyG", "G"], ["KeyH", "H"], ["KeyJ", "J"], ["KeyK", "K"], ["KeyL", "L"],
    ["Semicolon", ";"], ["Quote", "'"], ["Enter", "Enter", 9]],
  [["ShiftLeft", "Shift", 9], ["KeyZ", "Z"], ["KeyX", "X"], ["KeyC", "C"], ["KeyV", "V"],
    ["KeyB", "B"], ["KeyN", "N"], ["KeyM", "M"], ["Comma", ","], ["Period", "."],
    ["Slash", "/"], ["ShiftRight", "Shift", 11]],
  [["ControlLeft", "Ctrl", 6], ["AltLeft", "Alt", 6], ["Space", "", 36],
    ["AltRight", "Alt", 6], ["ControlRight", "Ctrl", 6]],
];
const PC_EDIT_BLOCK = [
  [["PrintScreen", "Prt Sc"], ["ScrollLock", "Scr Lk"], ["Pause", "Pause"]],
  [["Insert", "Ins"], ["Home", "Home"], ["PageUp", "Pg Up"]],
  [["Delete", "Del"], ["End", "End"], ["PageDown", "Pg Dn"]],
  [[null, "", 12]],
  [[null, "", 4], ["ArrowUp", "\u2191"], [null, "", 4]],
  [["ArrowLeft", "\u2190"], ["ArrowDown", "\u2193"], ["ArrowRight", "\u2192"]],
];
// The keypad by place: [code, label, column, row, columns, rows]; digit is what it types with
// NumLock in effect.
const PC_KEYPAD = [
  ["NumLock", "Num Lock", 1, 2], ["NumpadDivide", "/", 2, 2], ["NumpadMultiply", "*", 3, 2],
  ["NumpadSubtract", "-", 4, 2],
  ["Numpad7", "7", 1, 3], ["Numpad8", "8", 2, 3], ["Numpad9", "9", 3, 3],
  ["NumpadAdd", "+", 4, 3, 1, 2],
  ["Numpad4", "4", 1, 4], ["Numpad5", "5", 2, 4], ["Numpad6", "6", 3, 4],
  ["Numpad1", "1", 1, 5], ["Numpad2", "2", 2, 5], ["Numpad3", "3", 3, 5],
  ["NumpadEnter", "Enter", 4, 5, 1, 2],
  ["Numpad0", "0", 1, 6, 2, 1], ["NumpadDecimal", ".", 3, 6],
];
// Each modifier key by the flag of a keyboard event it sets (web/keys.js).
const PC_MODIFIERS = {
  ShiftLeft: "shift", ShiftRight: "shift", ControlLeft: "ctrl", ControlRight: "ctrl",
  AltLeft: "alt", AltRight: "alt",
};

// The keypad's digits, which a latched Alt stays down through.
const KEYPAD_DIGIT = /^Numpad\d$/;

const hex = (n, digits) => n.toString(16).toUpperCase().padStart(digits, "0") + "h";

let keyboards = 0; // the keyboards made so far, for their blocks' ids

export class PcKeyboard {
  // The keyboard of `screen` (a TextScreen), drawn into `parent`.
  constructor(screen, parent) {
    this.screen = screen;
    this.numLock = true;
    this.held = new Map(); // modifier code -> whether another key came while it was held
    this.latched = new Set(); // modifiers tapped, in force for the next key
    this.entry = new Set(); // latched Alts that keypad digits were tapped under
    this.letGo = new Set(); // latched modifiers let go by a second press, until its release
    this.pointers = new Map(); // pointerId -> the code it presses
    this.keys = new Map(); // code -> its button
    this.root = document.createElement("div");
    this.root.className = "pc-keyboard";
    this.root.setAttribute("role", "group");
    this.root.setAttribute("aria-label", "The PC keyboard");
    this.info = document.createElement("p");
    this.info.className = "pc-keyboard-info";
    this.info.textContent = "Tap a key: it is lit, with the codes the program gets for it.";
    const blocks = document.createElement("div");
    blocks.className = "pc-keyboard-blocks";
    blocks.id = "pc-keys-" + ++keyboards;
    blocks.append(this.block(PC_MAIN_BLOCK, "main"), this.block(PC_EDIT_BLOCK, "edit"), this.keypad());
    this.blocks = blocks;
    this.fold = document.createElement("button");
    this.fold.type = "button";
    this.fold.className = "pc-fold";
    this.fold.setAttribute("aria-controls", blocks.id);
    this.fold.addEventListener("click", () => {
      this.folded(!blocks.hidden);
      screen.scale();
    });
    const head = document.createElement("div");
    head.className = "pc-keyboard-head";
    head.append(this.info, this.fold);
    this.root.append(head, blocks);
    parent.append(this.root);
    this.folded(false);
    this.showLights();
  }

  // The keys folded away (the screen takes their room) or shown again.
  folded(fold) {
    this.blocks.hidden = fold;
    this.fold.textContent = fold ? "Show the keys" : "Fold the keys";
    this.fold.setAttribute("aria-expanded", String(!fold));
  }

  block(rows, name) {
    const grid = document.createElement("div");
    grid.className = "pc-block pc-" + name;
    rows.forEach((row, r) => {
      let column = 1;
      for (const [code, label, width = 4] of row) {
        if (code) this.key(grid, code, label, column, r + 1, width, 1);
        column += width;
      }
    });
    return grid;
  }

  keypad() {
    const grid = document.createElement("div");
    grid.className = "pc-block pc-keypad";
    const light = document.createElement("span");
    light.className = "pc-light";
    light.textContent = "Num Lock";
    light.style.gridArea = "1 / 1 / 2 / 17";
    this.numLight = light;
    grid.append(light);
    for (const [code, label, c, r, columns = 1, rows = 1] of PC_KEYPAD) {
      this.key(grid, code, label, (c - 1) * 4 + 1, r, columns * 4, rows);
    }
    return grid;
  }

  key(grid, code, label, column, row, width, height) {
    const b = document.createElement("button");
    b.type = "button";
    b.tabIndex = -1; // the pointer's: a real keyboard has its own keys
    b.className = "pc-key";
    b.dataset.code = code;
    b.textContent = label;
    if (!label) b.setAttribute("aria-label", code === "Space" ? "Space" : code);
    b.style.gridArea = `${row} / ${column} / ${row + height} / ${column + width}`;
    b.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      if (this.pointers.has(e.pointerId)) return;
      b.setPointerCapture?.(e.pointerId);
      this.pointers.set(e.pointerId, code);
      this.press(code);
    });
    const up = (e) => {
      if (this.pointers.get(e.pointerId) !== code) return;
      this.pointers.delete(e.pointerId);
      this.release(code);
    };
    b.addEventListener("pointerup", up);
    b.addEventListener("pointercancel", up);
    // No context menu or selection from a long press.
    b.addEventListener("contextmenu", (e) => e.preventDefault());
    grid.append(b);
    this.keys.set(code, b);
  }

  // The modifiers in force, as a keyboard event's flags: {shift, ctrl, alt, altgraph}.
  modifiers() {
    const flags = { shift: false, ctrl: false, alt: false, altgraph: false };
    for (const code of [...this.held.keys(), ...this.latched]) flags[PC_MODIFIERS[code]] = true;
    return flags;
  }

  // The event of a drawn key: no character of the browser's (the module's rules type it), but
  // the keypad's digit where NumLock is in effect (NumLock, inverted by Shift), as a browser
  // reports it.
  send(code, down) {
    const modifiers = this.modifiers();
    const digit = /^Numpad(\d)$/.exec(code)?.[1] ?? (code === "NumpadDecimal" ? "." : null);
    const key = digit !== null && this.numLock !== modifiers.shift ? digit : "";
    this.screen.drawnKey({ code, key, ...modifiers, down });
  }

  press(code) {
    if (code in PC_MODIFIERS) {
      if (this.latched.delete(code)) {
        // A second tap lets a latched modifier go (Alt: the end of an Alt+keypad entry); its
        // release is no tap of its own.
        this.entry.delete(code);
        this.letGo.add(code);
        this.send(code, false);
      } else {
        this.send(code, true);
        this.held.set(code, false);
      }
      this.showLights();
      return;
    }
    // Any other key than a digit ends an Alt+keypad entry first: Alt goes up, as on the PC the
    // release gives the program the code typed, and the key comes after it, without Alt.
    if (!KEYPAD_DIGIT.test(code)) {
      for (const m of this.entry) {
        this.latched.delete(m);
        this.send(m, false);
      }
      this.entry.clear();
    }
    if (code === "NumLock") this.numLock = !this.numLock;
    for (const m of this.held.keys()) this.held.set(m, true);
    this.send(code, true);
    this.showLights();
  }

  release(code) {
    if (code in PC_MODIFIERS) {
      if (this.letGo.delete(code)) return;
      const used = this.held.get(code);
      this.held.delete(code);
      if (used) this.send(code, false);
      else this.latched.add(code); // tapped alone: in force for the next key
      this.showLights();
      return;
    }
    this.send(code, false);
    // The latched modifiers served their key; a latched Alt stays down through keypad digits.
    for (const m of [...this.latched]) {
      if (PC_MODIFIERS[m] === "alt" && KEYPAD_DIGIT.test(code)) {
        this.entry.add(m);
        continue;
      }
      this.latched.delete(m);
      this.send(m, false);
    }
    this.showLights();
  }

  showLights() {
    this.numLight.classList.toggle("on", this.numLock);
    this.numLight.textContent = "Num Lock " + (this.numLock ? "on" : "off");
    for (const code of Object.keys(PC_MODIFIERS)) {
      const on = this.held.has(code) || this.latched.has(code);
      this.keys.get(code).setAttribute("aria-pressed", String(on));
    }
  }

  // A key went to the screen (drawn or real): it is lit, and what the program got is said.
  // `result`: what the module made of it, {taken, key}.
  shown(event, result) {
    // Lit: the key pressed, or the key whose release gave the program its key (Alt, at the end
    // of an Alt+keypad entry).
    if (event.down || result.key !== null) {
      for (const b of this.root.querySelectorAll(".pc-key.lit")) b.classList.remove("lit");
      this.keys.get(event.code)?.classList.add("lit");
    }
    if (result.key !== null) {
      const key = result.key;
      const character = key & 0xff;
      const shown = character >= 0x20 && character < 0x7f ? " '" + String.fromCharCode(character) + "'" : "";
      this.info.textContent =
        event.code + ": KeyCode " + hex(key, 4) + ", scan code " + hex(key >> 8, 2) +
        ", character code " + hex(character, 2) + shown;
    } else if (event.down && !(event.code in PC_MODIFIERS) && event.code !== "NumLock") {
      this.info.textContent = event.code + ": nothing for the program";
    }
  }
}
