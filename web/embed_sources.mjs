// Writes OUT, the script that holds a program's own sources for the page's source view:
//   node embed_sources.mjs OUT NAME FILE...
// It sets textscreenSources[NAME] to the files in order, each {file: "keytest.cpp", text}, the
// name without its folders as the trace's records name it. Run by the build.
import { readFileSync, writeFileSync } from "node:fs";
import { basename } from "node:path";

const [out, name, ...files] = process.argv.slice(2);
const sources = files.map((path) => ({ file: basename(path), text: readFileSync(path, "utf8") }));
// JSON is a script's expression; "</" is written "<\/" so that the text, inlined into a page's
// <script> element, never ends it early.
const json = JSON.stringify(sources).replaceAll("</", "<\\/");
writeFileSync(
  out,
  "// Made by the build from the program's sources: do not edit.\n" +
    "window.textscreenSources = window.textscreenSources || {};\n" +
    `window.textscreenSources[${JSON.stringify(name)}] = ${json};\n`,
);
