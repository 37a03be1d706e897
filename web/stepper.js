// One call at a time: the page's side of the traced module's steps (textscreen/web/
// web_run_traced.cpp). The module tells each firmware call as it completes and stops after it
// when the page asks; the page then shows the screen as that call left it, the call's line of
// the program, its registers in and out, and the calls under the keys that led to them, each
// tied to its line of the source. Keys typed while the program stands still wait in the queue,
// as they would on the PC.
import { TEXTSCREEN_PICTURE } from "./picture_size.js";
import { button } from "./dom.js";
import { sourcesOf } from "./loader.js";
import { SourceView } from "./source_view.js";
import { callPassed, callText, cellOfCall, placeOf } from "./calls.js";
import { CallList, KEPT_CALLS } from "./call_list.js";
import { CallRows } from "./call_rows.js";

// A row of the list of calls, heading or call: a target of 24 px, as a finger needs.
const ROW_HEIGHT = 24;

export class Stepper {
  // The stepper of `view` (a TextScreen), its controls, source and calls built in `root`;
  // `writeLink(lesson)` puts the lesson in view in the page's address (web/lesson_link.js).
  constructor(view, root, writeLink) {
    this.view = view;
    this.writeLesson = writeLink;
    this.program = null;
    this.sourceView = null;
    this.list = new CallList();
    this.mode = "run"; // "run", "step", "key", or the number of the call to stop after
    this.resume = null; // lets the stopped program go on
    this.runKeys = ""; // the keys queued at the current run's start, as a list writes them
    this.next = null; // how the next run starts: {keys, codes, mode, note}
    this.stoppedAt = null;
    this.rendered = 0; // the calls of the list in its rows
    this.group = -1; // the group of the last call in the rows
    this.rowOfCall = []; // call number → its row
    this.linesShown = null; // whether the current run's module formats the trace's lines, once asked
    this.build(root);
    this.watchTrace();
    view.extendScreen = (screen, current) => this.extend(screen, current);
    view.traced = true;
  }

  build(root) {
    root.classList.add("stepper");
    const controls = document.createElement("p");
    controls.className = "step-controls";
    // A button with the class the page's style and tests know it by.
    const control = (label, name, action) => {
      const b = button(label, action);
      b.className = name;
      controls.append(b);
    };
    control("Step", "step", () => this.go("step"));
    control("Step to the next key read", "step-key", () => this.go("key"));
    control("Run", "run", () => this.go("run"));
    control("Step from the start", "from-start", () => this.restart({ mode: "step" }));
    // Said where a lesson's link is malformed or the keys a run starts with are refused.
    this.keysNote = document.createElement("p");
    this.keysNote.setAttribute("role", "alert");
    this.keysNote.hidden = true;
    this.now = document.createElement("pre");
    this.now.className = "call-now";
    this.now.setAttribute("aria-live", "polite");
    this.source = document.createElement("div");
    this.lineCalls = document.createElement("div");
    this.lineCalls.className = "line-calls";
    const callsTitle = document.createElement("h3");
    callsTitle.textContent = "The calls, under the keys that led to them";
    this.calls = document.createElement("div");
    this.calls.className = "calls-list";
    // A row is a call's number, or the heading of group g as -1 - g.
    this.rows = new CallRows(this.calls, ROW_HEIGHT, (item) => (item >= 0 ? this.callRow(item) : this.heading(-1 - item)));
    // A call clicked in either list is picked.
    const pickCall = (event) => {
      const row = event.target.closest("[data-call]");
      if (row) this.select(Number(row.dataset.call));
    };
    this.calls.addEventListener("click", pickCall);
    this.lineCalls.addEventListener("click", pickCall);
    root.append(controls, this.keysNote, this.now, this.source, this.lineCalls, callsTitle, this.calls);
    this.outline = document.createElement("div");
    this.outline.className = "cell-outline";
    this.outline.hidden = true;
    this.view.root.append(this.outline);
  }

  // The trace panel, opened, shows the lines of the run from its start: where the module was
  // told the panel was closed (it formatted none), the program runs again with the same keys,
  // stopping where it stood.
  watchTrace() {
    const panel = this.view.tracePanel;
    if (!panel) return;
    panel.root.addEventListener("toggle", () => {
      if (!panel.root.open || this.linesShown !== false) return;
      this.restart({ keys: this.typedKeys(), mode: this.stoppedAt ?? "run" });
    });
  }

  // -- runs --

  // Runs the program again from its start in the traced module: `keys` (a list, "a<F1>") and
  // `codes` (key codes) queued first, stopping as `mode` says, and `note` said over the run (what
  // was wrong with a lesson's link).
  restart({ keys = "", codes = [], mode = "run", note = "" } = {}) {
    this.next = { keys, codes, mode, note };
    this.clearStop();
    this.view.run(this.view.name);
  }

