// A long list of rows of one height drawn only where it is in view: a block as tall as all the
// rows, and in it the rows in view and a few on either side, each at its place. A run's list
// of calls holds up to KEPT_CALLS of them; the page holds some forty rows whatever its length,
// so that a key costs the same after 10,000 keys as after 10.

// The rows drawn beyond each edge of the view, so that a short scroll shows no gap.
const BEYOND = 10;

export class CallRows {
  // The rows in `root` (a scrolled element), each `height` pixels tall; `draw(item)` makes the
  // element of one row (the list's items are whatever the caller keeps: numbers, here).
  constructor(root, height, draw) {
    this.root = root;
    this.height = height;
    this.draw = draw;
    this.block = document.createElement("div");
    this.block.className = "call-rows";
    root.style.setProperty("--row", height + "px");
    root.append(this.block);
    this.drawn = new Map(); // row number → its element
    this.clear();
    root.addEventListener("scroll", () => this.update());
  }

  clear() {
    this.items = [];
    for (const element of this.drawn.values()) element.remove();
    this.drawn.clear();
    this.block.style.height = "0px";
  }

  get length() {
    return this.items.length;
  }

  push(item) {
    this.items.push(item);
  }

  // The block's height for every row, and the rows in view drawn, those out of it taken away
  // (but the one that holds the focus, which stays where the keyboard left it).
  update() {
    this.block.style.height = this.items.length * this.height + "px";
    const top = this.root.scrollTop;
    const first = Math.max(0, Math.floor(top / this.height) - BEYOND);
    const last = Math.min(this.items.length, Math.ceil((top + this.root.clientHeight) / this.height) + BEYOND);
    for (const [k, element] of this.drawn) {
      if ((k < first || k >= last || k >= this.items.length) && !element.contains(document.activeElement)) {
        element.remove();
        this.drawn.delete(k);
      }
    }
    const fragment = document.createDocumentFragment();
    for (let k = first; k < last; k++) {
      if (this.drawn.has(k)) continue;
      const element = this.draw(this.items[k]);
      element.style.top = k * this.height + "px";
      this.drawn.set(k, element);
      fragment.append(element);
    }
    this.block.append(fragment);
  }

  // Row k in view: a row out of view comes to a third of the way down, as the source's lines do.
  reveal(k) {
    const view = this.root.clientHeight;
    const at = k * this.height;
    if (at < this.root.scrollTop || at + this.height > this.root.scrollTop + view) {
      this.root.scrollTop = Math.max(0, at - view / 3);
    }
    this.update();
    return this.drawn.get(k) ?? null;
  }

  // The list's end in view.
  revealEnd() {
    this.block.style.height = this.items.length * this.height + "px";
    this.root.scrollTop = this.root.scrollHeight;
    this.update();
  }

  // The elements drawn, in no order.
  elements() {
    return this.drawn.values();
  }
}
