// The stepper's reading of a traced call: the cells it outlines, its registers, its line.
import { test } from "node:test";
import assert from "node:assert/strict";
import { callPassed, callText, cellOfCall, placeOf } from "../../calls.js";

test("a write's outline covers the cells it wrote, and the rows a longer write runs on to", () => {
  // Rows of {the call's mark, the outline in cells}, on a screen of 80 columns.
  const cases = [
    [{ row: 23, column: 20, count: 1, cursor: false }, { row: 23, column: 20, width: 1, height: 1 }],
    [{ row: 10, column: 20, count: 1, cursor: true }, { row: 10, column: 20, width: 1, height: 1 }],
    [{ row: 5, column: 70, count: 10, cursor: false }, { row: 5, column: 70, width: 10, height: 1 }],
    [{ row: 5, column: 70, count: 11, cursor: false }, { row: 5, column: 0, width: 80, height: 2 }],
    [{ row: 0, column: 0, count: 2000, cursor: false }, { row: 0, column: 0, width: 80, height: 25 }],
    [{ row: 24, column: 0, count: 80, cursor: false }, { row: 24, column: 0, width: 80, height: 1 }],
  ];
  for (const [mark, outline] of cases) {
    assert.deepEqual(cellOfCall({ mark }, 80), { ...outline, cursor: mark.cursor }, JSON.stringify(mark));
  }
  assert.equal(cellOfCall({}, 80), null);
});

test("a call's registers, place and line in the list", () => {
  const call = { instruction: "INT 10h", function: "AH=09h", passed: "AL=61h BL=1Fh", file: "keytest.cpp", line: 12 };
  assert.equal(callPassed(call), "INT 10h AH=09h AL=61h BL=1Fh");
  assert.equal(callPassed({ instruction: "INT 16h", function: "AH=00h", passed: "" }), "INT 16h AH=00h");
  assert.equal(placeOf(call), "keytest.cpp:12");
  assert.equal(placeOf({}), "");
  // Rows of {the trace's line, the list's}: the blanks that pad the registers cut to two.
  const cases = [
    ["INT 10h AH=09h      write a character", "#3  INT 10h AH=09h  write a character"],
    ["INT 16h AH=00h  read a key", "#3  INT 16h AH=00h  read a key"],
    ["INT 21h", "#3  INT 21h"],
  ];
  for (const [text, shown] of cases) assert.equal(callText(3, { text }), shown, text);
});
