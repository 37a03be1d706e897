// The stepper's calls: those of the run that went furthest, each as the traced module told it
// (its JSON) and read. A run again with the same keys makes the same calls, which are kept; a
// call that differs (a key the last run had not) forgets those from it on.

// The calls a run keeps for the list and the source (some 20 keys of the busiest program): the
// page stays light however long the session; the program goes on, stepping too.
export const KEPT_CALLS = 50000;

export class CallList {
  constructor(kept = KEPT_CALLS) {
    this.kept = kept;
    this.records = []; // {json, call}
    this.count = 0; // the calls the current run has made
  }

  // A run begins: its calls are counted from the first.
  startRun() {
    this.count = 0;
  }

  // The current run's next call, `json`: {i, its number; call, read; diverged, where it forgot
  // the calls from i on; added, where it is new to the list (or past the list's bound); keptAll,
  // where it is the first call past that bound}.
  add(json) {
    const i = this.count++;
    const diverged = i < this.records.length && this.records[i].json !== json;
    if (diverged) this.records.length = i;
    if (i < this.records.length) return { i, call: this.records[i].call, diverged, added: false, keptAll: false };
    const call = JSON.parse(json);
    if (i < this.kept) this.records.push({ json, call });
    return { i, call, diverged, added: true, keptAll: i === this.kept };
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
    return this.records[i]?.call ?? null;
  }

  forgetFrom(i) {
    this.records.length = Math.min(i, this.records.length);
  }

  // The numbers of the calls line `line` of `file` made.
  callsOfLine(file, line) {
    const made = [];
    this.records.forEach((r, i) => {
      if (r.call.file === file && r.call.line === line) made.push(i);
    });
    return made;
  }

  // The key the read that opened group g gave back ("'a' 1E61h"), "" where none is kept.
  keyOfGroup(g) {
    for (let i = this.records.length - 1; i >= 0; i--) {
      const c = this.records[i].call;
      if (c.group === g - 1 && c.key !== undefined) return c.key;
      if (c.group < g - 1) break;
    }
    return "";
  }
}
