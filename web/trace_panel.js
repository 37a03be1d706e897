// The trace under a screen: every call the program makes to the PC firmware and DOS, under the
// key that led to it. It shows the latest groups up to TRACE_RECORDS records in all, the older
// ones folded into a count, so that a long session costs each key no more than a short one.
import { element } from "./dom.js";

// The most records the trace panel shows: the latest groups of calls that fit.
const TRACE_RECORDS = 5000;

// A block of the trace's lines.
function textBlock(className, text) {
  const block = element("div", className);
  block.textContent = text;
  return block;
}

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
    this.root.addEventListener("toggle", () => {
      if (this.root.open) this.scrollToLatest();
      toggled(this.root.open);
    });
    this.scrollPending = false;
    this.scrollFrames = 0;
    this.clear();
  }

  clear() {
    this.groups = []; // the groups shown: {node, text, records}
    this.records = 0;
    this.leftOut = 0;
    this.lines.textContent = "";
    this.folded.textContent = "";
  }

  // The trace's lines since the last ones: the calls of one key or of a burst of keys, each
  // key's calls ending at the heading of the next key.
  add(lines) {
    const fresh = [];
    let from = 0;
    const end = (to) => {
      if (to <= from) return;
      const text = lines.slice(from, to);
      // A block of its own for each group: the browser lays out only the groups in view.
      fresh.push({ node: null, text, records: text.split("\n").length - 1 });
      from = to;
    };
    for (let at = lines.indexOf("\n-- key "); at >= 0; at = lines.indexOf("\n-- key ", at + 1)) {
      const close = lines.indexOf("\n", at + 1);
      end(close < 0 ? lines.length : close + 1);
    }
    end(lines.length);
    // A key's calls handed over in two messages are one group.
    const last = this.groups[this.groups.length - 1];
    if (last && !/\n-- key [^\n]*\n$/.test(last.text) && fresh.length) {
      const more = fresh.shift();
      last.text += more.text;
      last.records += more.records;
      this.records += more.records;
      // The new lines in a block of their own: set again, the group's whole text (a program's
      // start drawn at length, frame after frame) would be laid out anew at each message.
      if (last.node) last.node.append(textBlock("trace-more", more.text));
    }
    for (const group of fresh) {
      this.groups.push(group);
      this.records += group.records;
    }
    let folded = false;
    while (this.records > TRACE_RECORDS && this.groups.length > 1) {
      const oldest = this.groups.shift();
      if (oldest.node) oldest.node.remove();
      this.records -= oldest.records;
      this.leftOut++;
      folded = true;
    }
    // Only the groups kept are laid out.
    const shown = document.createDocumentFragment();
    for (const group of this.groups) {
      if (group.node) continue;
      group.node = textBlock("trace-group", group.text);
      shown.append(group.node);
    }
    this.lines.append(shown);
    if (folded) {
      this.folded.textContent =
        "The " + this.leftOut + " earlier groups of calls are left out; the latest " +
        this.records + " lines follow.";
    }
    this.scrollToLatest();
  }

  // The latest key's calls in view, once the page is next painted, and only with the panel open:
  // reading the panel's height lays its lines out, which a burst of keys handing over hundreds
  // of messages would otherwise pay at each one, and WebKit pays even for a closed panel's
  // (seconds in all). Opened, the panel scrolls to its end. A group out of view is laid out only
  // once scrolled to (content-visibility), at its real height after the frame is painted, which
  // moves the end: the two frames after scroll there again.
  scrollToLatest() {
    this.scrollFrames = 3;
    if (!this.root.open || this.scrollPending) return;
    this.scrollPending = true;
    const scroll = () => {
      this.lines.scrollTop = this.lines.scrollHeight;
      this.scrollPending = --this.scrollFrames > 0;
      if (this.scrollPending) requestAnimationFrame(scroll);
    };
    requestAnimationFrame(scroll);
  }
}
