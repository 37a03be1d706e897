// Each of the eleven as the editor page copies it (web/editor/example_copy.js: its files in one,
// from the sources the site holds) compiles: the C++ compiler given checks it against the
// library's headers, as a program the editor holds is.
//   node web/tests/example_copies_test.mjs --site BUILD-WEB/site --compiler CXX --include DIR
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import vm from "node:vm";
import { oneSource } from "../editor/example_copy.js";

const { values: options } = parseArgs({
  options: { site: { type: "string" }, compiler: { type: "string" }, include: { type: "string" } },
});
const programs = JSON.parse(/\[.*\]/.exec(readFileSync(join(options.site, "programs.js"), "utf8"))[0]);

test("each of the eleven's copies compiles as one file", () => {
  assert.equal(programs.length, 11);
  const failed = [];
  for (const name of programs) {
    // NAME.source.js, the classic script the page loads: it sets window.textscreenSources[NAME].
    const context = { window: {} };
    vm.runInNewContext(readFileSync(join(options.site, name + ".source.js"), "utf8"), context);
    const copy = oneSource(context.window.textscreenSources[name]);
    const run = spawnSync(options.compiler, ["-std=c++20", "-fsyntax-only", "-I", options.include, "-x", "c++", "-"], { input: copy });
    if (run.status !== 0) failed.push(name + ": " + run.stderr.toString().split("\n").find((l) => l.includes("error")));
  }
  assert.deepEqual(failed, []);
});
