// The compiler's diagnostics placed in the editor's text, and one of the eleven as one file.
import { test } from "node:test";
import assert from "node:assert/strict";
import { placeDiagnostics } from "../../editor/diagnostics.js";
import { oneSource } from "../../editor/example_copy.js";

test("a diagnostic's line and byte column become the editor's range of the word there", () => {
  const text = "int main() {\n  retrun 0;\n}\n// è é x\n\tfoo\n";
  const at = (line, column, file = "hello.cpp") => ({ file, line, column, severity: "error", message: "m" });
  // Rows of {the diagnostic, the text of its range, or null where it has none}.
  const cases = [
    { what: "a word", d: at(2, 3), range: "retrun" },
    { what: "a mark, one character", d: at(1, 10), range: ")" },
    { what: "the first column", d: at(1, 1), range: "int" },
    { what: "past the line's end: at its end", d: at(3, 9), range: "" },
    { what: "after two-byte characters (bytes counted)", d: at(4, 7), range: "é" },
    { what: "after two two-byte characters", d: at(4, 10), range: "x" },
    { what: "a tab is one byte", d: at(5, 2), range: "foo" },
    { what: "another file", d: at(1, 1, "textscreen/keys.hpp"), range: null },
    { what: "past the last line", d: at(40, 1), range: null },
    { what: "line 0", d: at(0, 1), range: null },
  ];
  const placed = placeDiagnostics(text, "hello.cpp", cases.map((c) => c.d));
  cases.forEach((c, i) => {
    const p = placed[i];
    assert.equal(p.from === null ? null : text.slice(p.from, p.to), c.range, c.what);
  });
});

test("an example's sources become one file: its own headers in place, once", () => {
  const sources = [
    { file: "game.cpp", text: '#include "game.hpp"\n#include "grid.hpp"\n#include "textscreen/keys.hpp"\nvoid game::run() {}\n' },
    { file: "game.hpp", text: "#pragma once\nnamespace game { void run(); }\n" },
    { file: "grid.cpp", text: '#include "grid.hpp"\nvoid grid() {}\n' },
    { file: "grid.hpp", text: "#pragma once\nvoid grid();\n" },
  ];
  const one = oneSource(sources);
  assert.equal(one.match(/namespace game/g).length, 1);
  assert.equal(one.match(/^void grid\(\);$/gm).length, 1, "grid.hpp once, though two files include it");
  assert.match(one, /#include "textscreen\/keys.hpp"/, "the library's header stays an #include");
  assert.doesNotMatch(one, /#pragma once|#include "(game|grid)\.hpp"/);
  assert.ok(one.indexOf("void grid();") < one.indexOf("void grid() {}"), "a header before what uses it");
});
