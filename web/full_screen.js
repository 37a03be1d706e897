// A screen's stage alone in full screen, the keyboard locked where the browser can, so that the
// keys it keeps reach the program; and the note under the screen that says how keys go.

// The keys a browser keeps for itself, outside full screen with the keyboard locked.
const KEPT = "Ctrl+W, Ctrl+T, Ctrl+N, Ctrl+Tab, Alt+F4";
// The way out of the screen: a key the basic read never delivers, so no program loses a key.
export const WAY_OUT = "F12";
const NOTE =
  "While a program runs, the screen takes every key, Tab and Esc too: " + WAY_OUT +
  " leaves the screen, and " + WAY_OUT + " brings you back to it. The browser keeps " + KEPT +
  " for itself; in full screen they reach the program.";

export class FullScreen {
  // Full screen of `stage`, `note` saying how keys go, `canvas` focused once in, `changed` told
  // when full screen begins or ends.
  constructor({ stage, canvas, note, changed }) {
    this.stage = stage;
    this.canvas = canvas;
    this.note = note;
    note.textContent = NOTE;
    this.scrolled = null; // the page's scroll position when full screen began
    document.addEventListener("fullscreenchange", () => {
      if (!document.fullscreenElement) {
        if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
        this.note.textContent = NOTE;
      }
      changed();
      if (!document.fullscreenElement && this.scrolled) this.restoreScroll();
    });
  }

  // The page scrolled back to where it stood when full screen began: a browser may lay the page
  // out again after full screen and lose the place (Chromium does, a frame later).
  restoreScroll() {
    const [x, y] = this.scrolled;
    this.scrolled = null;
    window.scrollTo(x, y);
    requestAnimationFrame(() => window.scrollTo(x, y));
  }

  async enter() {
    this.scrolled = [window.scrollX, window.scrollY];
    try {
      await this.stage.requestFullscreen();
      if (navigator.keyboard && navigator.keyboard.lock) {
        await navigator.keyboard.lock();
        this.note.textContent =
          "Full screen, keyboard locked: " + KEPT + " reach the program. Hold Esc to leave, or " +
          WAY_OUT + ".";
      } else {
        this.note.textContent =
          "Full screen; this browser cannot lock the keyboard, so it still keeps " + KEPT +
          ". Esc or " + WAY_OUT + " leaves.";
      }
    } catch (error) {
      this.note.textContent = "Full screen was refused: " + error.message;
    }
    this.canvas.focus();
  }

  // Full screen ends, where the stage has it; resolves once it has (the page outside the stage
  // takes the focus again only then).
  async leave() {
    if (document.fullscreenElement !== this.stage) return;
    await document.exitFullscreen().catch(() => {});
    if (document.fullscreenElement) {
      await new Promise((ended) => document.addEventListener("fullscreenchange", ended, { once: true }));
    }
  }
}
