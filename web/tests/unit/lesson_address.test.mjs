// A lesson's address: read from a fragment, written back, malformed escapes refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { lessonFragment, readLesson } from "../../lesson_address.js";

const lesson = (program, keys, record) => ({ program, keys, record, malformed: false });
const malformed = { program: "", keys: null, record: null, malformed: true };

test("a fragment is read as its program, keys and call", () => {
  const cases = [
    ["", lesson("", null, null)],
    ["#keytest", lesson("keytest", null, null)],
    ["#keytest/keys=a<F1>/record=120", lesson("keytest", "a<F1>", 120)],
    ["#rowcol/keys=%3CEsc%3E", lesson("rowcol", "<Esc>", null)],
    ["#tris/keys=1%202%2F3", lesson("tris", "1 2/3", null)],
    ["#tris/record=12a", lesson("tris", null, null)], // a call is a number
    ["#tris/record=-1", lesson("tris", null, null)],
    ["#tris/nothing/keys=b", lesson("tris", "b", null)], // a part without = says nothing
    ["#tris/other=x/keys=b", lesson("tris", "b", null)],
    ["#tris/keys=5%", malformed],
    ["#tris/keys=%E0%A4%A", malformed],
    ["#%E0/keys=a", malformed],
  ];
  for (const [hash, want] of cases) assert.deepEqual(readLesson(hash), want, hash);
});

test("a lesson written as a fragment reads back the same, its keys readable", () => {
  const cases = [
    [lesson("keytest", null, null), "#keytest"],
    [lesson("keytest", "", 0), "#keytest/record=0"],
    [lesson("keytest", "a<F1>", 120), "#keytest/keys=a<F1>/record=120"],
    [lesson("tris", "1 2/3#?%", null), "#tris/keys=1%202%2F3%23%3F%25"],
    [lesson("tris", "\u00e9<Enter>", 7), "#tris/keys=\u00e9<Enter>/record=7"],
  ];
  for (const [written, hash] of cases) {
    assert.equal(lessonFragment(written), hash, JSON.stringify(written));
    const back = readLesson(hash);
    assert.deepEqual(back, { ...written, keys: written.keys || null }, hash);
  }
});
