// The page's text: the status line, and the source view's lines.
import { test } from "node:test";
import assert from "node:assert/strict";
import { statusText } from "../../status_text.js";
import { escapedHtml, highlightedLines } from "../../source_lines.js";

test("the status line says where the program stands and what the run lost", () => {
  const run = { name: "keytest", beeps: 0, unheardBeeps: 0, keyLogFull: false, dropped: 0 };
  const cases = [
    [{}, "keytest: waiting for a key"],
    [{ name: null }, "waiting for a key"],
    [{ beeps: 1 }, "keytest: waiting for a key \u2014 1 beep"],
    [{ beeps: 3, unheardBeeps: 2 },
      "keytest: waiting for a key \u2014 3 beeps (2 not heard: sound starts after a click or a key)"],
    [{ beeps: 3, unheardBeeps: 2, unheard: "gesture" },
      "keytest: waiting for a key \u2014 3 beeps (2 not heard: sound starts after a click or a key)"],
    // After a click or a key, a browser whose sound does not run has no device to play it.
    [{ beeps: 1, unheardBeeps: 1, unheard: "device" },
      "keytest: waiting for a key \u2014 1 beep (1 not heard: the browser has no sound device running)"],
    [{ keyLogFull: true },
      "keytest: waiting for a key \u2014 the first 1000 keys are kept for a replay or a lesson's link"],
    [{ dropped: 1 },
      "keytest: waiting for a key \u2014 1 character of the text dropped (no key of the PC keyboard types it)"],
    [{ beeps: 2, dropped: 2 },
      "keytest: waiting for a key \u2014 2 beeps \u2014 2 characters of the text dropped (no key of the PC keyboard types it)"],
  ];
  for (const [change, line] of cases) assert.equal(statusText({ ...run, ...change }, "waiting for a key"), line);
});

test("highlighted HTML is cut into lines that each close and reopen their spans", () => {
  const c = '<span class="hljs-comment">';
  const cases = [
    ["int x;", ["int x;"]],
    ["a\nb\n", ["a", "b", ""]],
    [c + "/* one\ntwo */</span> x", [c + "/* one</span>", c + "two */</span> x"]],
    ['<span class="a">' + c + "x\ny</span>z</span>",
      ['<span class="a">' + c + "x</span></span>", '<span class="a">' + c + "y</span>z</span>"]],
  ];
  for (const [html, lines] of cases) assert.deepEqual(highlightedLines(html), lines, html);
});

test("a file's name is safe as HTML text and as an attribute", () => {
  assert.equal(escapedHtml('a<b>&"c".cpp'), "a&lt;b&gt;&amp;&quot;c&quot;.cpp");
  assert.equal(escapedHtml("keytest.cpp"), "keytest.cpp");
});
