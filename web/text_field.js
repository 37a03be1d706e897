// Text from any source: a soft keyboard's input or a paste into the screen's text field, each
// character typed as the key of the PC keyboard that types it (the module knows which). A
// hardware keyboard's keys in the field that are no text (Enter, Esc, the arrows, the function
// keys) go to the program as on the screen; Tab leaves the field, Ctrl+V pastes.
import { WAY_OUT } from "./full_screen.js";

export class TextField {
  // The field of `screen` (a TextScreen: its key, drawnKey, running, firmware, firstShownAt).
  constructor(screen) {
    this.screen = screen;
    this.dropped = 0; // characters of text that no key of the PC keyboard types
    const input = document.createElement("input");
    input.type = "text";
    input.className = "text-input";
    input.autocomplete = "off";
    input.setAttribute("autocapitalize", "off");
    input.spellcheck = false;
    this.input = input;
    this.label = document.createElement("label");
    this.label.append("Type or paste text: ", input);
    this.listenForKeys(input);
    this.listenForText(input);
  }

  listenForKeys(field) {
    field.addEventListener("keydown", (e) => {
      if (e.code === WAY_OUT) return; // back to the screen, as from anywhere on the page
      if (e.key === "Unidentified" || e.keyCode === 229 || e.isComposing) return;
      if (e.key.length === 1 || e.key === "Tab" || e.ctrlKey || e.metaKey) return;
      this.screen.key(e, true);
    });
    field.addEventListener("keyup", (e) => {
      if (e.key.length !== 1 && e.key !== "Tab" && !e.ctrlKey && !e.metaKey) this.screen.key(e, false);
    });
  }

  // The field's text is typed as it grows, a word being composed too (a phone's soft keyboard
  // composes each word and commits it at its end): each character reaches the program when it
  // is typed, in order with the drawn keys tapped between. A composition that rewrites its word
  // (a correction) is typed as Backspaces over the changed end, then the new end. The field is
  // emptied once no word is being composed.
  listenForText(field) {
    this.typed = ""; // the field's text typed so far
    field.addEventListener("beforeinput", (e) => {
      const named = { insertLineBreak: "Enter", insertParagraph: "Enter", deleteContentBackward: "Backspace" };
      // Backspace in text of the field's own is the field's, typed as the text changes.
      if (named[e.inputType] && !(e.inputType === "deleteContentBackward" && field.value)) {
        e.preventDefault();
        this.tapKey(named[e.inputType]);
      }
    });
    const typed = (ended) => {
      const was = [...this.typed];
      const now = [...field.value];
      let same = 0;
      while (same < was.length && same < now.length && was[same] === now[same]) same++;
      this.typeText(was.slice(same), now.slice(same).join(""));
      this.typed = field.value;
      if (ended) this.typed = field.value = "";
    };
    field.addEventListener("input", (e) => typed(!e.isComposing));
    field.addEventListener("compositionend", () => typed(true));
    field.addEventListener("paste", (e) => {
      e.preventDefault();
      this.typeText([], e.clipboardData.getData("text/plain"));
    });
  }

  // A press and a release of the key `code`, Shift held or not, no other modifier.
  tapKey(code, shift = false) {
    const event = { code, key: "", shift, ctrl: false, alt: false, altgraph: false };
    this.screen.drawnKey({ ...event, down: true });
    this.screen.drawnKey({ ...event, down: false });
  }

  // Backspace over the characters `gone` that were typed, then each character of `text` as the
  // key that types it on the PC keyboard; a character no key types is dropped, and the status
  // line counts it.
  typeText(gone, text) {
    const screen = this.screen;
    if (!screen.running || !screen.firmware || screen.firstShownAt === null) return;
    for (const character of gone) if (screen.firmware.keyOfCharacter(character)) this.tapKey("Backspace");
    for (const character of text.replace(/\r\n/g, "\n")) {
      const found = screen.firmware.keyOfCharacter(character);
      if (!found) {
        this.dropped++;
        continue;
      }
      this.tapKey(found.code, found.shift);
    }
    screen.say(screen.state);
  }
}
