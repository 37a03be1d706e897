// The bytes the server sends for the site's files to a browser that takes gzip (or brotli): the
// copy the build wrote beside a file (web/precompress.mjs), or the file itself where compression
// gains nothing. Read by the size test and the page's benchmark.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

// The files every program's page loads besides its own module.
export const pageFiles = ["screen.js", "pc_keyboard.js", "page.js", "programs.js",
  "picture_size.js", "lesson_link.js", "index.html", "style.css"];

// The most a program's default module may weigh with the page's files, gzip.
export const pageLimit = 40 * 1024;

export function wireBytes(site) {
  const raw = (file) => readFileSync(join(site, file)).length;
  const sent = (file, extension) =>
    existsSync(join(site, file + extension)) ? raw(file + extension) : raw(file);
  const gz = (file) => sent(file, ".gz");
  const br = (file) => sent(file, ".br");
  const sum = (files, size) => files.reduce((n, f) => n + size(f), 0);
  return {
    raw, gz, br,
    // The programs, in the order of programs.txt.
    programs: () => JSON.parse(/\[.*\]/.exec(readFileSync(join(site, "programs.js"), "utf8"))[0]),
    page: { gz: sum(pageFiles, gz), br: sum(pageFiles, br), raw: sum(pageFiles, raw) },
    // A program's default module with the page's files.
    withPage: (name) => gz(name + ".wasm") + gz(name + ".js") + sum(pageFiles, gz),
  };
}
