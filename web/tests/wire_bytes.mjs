// The bytes the server sends for the site's files to a browser that takes gzip (or brotli): the
// copy the build wrote beside a file (web/precompress.mjs), or the file itself where compression
// gains nothing. Read by the size test and the page's benchmark.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

// The modules a page loads with `entry`: it and every module it imports, not those it imports
// only when asked (import("./stepper.js")).
export function modulesOf(site, entry) {
  const found = new Set([entry]);
  for (const file of found) {
    const text = readFileSync(join(site, file), "utf8");
    for (const [, imported] of text.matchAll(/\b(?:from|import)\s*["']\.\/([\w.]+\.js)["']/g)) {
      found.add(imported);
    }
  }
  return [...found];
}

// The modules a page loads only when asked (the source view and the stepper, a chunk of their own
// in the bundle), with what they import that the page itself has not loaded.
export function onDemandOf(site, entry) {
  const loaded = new Set(modulesOf(site, entry));
  const found = new Set();
  for (const file of loaded) {
    const text = readFileSync(join(site, file), "utf8");
    for (const [, asked] of text.matchAll(/\bimport\(\s*["']\.\/([\w.]+\.js)["']\s*\)/g)) {
      for (const module of modulesOf(site, asked)) if (!loaded.has(module)) found.add(module);
    }
  }
  return [...found];
}

// The files every program's page loads besides its own module.
export const pageFiles = (site) => [...modulesOf(site, "page.js"), "index.html", "style.css"];

// The most a program's default module may weigh with the page's files, gzip.
export const pageLimit = 40 * 1024;

export function wireBytes(site) {
  const raw = (file) => readFileSync(join(site, file)).length;
  const sent = (file, extension) =>
    existsSync(join(site, file + extension)) ? raw(file + extension) : raw(file);
  const gz = (file) => sent(file, ".gz");
  const br = (file) => sent(file, ".br");
  const sum = (files, size) => files.reduce((n, f) => n + size(f), 0);
  const page = pageFiles(site);
  return {
    raw, gz, br,
    // The programs, in the order of programs.txt.
    programs: () => JSON.parse(/\[.*\]/.exec(readFileSync(join(site, "programs.js"), "utf8"))[0]),
    page: { files: page, gz: sum(page, gz), br: sum(page, br), raw: sum(page, raw) },
    // A program's default module with the page's files.
    withPage: (name) => gz(name + ".wasm") + gz(name + ".js") + sum(page, gz),
  };
}