  // The keys typed in this run, as a list writes them: those queued at its start, then those
  // typed since (web_write_key).
  typedKeys() {
    return this.runKeys + this.view.keyLog.codes.map((code) => this.writtenKey(code)).join("");
  }

  // A key code as a list writes it ("a", "<F1>"), by the traced module's own names.
  writtenKey(code) {
    return this.keyNames ? this.keyNames.writtenKey(code) : "";
  }

  // A run begins: the module's screen learns the stepper's calls.
  extend(screen, current) {
    const run = this.next || { keys: "", codes: [], mode: "run", note: "" };
    this.next = null;
    this.list.startRun();
    this.stopCall = null; // the call the run stands after, with all its fields
    this.messages = 0; // the messages of calls this run has handed over
    this.mode = run.mode;
    this.resume = null;
    this.runKeys = "";
    this.keyNames = null;
    this.keysNote.textContent = run.note;
    this.keysNote.hidden = !run.note;
    if (this.view.name !== this.program) this.showProgram(this.view.name);
    // `keys`: the traced module's queueKeys and writtenKey.
    screen.programStarts = (keys) => {
      if (!current()) return;
      this.keyNames = keys;
      const list = run.keys + run.codes.map((code) => this.writtenKey(code)).join("");
      if (keys.queueKeys(list) >= 0) {
        this.runKeys = list;
      } else {
        this.keysNote.textContent = "The keys of the link could not be typed (a name that is no key, or too many): the program starts with none.";
        this.keysNote.hidden = false;
      }
    };
    screen.keptCalls = this.list.kept;
    this.linesShown = null;
    // A run that starts with keys queued (a lesson's link, a call picked) replays them in one
    // burst, whose lines, a closed panel's, the module need not format: opened, the panel has
    // the run again. Keys typed one by one are traced as they come, open or closed.
    screen.traceShown = () => current() &&
      (this.linesShown = Boolean(this.view.tracePanel?.root.open) || this.runKeys === "");
    screen.records = (lines, count) => current() && this.records(lines, count);
    screen.stopsAfter = (i, keyRead) => current() && this.stopsAfter(i, keyRead);
    screen.pause = (json) => (current() ? this.pause(JSON.parse(json)) : new Promise(() => {}));
    screen.keyReadStarts = (json) => current() && this.keyReadStarts(JSON.parse(json));
  }

  // The calls made since the last handed over, `count` of them: the first as JSON, one a line,
  // each what its row and the source's marks show (trace::row_json); those past the list's bound
  // only counted.
  records(lines, count) {
    this.messages++;
    const jsons = lines ? lines.split("\n") : [];
    if (jsons.length && jsons[jsons.length - 1] === "") jsons.pop();
    let render = false;
    for (const json of jsons) {
      const { diverged, added, keptAll } = this.list.add(json);
      if (diverged) this.forgetShown();
      if (keptAll) this.keptAll();
      render ||= added;
    }
    if (this.list.pass(count - jsons.length)) this.keptAll();
    if (render) this.renderSoon();
    if (this.waiting) {
      this.waiting = false;
      this.sourceView && this.sourceView.mark("waiting", null);
    }
    this.writeLink();
  }

  // Whether the program is to stop after call i, a key read where `keyRead`.
  stopsAfter(i, keyRead) {
    return this.mode === "step" || (this.mode === "key" && keyRead === 1) || this.mode === i;
  }

  // The program stands still after call count - 1, `call` with all its fields, until a button
  // lets it go on.
  pause(call) {
    this.stopCall = { i: this.list.count - 1, call };
    const root = this.view.root;
    return new Promise((resolve) => {
      root.dataset.state = "stopped";
      this.resume = () => {
        root.dataset.state = "running";
        resolve();
      };
      this.showStop(this.list.count - 1);
    });
  }

  keyReadStarts(call) {
    this.waiting = true;
    if (this.sourceView) this.sourceView.mark("waiting", call.file, call.line);
    this.now.textContent = "Waiting for a key in " + (placeOf(call) || "the program") +
      ": type one on the screen.";
  }

  // Step (one call), to the next key read, or run: the program goes on until then.
  go(mode) {
    if (!this.view.running && !this.resume) {
      this.restart({ mode });
      return;
    }
    this.mode = mode;
    const resume = this.resume;
    this.clearStop();
    if (resume) resume();
  }

  clearStop() {
    this.resume = null;
    this.stoppedAt = null;
    this.outline.hidden = true;
    if (this.sourceView) this.sourceView.mark("current", null);
  }

  // Picks call i: the program runs again with the same keys and stops right after it.
  select(i) {
    this.restart({ keys: this.typedKeys(), mode: i });
  }

  // -- what is shown --

