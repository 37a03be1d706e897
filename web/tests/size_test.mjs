// What each program costs over the wire: its default module with the page's files stays within
// the page's limit (gzip, as the server sends it), and the files the site serves minified are.
//   node web/tests/size_test.mjs --site BUILD-WEB/site
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { modulesOf, onDemandOf, pageLimit, wireBytes } from "./wire_bytes.mjs";

const { values: options } = parseArgs({ options: { site: { type: "string" } } });
const bytes = wireBytes(options.site);

test("every program's default module with the page is within the limit, gzip", () => {
  const programs = bytes.programs();
  assert.equal(programs.length, 11);
  const over = programs
    .map((name) => ({ name, bytes: bytes.withPage(name) }))
    .filter((p) => p.bytes > pageLimit);
  assert.deepEqual(over, [], `the limit is ${pageLimit} bytes`);
});

test("the page's scripts are served minified: no comment of the source's left", () => {
  for (const file of [...modulesOf(options.site, "page.js"), ...onDemandOf(options.site, "page.js"), "highlighter.js"]) {
    const text = readFileSync(join(options.site, file), "utf8");
    assert.doesNotMatch(text, /^\s*\/\/ /m, file);
  }
});
