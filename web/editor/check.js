// A teacher's assignment checked in the editor's page: its cases (cases.txt, `NAME: KEYS` a
// line) and their screen files (screens/CASE.screen), from a folder of the same site or from
// files the student picks, each case run by the program's check module (compile.mjs's main
// "check") in a worker, as textscreen-grade runs it natively and in the same words.
//
//   parseCases(text) -> [{name, keys, screenOnly}]; throws Error("line N: ...") as the grader
//     refuses a cases.txt
//   assignmentPathFault(path) -> why a link's path is refused, or null
//   fetchAssignment(path, base) / assignmentOfFiles(files) -> {where, cases, screens: Map}
//   checkAssignment(module, assignment, {timeLimitMs, onCase}) -> [{name, verdict, message,
//     cells}]: verdict "pass", "FAIL", "TIMEOUT" or "ERROR"; cells: the differing cells the
//     message names, [{row, column}]

// As the grader's default --time-limit: 5 seconds a case.
export const TIME_LIMIT_MS = 5000;

const CASE_NAME = /^[A-Za-z0-9][A-Za-z0-9_.-]*$/;

// cases.txt as the grader reads it (tools/grade/assignment.cpp): '#' begins a comment, a
// " [screen]" at a line's end marks a case whose file holds no status line. Its keys are read by
// the check itself, which says a bad one as the snapshot tool does.
export function parseCases(text) {
  const cases = [];
  const names = new Set();
  text.split("\n").forEach((raw, i) => {
    const at = "line " + (i + 1) + ": ";
    const line = raw.split("#")[0].trim();
    if (!line) return;
    const colon = line.indexOf(":");
    if (colon < 0) throw new Error(at + "not 'CASE: KEYS'");
    const name = line.slice(0, colon).trim();
    let keys = line.slice(colon + 1).trim();
    const screenOnly = keys.endsWith("[screen]");
    if (screenOnly) keys = keys.slice(0, -"[screen]".length).trim();
    if (!CASE_NAME.test(name)) {
      throw new Error(at + "'" + name + "' cannot name a case (letters, digits, '_', '-' and '.', a letter or digit first)");
    }
    if (names.has(name)) throw new Error(at + "the case '" + name + "' comes twice");
    names.add(name);
    cases.push({ name, keys, screenOnly });
  });
  if (!cases.length) throw new Error("no cases");
  return cases;
}

// A link's assignment is a folder of this site, named from the page: never another site's (a
// scheme, "//"), never above the site's folders ("..").
export function assignmentPathFault(path) {
  if (!path) return "the link names no assignment folder";
  if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(path) || path.startsWith("/") || path.startsWith("\\")) {
    return "'" + path + "' is not a folder of this site (a path from the page, as exercises/exercise4)";
  }
  if (path.split(/[/\\]/).includes("..")) return "'" + path + "' leaves the site's folders ('..')";
  return null;
}

async function fetchedText(address) {
  const response = await fetch(address);
  if (!response.ok) throw new Error("cannot load " + address.pathname + ": " + response.status + " " + response.statusText);
  return response.text();
}

// The assignment at `path` (relative to `base`, the page's address): its cases.txt, then every
// case's screen file.
export async function fetchAssignment(path, base) {
  const fault = assignmentPathFault(path);
  if (fault) throw new Error(fault);
  const folder = new URL(path.replace(/\/*$/, "/"), base);
  if (folder.origin !== new URL(base).origin) throw new Error("'" + path + "' is not a folder of this site");
  const cases = parseCasesOf(await fetchedText(new URL("cases.txt", folder)), path + "/cases.txt");
  const screens = new Map();
  await Promise.all(cases.map(async (c) => {
    screens.set(c.name, await fetchedText(new URL("screens/" + c.name + ".screen", folder)));
  }));
  return { where: path.replace(/\/*$/, ""), cases, screens };
}

function parseCasesOf(text, where) {
  try {
    return parseCases(text);
  } catch (error) {
    throw new Error(where + ": " + error.message);
  }
}

// The assignment of files the student picked (a folder, or cases.txt and the .screen files): the
// screen files by their names; a case without its file is said.
export async function assignmentOfFiles(files) {
  const list = [...files];
  const casesFile = list.find((f) => f.name === "cases.txt");
  if (!casesFile) throw new Error("no cases.txt among the files chosen");
  const cases = parseCasesOf(await casesFile.text(), "cases.txt");
  const screens = new Map();
  for (const file of list) {
    if (file.name.endsWith(".screen")) screens.set(file.name.slice(0, -".screen".length), await file.text());
  }
  const missing = cases.filter((c) => !screens.has(c.name)).map((c) => c.name + ".screen");
  if (missing.length) throw new Error("no screen file for " + missing.join(", ") + " among the files chosen");
  const folder = (casesFile.webkitRelativePath || "").split("/").slice(0, -1).join("/");
  return { where: folder || ".", cases, screens };
}

// The cells a check's message names as differing: its "  (ROW, COLUMN): expected ..." lines.
export function differingCells(message) {
  const cells = [];
  for (const line of message.split("\n")) {
    const at = /^ {2}\((\d+), (\d+)\): expected /.exec(line);
    if (at) cells.push({ row: Number(at[1]), column: Number(at[2]) });
  }
  return cells;
}

// The grader's words for a run that did not end: its seconds as it writes them ("5 s", "2.5 s").
function hangMessage(timeLimitMs) {
  return "did not end within " + timeLimitMs / 1000 + " s";
}

// Each case in turn, in a worker that a case past `timeLimitMs` ends (the next gets a new one).
export async function checkAssignment(module, assignment, { timeLimitMs = TIME_LIMIT_MS, onCase } = {}) {
  const workerAddress = new URL("./check_worker.js", import.meta.url);
  let worker = null;
  const results = [];
  try {
    for (const c of assignment.cases) {
      worker ??= new Worker(workerAddress, { type: "module" });
      const screenName = assignment.where + "/screens/" + c.name + ".screen";
      const answer = await new Promise((resolve) => {
        const timer = setTimeout(() => resolve({ timedOut: true }), timeLimitMs);
        worker.onmessage = ({ data }) => {
          clearTimeout(timer);
          resolve(data);
        };
        worker.onerror = (event) => {
          event.preventDefault?.();
          clearTimeout(timer);
          resolve({ error: event.message || "the check's worker failed" });
        };
        worker.postMessage({ module, keys: c.keys, screen: assignment.screens.get(c.name), screenName });
      });
      let result;
      if (answer.timedOut) {
        worker.terminate();
        worker = null;
        result = { verdict: "TIMEOUT", message: hangMessage(timeLimitMs) };
      } else if (answer.error) {
        // A trap of the program's (a bad memory access, an abort): the instance ended.
        result = { verdict: "CRASH", message: "crashed (" + answer.error + ")" };
      } else {
        result = answer.result;
      }
      const checked = { name: c.name, ...result, cells: differingCells(result.message) };
      results.push(checked);
      onCase?.(checked);
    }
  } finally {
    worker?.terminate();
  }
  return results;
}
