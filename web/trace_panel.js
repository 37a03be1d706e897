// The trace under a screen: every call the program makes to the PC firmware and DOS, under the
// key that led to it. It shows the latest groups up to TRACE_RECORDS records in all, the older
// ones folded into a count, so that a long session costs each key no more than a short one.
import { element } from "./dom.js";

// The most records the trace panel shows: the latest groups of calls that fit.
const TRACE_RECORDS = 5000;

export class TracePanel {
  // `toggled(open)` hears the panel opened or closed.
  constructor(toggled) {
    this.root = element("details", "trace");
    const title = element("summary");
    title.textContent = "The trace: every call to the PC firmware and DOS";
    this.folded = element("p", "trace-folded");
    this.lines = element("div", "trace-lines");
    // A scrolled region the keyboard can reach and scroll.
    this.lines.tabIndex = 0;
    this.lines.setAttribute("role", "region");
    this.lines.setAttribute("aria-label", "The calls, the latest last");
    this.root.append(title, this.folded, this.lines);
    this.root.addEventListener("toggle", () => toggled(this.root.open));
    this.clear();
  }

  clear() {
    this.groups = []; // the groups shown: [element, its number of records]
    this.records = 0;
    this.leftOut = 0;
    this.lines.textContent = "";
    this.folded.textContent = "";
  }

  // The trace's lines since the last ones (the calls a key led to, under its heading).
  add(lines) {
    // A block of its own for each group: the browser lays out only the groups in view.
    const node = element("div", "trace-group");
    node.textContent = lines;
    const records = lines.split("\n").length - 1;
    this.lines.append(node);
    this.groups.push([node, records]);
    this.records += records;
    let folded = false;
    while (this.records > TRACE_RECORDS && this.groups.length > 1) {
      const [oldest, count] = this.groups.shift();
      oldest.remove();
      this.records -= count;
      this.leftOut++;
      folded = true;
    }
    if (folded) {
      this.folded.textContent =
        "The " + this.leftOut + " earlier groups of calls are left out; the latest " +
        this.records + " lines follow.";
    }
    this.lines.scrollTop = this.lines.scrollHeight; // the latest key's calls in view
  }
}
