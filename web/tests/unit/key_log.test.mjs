// A run's key log: what it keeps, and where it stops.
import { test } from "node:test";
import assert from "node:assert/strict";
import { KEY_LOG_KEYS, KeyLog } from "../../key_log.js";

const event = (n) => ({ code: "KeyA", down: n % 2 === 0 });

test("the key log keeps events and their codes in order, and stops at its bound", () => {
  // Rows of {events passed, each queuing a key or not, what the log then holds}.
  const cases = [
    { name: "none", events: 0, keyed: true, codes: 0, kept: 0, full: false },
    { name: "a few keys", events: 6, keyed: true, codes: 6, kept: 6, full: false },
    { name: "events with no key", events: 10, keyed: false, codes: 0, kept: 10, full: false },
    { name: "the last key kept", events: KEY_LOG_KEYS, keyed: true, codes: KEY_LOG_KEYS, kept: KEY_LOG_KEYS, full: false },
    { name: "one key too many", events: KEY_LOG_KEYS + 1, keyed: true, codes: KEY_LOG_KEYS, kept: KEY_LOG_KEYS, full: true },
    { name: "four events a key at most", events: 4 * KEY_LOG_KEYS + 1, keyed: false, codes: 0, kept: 4 * KEY_LOG_KEYS, full: true },
  ];
  for (const c of cases) {
    const log = new KeyLog();
    let accepted = 0;
    for (let n = 0; n < c.events; n++) if (log.add(event(n), c.keyed ? 0x1e61 : null)) accepted++;
    assert.deepEqual(
      { codes: log.codes.length, kept: log.events.length, full: log.full, accepted },
      { codes: c.codes, kept: c.kept, full: c.full, accepted: c.kept },
      c.name);
  }
});

test("a full key log takes nothing more, not even events with no key", () => {
  const log = new KeyLog();
  for (let n = 0; n <= KEY_LOG_KEYS; n++) log.add(event(n), 0x1e61);
  assert.equal(log.full, true);
  assert.equal(log.add(event(0), null), false);
  assert.equal(log.events.length, KEY_LOG_KEYS);
});
