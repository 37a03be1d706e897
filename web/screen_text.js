// A screen's 25 rows as text, for screen readers (hidden from sight: the canvas shows them), and a
// live region that tells them the rows a key changed. The copy button puts the rows on the
// clipboard for everyone.
import { button, element } from "./dom.js";

export class ScreenText {
  constructor() {
    this.text = element("pre", "screen-text");
    this.region = element("div", "visually-hidden");
    this.region.setAttribute("role", "region");
    this.region.setAttribute("aria-label", "The screen as text");
    this.region.append(this.text);
    this.changes = element("div", "visually-hidden");
    this.changes.setAttribute("aria-live", "polite");
    this.rows = [];
    this.copy = button("Copy the screen as text", () => this.copyText());
  }

  // The rows as text; the live region says the rows that changed (not the blank ones).
  show(text) {
    this.text.textContent = text;
    const rows = text.split("\n");
    const changed = rows.filter((row, i) => row !== this.rows[i] && row.trim() !== "");
    this.rows = rows;
    this.changes.textContent = changed.map((row) => row.trim()).join("\n");
  }

  async copyText() {
    try {
      await navigator.clipboard.writeText(this.text.textContent);
      this.changes.textContent = "The screen's rows are on the clipboard.";
    } catch (error) {
      this.changes.textContent = "The browser refused the clipboard: " + error.message;
    }
  }
}
