// The program's own sources beside its screen: each file highlighted as C++ (highlight.js,
// bundled into the site by the build), a number on every line, and lines marked: the call in
// view ("current"), the key read the program waits in ("waiting"), the line picked ("picked").
// The lines take the focus one at a time (a roving focus: Tab reaches the pane's one line in the
// tab order, the arrow keys move among them, Enter or Space lists a line's calls).
import { escapedHtml, highlightedLines } from "./source_lines.js";

// Scrolls `pane` alone (never the page) so that `element`, inside it, is in view: an element
// out of view comes to a third of the way down.
function scrollIntoPane(pane, element) {
  const box = pane.getBoundingClientRect();
  const r = element.getBoundingClientRect();
  if (r.top < box.top || r.bottom > box.bottom) pane.scrollTop += r.top - box.top - box.height / 3;
}

// A file's heading and its lines, highlighted by `hljs`, each line with its number.
function sourceHtml(file, text, hljs) {
  const code = hljs.highlight(text.replace(/\n$/, ""), {
    language: "cpp",
    ignoreIllegals: true,
  }).value;
  const name = escapedHtml(file);
  let html = `<h3 data-file="${name}">${name}</h3><pre class="source hljs">`;
  highlightedLines(code).forEach((line, i) => {
    html += `<span class="line" tabindex="-1" data-file="${name}" data-line="${i + 1}">` +
      `<span class="number" aria-hidden="true">${i + 1}</span>${line}</span>`;
  });
  return html + "</pre>";
}

export class SourceView {
  // Shows `sources` ([{file, text}], textscreenSources[NAME]) in `root`, highlighted by `hljs`;
  // `onLine(file, line)` hears a click on a line.
  constructor(root, { hljs, sources }, onLine) {
    this.root = root;
    root.classList.add("source-view");
    this.marks = new Map(); // kind → the line element it marks
    root.textContent = "";
    const files = document.createElement("p");
    files.className = "source-files";
    this.pane = document.createElement("div");
    this.pane.className = "source-pane";
    let html = "";
    for (const { file, text } of sources) {
      files.append(this.fileButton(file));
      html += sourceHtml(file, text, hljs);
    }
    this.pane.innerHTML = html;
    this.pane.setAttribute("role", "region");
    this.pane.setAttribute("aria-label",
      "The program's source: the arrow keys move from line to line, Enter lists a line's calls");
    root.append(files, this.pane);
    this.lines = [...this.pane.querySelectorAll(".line")];
    this.focusable = null;
    // Tab reaches the pane's line, not the pane (which a browser may put in the tab order as a
    // scrolled region); a pane with no line is reached itself, to scroll it.
    this.pane.tabIndex = this.lines.length ? -1 : 0;
    if (this.lines.length) this.rove(this.lines[0]);
    this.listen(onLine);
  }

  // The button of a file in the bar above the pane: a click scrolls to the file's heading.
  fileButton(file) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = file;
    button.addEventListener("click", () => this.scrollTo(this.root.querySelector(
      `h3[data-file="${CSS.escape(file)}"]`)));
    return button;
  }

  // A click, or Enter or the space bar on a line, lists its calls (`onLine`); the arrows, the
  // page keys, Home and End move from line to line.
  listen(onLine) {
    this.pane.addEventListener("click", (event) => {
      const line = event.target.closest(".line");
      if (line) onLine(line.dataset.file, Number(line.dataset.line));
    });
    this.pane.addEventListener("focusin", (event) => {
      if (event.target.classList.contains("line")) this.rove(event.target);
    });
    this.pane.addEventListener("keydown", (event) => {
      const line = event.target.closest(".line");
      if (!line || event.altKey || event.ctrlKey || event.metaKey) return;
      if (event.key === "Enter" || event.key === " ") {
        onLine(line.dataset.file, Number(line.dataset.line));
      } else {
        const to = this.lineAfterKey(line, event.key);
        if (to === null) return;
        this.rove(this.lines[to]);
        this.lines[to].focus({ preventScroll: true });
        this.scrollTo(this.lines[to]);
      }
      event.preventDefault();
    });
  }

  // The number of the line a key moves the focus to from `line`, or null for a key that moves
  // none: the next or the previous line (on into the next file or back into the one before), a
  // pane's height on, the first or the last line of its file.
  lineAfterKey(line, key) {
    const at = this.lines.indexOf(line);
    const ofFile = (l) => l.dataset.file === line.dataset.file;
    const page = Math.max(1, Math.floor(this.pane.clientHeight / line.offsetHeight) - 1);
    const to = {
      ArrowDown: at + 1, ArrowUp: at - 1, PageDown: at + page, PageUp: at - page,
      Home: this.lines.findIndex(ofFile), End: this.lines.findLastIndex(ofFile),
    }[key];
    return to === undefined ? null : Math.min(this.lines.length - 1, Math.max(0, to));
  }

  // `line` the one line of the pane in the tab order.
  rove(line) {
    if (this.focusable === line) return;
    if (this.focusable) this.focusable.tabIndex = -1;
    line.tabIndex = 0;
    this.focusable = line;
  }

  lineElement(file, line) {
    return this.pane.querySelector(
      `.line[data-file="${CSS.escape(file)}"][data-line="${Number(line)}"]`);
  }

  // Marks one line as `kind`, the line it marked before no more; no file, no mark. The line is
  // scrolled into the pane's view.
  mark(kind, file, line) {
    const before = this.marks.get(kind);
    if (before) before.classList.remove(kind);
    this.marks.delete(kind);
    const element = file ? this.lineElement(file, line) : null;
    if (!element) return;
    element.classList.add(kind);
    this.marks.set(kind, element);
    this.scrollTo(element);
  }

  // Scrolls the pane alone (never the page) so that `element` is in view.
  scrollTo(element) {
    if (element) scrollIntoPane(this.pane, element);
  }
}
