// The blinking cells and the cursor of a screen: the module draws their phase at each tick of
// the page's animation frames while the program runs, or holds them in their visible phase (the
// still picture of the snapshot tool).
export class Blinker {
  // The blinking of `screen` (a TextScreen: its firmware, running, firstShownAt, started).
  constructor(screen) {
    this.screen = screen;
    this.still = false;
    this.blinking = false;
    this.animation = null;
  }

  setStill(still) {
    const screen = this.screen;
    this.still = still;
    if (screen.firmware && screen.running && screen.firstShownAt !== null) screen.firmware.tick(0);
    this.setBlinking(this.blinking);
  }

  setBlinking(on) {
    this.blinking = on;
    if (!this.animates() || this.animation) return;
    const step = () => {
      if (!(this.animates() && this.screen.firmware)) {
        this.animation = null;
        return;
      }
      this.screen.firmware.tick(performance.now() - this.screen.started);
      this.animation = requestAnimationFrame(step);
    };
    this.animation = requestAnimationFrame(step);
  }

  animates() {
    return this.blinking && !this.still && this.screen.running;
  }
}
