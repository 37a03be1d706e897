// The stepper's calls across runs: kept while runs agree, forgotten from where one goes another way.
import { test } from "node:test";
import assert from "node:assert/strict";
import { CallList } from "../../call_list.js";

// A call of group `group` (the key reads before it), from line `line`, the key it read if any.
const call = (n, group, line, key) => JSON.stringify({ n, group, file: "a.cpp", line, key });

// Runs one after the other, each its calls; what the list then holds and what the last run's
// calls said.
function replay(runs, kept) {
  const list = new CallList(kept);
  let said = [];
  for (const calls of runs) {
    list.startRun();
    said = calls.map((json) => {
      const { i, diverged, added, keptAll } = list.add(json);
      return [i, diverged, added, keptAll];
    });
  }
  return { kept: list.records.map((_, i) => list.call(i).n), said };
}

test("a run again keeps the calls it shares with the last, and forgets the rest where it differs", () => {
  const [a, b, c, d, x] = [call(0, 0, 1), call(1, 0, 2), call(2, 1, 3), call(3, 1, 4), call(9, 1, 5)];
  const cases = [
    { name: "one run", runs: [[a, b, c]], kept: [0, 1, 2],
      said: [[0, false, true, false], [1, false, true, false], [2, false, true, false]] },
    { name: "the same run again", runs: [[a, b, c], [a, b, c]], kept: [0, 1, 2],
      said: [[0, false, false, false], [1, false, false, false], [2, false, false, false]] },
    { name: "a shorter run keeps the longer's calls", runs: [[a, b, c, d], [a, b]], kept: [0, 1, 2, 3],
      said: [[0, false, false, false], [1, false, false, false]] },
    { name: "a run that goes on further", runs: [[a, b], [a, b, c]], kept: [0, 1, 2],
      said: [[0, false, false, false], [1, false, false, false], [2, false, true, false]] },
    { name: "a run that goes another way", runs: [[a, b, c, d], [a, x]], kept: [0, 9],
      said: [[0, false, false, false], [1, true, true, false]] },
    { name: "past the bound", runs: [[a, b, c, d]], bound: 2, kept: [0, 1],
      said: [[0, false, true, false], [1, false, true, false], [2, false, true, true], [3, false, true, false]] },
  ];
  for (const c of cases) {
    assert.deepEqual(replay(c.runs, c.bound), { kept: c.kept, said: c.said }, c.name);
  }
});

test("the calls of a line, and the key that opened a group", () => {
  const list = new CallList();
  const calls = [call(0, 0, 7), call(1, 0, 8, "'a' 1E61h"), call(2, 1, 7), call(3, 1, 8, "'b' 3062h"), call(4, 2, 7)];
  for (const json of calls) list.add(json);
  assert.deepEqual(list.callsOfLine("a.cpp", 7), [0, 2, 4]);
  assert.deepEqual(list.callsOfLine("b.cpp", 7), []);
  // Rows of {group, the key read that opened it}.
  const cases = [[0, ""], [1, "'a' 1E61h"], [2, "'b' 3062h"], [3, ""], [9, ""]];
  for (const [group, key] of cases) assert.equal(list.keyOfGroup(group), key, "group " + group);
  list.forgetFrom(2);
  assert.equal(list.length, 2);
  assert.equal(list.keyOfGroup(2), "");
  assert.equal(list.call(2), null);
});

test("a call's group, read from its JSON's start or from the whole", () => {
  const list = new CallList();
  const cases = [
    { json: '{"group":0,"text":"INT 10h"}', group: 0 },
    { json: '{"group":12,"text":"INT 16h"}', group: 12 },
    { json: '{"group":345}', group: 345 },
    { json: '{"text":"INT 21h","group":7}', group: 7 },
  ];
  for (const c of cases) list.add(c.json);
  cases.forEach((c, i) => assert.equal(list.group(i), c.group, c.json));
  // A call read already answers from what was read.
  assert.equal(list.call(1).text, "INT 16h");
  assert.equal(list.group(1), 12);
});
