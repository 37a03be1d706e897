// The stepper's calls: those of the run that went furthest, each as the traced module told it
// (its JSON), read only once asked for (a row in view, the call stopped at, a line's calls): a
// lesson's link hands over 50,000 calls at once, of which the list shows a screenful. A run again
// with the same keys makes the same calls, which are kept; a call that differs (a key the last
// run had not) forgets those from it on.

// The calls a run keeps for the list and the source (some 20 keys of the busiest program): the
// page stays light however long the session; the program goes on, stepping too.
export const KEPT_CALLS = 50000;

// How a call's JSON begins: its group follows.
const GROUP_AT = '{"group":';

export class CallList {
  constructor(kept = KEPT_CALLS) {
    this.kept = kept;
    this.records = []; // {json, call: read, or null until asked for}
    this.count = 0; // the calls the current run has made
  }

  // A run begins: its calls are counted from the first.
  startRun() {
    this.count = 0;
  }

  // The current run's next call, `json`: {i, its number; diverged, where it forgot the calls
  // from i on; added, where it is new to the list (or past the list's bound); keptAll, where it
  // is the first call past that bound}.
  add(json) {
    const i = this.count++;
    const diverged = i < this.records.length && this.records[i].json !== json;
    if (diverged) this.records.length = i;
    if (i < this.records.length) return { i, diverged, added: false, keptAll: false };
    if (i < this.kept) this.records.push({ json, call: null });
    return { i, diverged, added: true, keptAll: i === this.kept };
  }

  // `n` calls of the current run past the list's bound, counted only; true where the first call
  // past it is among them.
  pass(n) {
    const from = this.count;
    this.count += n;
    return n > 0 && from <= this.kept && this.count > this.kept;
  }

  get length() {
    return this.records.length;
  }

  call(i) {
    const r = this.records[i];
    if (!r) return null;
    r.call ??= JSON.parse(r.json);
    return r.call;
  }

  // The group of call i, read from its JSON's start where it begins so ({"group":12,...}, as
  // trace::json writes it) without the rest.
  group(i) {
    const r = this.records[i];
    if (!r.call && r.json.startsWith(GROUP_AT)) return parseInt(r.json.slice(GROUP_AT.length), 10);
    return this.call(i).group;
  }

  forgetFrom(i) {
    this.records.length = Math.min(i, this.records.length);
  }

  // The numbers of the calls line `line` of `file` made.
  callsOfLine(file, line) {
    const made = [];
    for (let i = 0; i < this.records.length; i++) {
      const call = this.call(i);
      if (call.file === file && call.line === line) made.push(i);
    }
    return made;
  }

  // The key the read that opened group g gave back ("'a' 1E61h"), "" where none is kept.
  keyOfGroup(g) {
    for (let i = this.records.length - 1; i >= 0; i--) {
      const c = this.call(i);
      if (c.group === g - 1 && c.key !== undefined) return c.key;
      if (c.group < g - 1) break;
    }
    return "";
  }
}
