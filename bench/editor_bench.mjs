// The editor's compiler's figures, printed (not a test): what a first visit downloads for it
// (the compiler's files, the library, the scripts), as the server sends them with brotli and
// uncompressed; and in headless Chromium and Firefox, and in WebKit (whose compile rewrites the
// module with Asyncify), the time from Run (the compile asked for) to the program's first frame,
// the compiler already loaded, with the compile's own share, and the first compile's, which loads
// the compiler from the local server. The program: the starter of ./run new.
//   node bench/editor_bench.mjs BUILD-WEB/site [RUNS]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative, resolve } from "node:path";
import { openBrowser } from "../web/tests/browser.mjs";
import { wireBytes } from "../web/tests/wire_bytes.mjs";

const site = resolve(process.argv[2] || "build-web/site");
const runs = Number(process.argv[3] || 7);
const { raw, br } = wireBytes(site);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mb = (n) => (n / 1024 / 1024).toFixed(1).padStart(5) + " MB";

// Every file of the site's editor/ the page loads: all of it but the compressed copies.
function filesOf(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? filesOf(path) : [path];
  });
}
// Binaryen (editor/binaryen/) comes only to a browser without Promise Integration: said apart.
const all = filesOf(join(site, "editor")).filter((f) => !/\.(br|gz)$/.test(f)).map((f) => relative(site, f));
const files = all.filter((f) => !f.startsWith("editor/binaryen/"));
const sum = (size) => files.reduce((n, f) => n + size(f), 0);
console.log(`The editor's compiler, a first visit's download: ${mb(sum(br)).trim()} with brotli ` +
  `(${mb(sum(raw)).trim()} uncompressed, ${files.length} files)`);
for (const f of files.filter((f) => raw(f) > 1024 * 1024)) console.log(`  ${f.padEnd(32)} ${mb(br(f))} brotli  ${mb(raw(f))}`);
const rewriter = all.filter((f) => f.startsWith("editor/binaryen/"));
console.log(`  and where the browser has no Promise Integration, Binaryen: ${mb(rewriter.reduce((n, f) => n + br(f), 0)).trim()} with brotli`);

const dir = mkdtempSync(join(tmpdir(), "editor-bench-"));
execFileSync(join(import.meta.dirname ?? resolve("bench"), "..", "run"), ["new", "hello", join(dir, "hello")], { stdio: "pipe" });
const source = readFileSync(join(dir, "hello", "hello.cpp"), "utf8");
rmSync(dir, { recursive: true, force: true });

// One Run on the page: {compile, frame} in ms from the call, the compile's end and the first
// frame.
async function runOnce(page) {
  return page.evaluate(async (source) => {
    const { compileProgram } = await import("./editor/compiler.js");
    const { compiledFactory } = await import("./editor/run_compiled.js");
    const screen = document.querySelector(".textscreen").textscreen;
    const started = performance.now();
    const result = await compileProgram({ name: "hello", source });
    const compiled = performance.now();
    screen.run("hello", compiledFactory(result.wasm));
    await new Promise((resolve) => {
      const poll = () => (screen.firstShownAt !== null ? resolve() : setTimeout(poll, 1));
      poll();
    });
    return { compile: compiled - started, frame: screen.firstShownAt - started };
  }, source);
}

console.log("\nFrom Run to the starter's first frame, the compiler loaded (median of " + runs + "), and the first Run's:");
for (const name of ["chromium", "firefox", "webkit"]) {
  const browser = await openBrowser(site, name);
  try {
    const page = await browser.newPage();
    await page.goto(browser.address + "#rowcol");
    await page.waitForFunction(() => document.querySelector(".textscreen")?.dataset.state === "waiting");
    const first = await runOnce(page);
    const warm = [];
    for (let i = 0; i < runs; i++) warm.push(await runOnce(page));
    const ms = (n) => (n / 1000).toFixed(2) + " s";
    console.log(`  ${name.padEnd(9)} ${ms(median(warm.map((r) => r.frame)))} (its compile ${ms(median(warm.map((r) => r.compile)))}); ` +
      `the first, loading the compiler: ${ms(first.frame)}`);
  } finally {
    await browser.close();
  }
}
