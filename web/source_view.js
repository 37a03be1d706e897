// The program's own sources beside its screen: each file highlighted as C++ (highlight.js,
// bundled into the site by the build), a number on every line, and lines marked: the call in
// view ("current"), the key read the program waits in ("waiting"), the line picked ("picked").
import { escapedHtml, highlightedLines } from "./source_lines.js";

// Scrolls `pane` alone (never the page) so that `element`, inside it, is in view: an element
// out of view comes to a third of the way down. The stepper's list of calls scrolls so too.
export function scrollIntoPane(pane, element) {
  const box = pane.getBoundingClientRect();
  const r = element.getBoundingClientRect();
  if (r.top < box.top || r.bottom > box.bottom) pane.scrollTop += r.top - box.top - box.height / 3;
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
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = file;
      button.addEventListener("click", () => this.scrollTo(this.root.querySelector(
        `h3[data-file="${CSS.escape(file)}"]`)));
      files.append(button);
      const code = hljs.highlight(text.replace(/\n$/, ""), {
        language: "cpp",
        ignoreIllegals: true,
      }).value;
      const name = escapedHtml(file);
      html += `<h3 data-file="${name}">${name}</h3><pre class="source hljs">`;
      highlightedLines(code).forEach((line, i) => {
        html += `<span class="line" data-file="${name}" data-line="${i + 1}">` +
          `<span class="number" aria-hidden="true">${i + 1}</span>${line}</span>`;
      });
      html += "</pre>";
    }
    this.pane.innerHTML = html;
    root.append(files, this.pane);
    this.pane.addEventListener("click", (event) => {
      const line = event.target.closest(".line");
      if (line) onLine(line.dataset.file, Number(line.dataset.line));
    });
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
