// The editor's compiler's figures, printed (not a test): what a first visit downloads for it
// (the compiler's files, the library, the scripts), as the server sends them with brotli and
// uncompressed; and in headless Chromium and Firefox, and in WebKit (whose compile rewrites the
// module with Asyncify), the time from Run (the compile asked for) to the program's first frame,
// the compiler already loaded, with the compile's own share, and the first compile's, which loads
// the compiler from the local server; and the memory the browser takes meanwhile, read from
// outside in /proc: the peak resident size of its biggest process (the tab's, which runs the
// page's compile worker: Chromium's renderer, Firefox's content process) and the peak of all its
// processes' private memory, beside the aim for a phone (under 1 GB). The program: the starter of
// ./run new.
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
  `(${mb(sum(raw)).trim()} uncompressed, ${files.length} files; the aim: at most 25 MB with brotli)`);
for (const f of files.filter((f) => raw(f) > 1024 * 1024)) console.log(`  ${f.padEnd(32)} ${mb(br(f))} brotli  ${mb(raw(f))}`);
const rewriter = all.filter((f) => f.startsWith("editor/binaryen/"));
console.log(`  and where the browser has no Promise Integration, Binaryen: ${mb(rewriter.reduce((n, f) => n + br(f), 0)).trim()} with brotli`);

const dir = mkdtempSync(join(tmpdir(), "editor-bench-"));
execFileSync(join(import.meta.dirname ?? resolve("bench"), "..", "run"), ["new", "hello", join(dir, "hello")], { stdio: "pipe" });
const source = readFileSync(join(dir, "hello", "hello.cpp"), "utf8");
rmSync(dir, { recursive: true, force: true });

// The memory in bytes of this process's descendants (the browser's processes), by pid: {rss, anon},
// the resident size and its private part (what it holds of its own, no shared library counted).
// Read from /proc/PID/status, which the kernel answers from its counters: smaps would walk every
// mapping of a process that reserved gigabytes for WebAssembly, and starve the bench's server.
function descendantsMemory() {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {} // gone meanwhile
  }
  const mine = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) if (mine.has(parent) && !mine.has(pid)) mine.add(pid), (grew = true);
  }
  mine.delete(process.pid);
  const sizes = new Map();
  for (const pid of mine) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      const kb = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? 0) * 1024;
      sizes.set(pid, { rss: kb("VmRSS"), anon: kb("RssAnon") });
    } catch {}
  }
  return sizes;
}

// Runs `work` while the browser's memory is sampled every 50 ms: {result, biggest, all}, the peaks
// in bytes of its biggest process's resident size and of all its processes' private memory summed.
async function withMemory(work) {
  let biggest = 0;
  let all = 0;
  const sample = () => {
    const sizes = [...descendantsMemory().values()];
    biggest = Math.max(biggest, ...sizes.map((m) => m.rss));
    all = Math.max(all, sizes.reduce((sum, m) => sum + m.anon, 0));
  };
  sample();
  const timer = setInterval(sample, 50);
  try {
    const result = await work();
    sample();
    return { result, biggest, all };
  } finally {
    clearInterval(timer);
  }
}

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

const memories = [];
console.log("\nFrom Run to the starter's first frame, the compiler loaded (median of " + runs + "), and the first Run's:");
for (const name of ["chromium", "firefox", "webkit"]) {
  const browser = await openBrowser(site, name);
  try {
    const page = await browser.newPage();
    await page.goto(browser.address + "#rowcol");
    await page.waitForFunction(() => document.querySelector(".textscreen")?.dataset.state === "waiting");
    const { result: first, ...memory } = await withMemory(() => runOnce(page));
    const { result: warm, ...after } = await withMemory(async () => {
      const times = [];
      for (let i = 0; i < runs; i++) times.push(await runOnce(page));
      return times;
    });
    const ms = (n) => (n / 1000).toFixed(2) + " s";
    console.log(`  ${name.padEnd(9)} ${ms(median(warm.map((r) => r.frame)))} (its compile ${ms(median(warm.map((r) => r.compile)))}); ` +
      `the first, loading the compiler: ${ms(first.frame)}`);
    memories.push(`  ${name.padEnd(9)} the tab's process ${mb(memory.biggest)}, all the browser's processes ${mb(memory.all)}; ` +
      `over the ${runs} after: ${mb(after.biggest).trim()}, ${mb(after.all).trim()}`);
  } finally {
    await browser.close();
  }
}
console.log("\nThe browser's memory during the first Run at its peak: the tab's process resident, all the browser's\n" +
  "processes' private memory (the aim for a phone: under 1 GB):");
for (const line of memories) console.log(line);
