// The size of a screen's canvas: as large as the page's width allows (in full screen, the screen's
// width and height), one canvas pixel to a whole number of device pixels where the text stays
// readable so, the room filled otherwise (web/pixel_fit.js), and the canvas placed on whole device
// pixels, so that each VGA pixel is drawn as the same square of device pixels, or as the nearest
// rendering of it.
import { canvasFit, wholePixelShift } from "./pixel_fit.js";

export class CanvasFit {
  // The canvas of `screen` (a TextScreen: its root, stage, canvas and drawn keyboard).
  constructor(screen) {
    this.screen = screen;
    this.times = 1;
  }

  // Sized again, and placed again, whenever the page's size changes; placed again as it scrolls
  // (the canvas's place moves with what stands before it: the page's buttons, its fonts as they
  // load).
  watch() {
    this.scale();
    new ResizeObserver(() => this.scale()).observe(document.body);
    window.addEventListener("resize", () => this.scale());
    let placing = false;
    window.addEventListener("scroll", () => {
      if (placing) return;
      placing = true;
      requestAnimationFrame(() => {
        placing = false;
        this.place();
      });
    }, { passive: true });
  }

  scale() {
    const { root, stage, canvas, keyboard } = this.screen;
    const { width: pictureWidth, height: pictureHeight } = canvas;
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const width = full ? stage.clientWidth : root.clientWidth || pictureWidth;
    // With the drawn keyboard shown, the canvas and the keyboard (with its margins, 16 pixels)
    // fit the window's height, or the screen's in full screen.
    const keys = keyboard && !keyboard.root.hidden ? keyboard.root.offsetHeight + 16 : null;
    const height = full
      ? stage.clientHeight - (keys || 0)
      : keys !== null ? window.innerHeight - keys : Infinity;
    const fit = canvasFit({ pictureWidth, pictureHeight, width, height, ratio });
    this.times = fit.width / pictureWidth;
    canvas.style.width = fit.width / ratio + "px";
    canvas.style.height = fit.height / ratio + "px";
    this.place();
  }

  // The canvas moved from where the layout (and the page's scroll) puts it onto whole CSS and
  // device pixels both.
  place() {
    const ratio = window.devicePixelRatio || 1;
    const style = this.screen.canvas.style;
    style.left = style.top = "0px";
    const box = this.screen.canvas.getBoundingClientRect();
    style.left = wholePixelShift(box.left, ratio) + "px";
    style.top = wholePixelShift(box.top, ratio) + "px";
  }
}
