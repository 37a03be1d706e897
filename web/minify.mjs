// A script as the server sends it: minified by terser (from NODE_MODULES), its comments that start
// "/*!" (a licence) kept. The page's own scripts are ES modules: their names are theirs, and only
// what they export is seen outside. A classic script (the highlighter) keeps its top-level names.
// Run by the build for each of the page's modules:
//   node minify.mjs IN OUT NODE_MODULES
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

export async function minified(code, modules, { module = false } = {}) {
  const { minify } = await import(pathToFileURL(join(modules, "terser", "main.js")).href);
  const result = await minify(code, {
    ecma: 2020,
    module,
    toplevel: module,
    compress: { passes: 2 },
    mangle: true,
    format: { comments: /^!/ },
  });
  return result.code + "\n";
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [input, out, modules] = process.argv.slice(2);
  writeFileSync(out, await minified(readFileSync(input, "utf8"), modules, { module: true }));
}