  showStop(i) {
    this.stoppedAt = i;
    this.view.say("stopped after call #" + i);
    const call = this.stopCall?.i === i ? this.stopCall.call : this.list.call(i);
    if (!call) return;
    if (this.sourceView) this.sourceView.mark("current", call.file, call.line);
    this.now.textContent =
      "Call #" + i + (placeOf(call) ? ", from " + placeOf(call) : "") +
      (call.from && call.from.length ? " [" + call.from.join(" \u2192 ") + "]" : "") + "\n" +
      "in:  " + callPassed(call) + "\n" +
      "out: " + (call.given_back || "nothing given back") + "\n" + call.words;
    this.outlineCell(cellOfCall(call, TEXTSCREEN_PICTURE.columns));
    this.renderNow(false);
    for (const row of this.rows.elements()) row.classList.toggle("shown", row.dataset.call === String(i));
    if (this.rowOfCall[i] !== undefined) this.rows.reveal(this.rowOfCall[i]);
    this.writeLink(i);
  }

  // The written cells (or the cursor's place) outlined on the canvas.
  outlineCell(cell) {
    const canvas = this.view.canvas;
    if (!cell) {
      this.outline.hidden = true;
      return;
    }
    const w = canvas.clientWidth / TEXTSCREEN_PICTURE.columns;
    const h = canvas.clientHeight / TEXTSCREEN_PICTURE.rows;
    Object.assign(this.outline.style, {
      left: canvas.offsetLeft + cell.column * w + "px",
      top: canvas.offsetTop + cell.row * h + "px",
      width: cell.width * w + "px",
      height: cell.height * h + "px",
    });
    this.outline.classList.toggle("cursor", cell.cursor);
    this.outline.hidden = false;
  }

  // The address names the program, its keys and the call in view (web/lesson_link.js).
  writeLink(record = this.stoppedAt) {
    if (!this.program) return;
    this.writeLesson({ program: this.program, keys: this.typedKeys(), record });
  }

  // -- the source and the calls --

  async showProgram(name) {
    this.program = name;
    this.list.forgetFrom(0);
    this.forgetShown();
    this.lineCalls.textContent = "";
    const shown = await sourcesOf(name);
    if (this.program !== name) return;
    this.sourceView = new SourceView(this.source, shown, (file, line) => this.showLine(file, line));
    this.source.dispatchEvent(new Event("sourceshown", { bubbles: true }));
    if (this.stoppedAt !== null) this.showStop(this.stoppedAt);
  }

  // The calls one line of the program made, each a button that shows it.
  showLine(file, line) {
    if (this.sourceView) this.sourceView.mark("picked", file, line);
    this.lineCalls.textContent = "";
    const made = this.list.callsOfLine(file, line);
    const title = document.createElement("h3");
    title.textContent = file + ":" + line + " made " + made.length +
      (made.length === 1 ? " call" : " calls") + (made.length ? ":" : " so far");
    const list = document.createElement("div");
    list.className = "calls-of-line";
    for (const i of made.slice(0, 500)) list.append(this.callRow(i));
    this.lineCalls.append(title, list);
  }

  callRow(i) {
    const call = this.list.call(i);
    const row = document.createElement("button");
    row.type = "button";
    row.className = i === this.stoppedAt ? "call shown" : "call";
    row.dataset.call = String(i);
    row.dataset.group = String(call.group);
    row.textContent = callText(i, call);
    return row;
  }

  // The heading over the calls of group g: the start, or the key that led to them.
  heading(g) {
    const heading = document.createElement("h4");
    heading.dataset.group = String(g);
    heading.textContent = g === 0 ? "-- start --" : "-- key " + g + ": " + this.list.keyOfGroup(g) + " --";
    return heading;
  }

  keptAll() {
    const note = document.createElement("p");
    note.textContent = "The list keeps the first " + KEPT_CALLS + " calls of a run; run again to see others.";
    this.calls.after(note);
    this.keptNote = note;
  }

  // The list shown again from its start: the run has gone another way than the last.
  forgetShown() {
    if (this.keptNote) this.keptNote.remove();
    this.keptNote = null;
    this.rendered = 0;
    this.group = -1;
    this.rowOfCall = [];
    this.rows.clear();
  }

  renderSoon() {
    if (this.renderPending) return;
    this.renderPending = true;
    requestAnimationFrame(() => this.renderNow());
  }

  // The calls not yet in the list's rows added under their keys' headings, and the rows in view
  // drawn; with `toEnd`, new calls bring the list's end into view (the latest key's calls, as
  // the trace shows them).
  renderNow(toEnd = true) {
    this.renderPending = false;
    const added = this.rendered < this.list.length;
    for (let i = this.rendered; i < this.list.length; i++) {
      const group = this.list.group(i);
      if (group !== this.group) {
        this.group = group;
        this.rows.push(-1 - group);
      }
      this.rowOfCall[i] = this.rows.length;
      this.rows.push(i);
    }
    this.rendered = this.list.length;
    if (added && toEnd && this.stoppedAt === null) this.rows.revealEnd();
    else this.rows.update();
  }
}
