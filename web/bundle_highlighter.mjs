// Writes OUT, the page's syntax highlighter as one classic script (no module loader, no request
// of its own): highlight.js's core and its C++ language from web/node_modules, wrapped so that
// they define window.hljs, their licence kept at the top, minified as the page's scripts are.
// Run by the build:
//   node bundle_highlighter.mjs OUT NODE_MODULES
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { minified } from "./minify.mjs";

const [out, modules] = process.argv.slice(2);
const root = join(modules, "highlight.js");
const version = JSON.parse(readFileSync(join(root, "package.json"), "utf8")).version;
const licence = readFileSync(join(root, "LICENSE"), "utf8").trim();
// Each file is a CommonJS module that requires nothing: it runs with a module object of its own.
const wrapped = (path) =>
  "(function () {\nconst module = { exports: {} };\n" +
  readFileSync(join(root, path), "utf8").replaceAll("</script", "<\\/script") +
  "\nreturn module.exports;\n})()";
const bundle =
  `/*! highlight.js ${version}, core and C++ only\n${licence}\n*/\n` +
  `window.hljs = ${wrapped("lib/core.js")};\n` +
  `window.hljs.registerLanguage("cpp", ${wrapped("lib/languages/cpp.js")});\n`;
writeFileSync(out, await minified(bundle, modules));
