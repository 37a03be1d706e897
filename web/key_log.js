// A run's key log: the keyboard events passed to the program, in order (what a replay types
// again), and the KeyCodes they queued (what the stepper and a lesson's link write). It keeps the
// first KEY_LOG_KEYS keys, and at most four events a key; past that it stops, `full` says so, and
// so does the status line.

// The most keys a run's key log keeps, as the snapshot tool's page keeps: enough for a long
// lesson, and a link to it that a browser keeps whole.
export const KEY_LOG_KEYS = 1000;

export class KeyLog {
  constructor() {
    this.events = [];
    this.codes = [];
    this.full = false;
  }

  // The event passed and the KeyCode it queued (null for none); true where they were kept.
  add(event, code) {
    if (this.full) return false;
    if ((code !== null && this.codes.length >= KEY_LOG_KEYS) || this.events.length >= 4 * KEY_LOG_KEYS) {
      this.full = true;
      return false;
    }
    this.events.push(event);
    if (code !== null) this.codes.push(code);
    return true;
  }
}
