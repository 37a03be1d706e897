// The editor page's check of a program's name against the native one's table
// (tests/program_names.txt, which ./run new and textscreen_add_program are tried on), and the
// starter's text it fills in against what ./run new writes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { programNameFault } from "../../editor/program_name.js";
import { starterSource } from "../../editor/starter.js";

const root = new URL("../../../", import.meta.url).pathname;

test("the page's name rule says what the native check says, on the native check's table", () => {
  const rows = readFileSync(join(root, "tests/program_names.txt"), "utf8")
    .split("\n").filter((line) => line && !line.startsWith("#"));
  assert.ok(rows.length > 10);
  for (const row of rows) {
    const [name, expected] = row.split("|");
    const fault = programNameFault(name);
    // The compiler's refusals are the compiler's: the page's rule takes those names.
    if (expected === "" || expected.startsWith("is a name the compiler")) {
      assert.equal(fault, "", name);
    } else {
      assert.ok(fault.startsWith(`'${name}' ${expected}`), `${name.slice(0, 20)}: "${fault}", not "${expected}"`);
    }
  }
});

test("the starter's text is what ./run new NAME writes", () => {
  const template = readFileSync(join(root, "cmake/starter/program.cpp.in"), "utf8");
  const work = mkdtempSync(join(tmpdir(), "starter-"));
  try {
    // A short name, one whose full title is wider than 80 columns, and the longest.
    for (const name of ["hello", "n".repeat(50), "m".repeat(64)]) {
      execFileSync(join(root, "scripts/new-program"), [work, name, join(work, name)], { stdio: "pipe" });
      assert.equal(starterSource(template, name), readFileSync(join(work, name, name + ".cpp"), "utf8"), name.slice(0, 10));
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
