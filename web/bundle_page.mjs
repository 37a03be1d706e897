// The page's modules bundled by esbuild (esbuild-wasm from NODE_MODULES), then minified as the
// site's scripts are. The modules the build writes, picture_size.js and programs.js, are taken
// from SITE; a site without programs.js (a program built outside this tree) gets an empty list,
// and its page shows the program's name alone. Run by the build:
//   node bundle_page.mjs OUT SITE NODE_MODULES
// the self-contained page's script: web/single_page.js and every module it imports in one
// module (a page opened from file:// may not import another file);
//   node bundle_page.mjs --served SITE NODE_MODULES
// the served page: SITE/page.js, web/page.js with every module it imports, and a chunk of its own
// for what it imports only when asked (the source view and the stepper), so that the page comes
// in one request, not a round of requests for each level of its imports;
//   node bundle_page.mjs --editor SITE NODE_MODULES
// the editor page's script: SITE/editor.js, web/editor/editor_page.js with every module it
// imports (the code editor among them, which only this page loads), and the starter's
// program.cpp.in as text.
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { minified } from "./minify.mjs";

const mode = process.argv[2];
const served = mode === "--served";
const editor = mode === "--editor";
const [out, site, modules] = served || editor ? [null, ...process.argv.slice(3)] : process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const esbuild = (await import(pathToFileURL(join(modules, "esbuild-wasm", "lib", "main.js")).href)).default;

const noPrograms = "export const TEXTSCREEN_PROGRAMS = [];\nexport const TEXTSCREEN_PROGRAM_LINES = {};\n";
const built = {
  name: "the build's modules",
  setup(build) {
    build.onResolve({ filter: /^(\.\.?\/)+(picture_size|programs)\.js$/ }, ({ path }) => {
      const file = join(site, basename(path));
      return existsSync(file) ? { path: file } : { path, namespace: "no-programs" };
    });
    build.onLoad({ filter: /.*/, namespace: "no-programs" }, () => ({ contents: noPrograms, loader: "js" }));
  },
};
const common = { bundle: true, format: "esm", target: "es2020", write: false, logLevel: "warning", plugins: [built] };
if (editor) {
  const result = await esbuild.build({
    ...common,
    entryPoints: [join(here, "editor", "editor_page.js")],
    loader: { ".in": "text" },
  });
  writeFileSync(join(site, "editor.js"), await minified(result.outputFiles[0].text, modules, { module: true }));
} else if (!served) {
  const result = await esbuild.build({ ...common, entryPoints: [join(here, "single_page.js")] });
  writeFileSync(out, await minified(result.outputFiles[0].text, modules, { module: true }));
} else {
  // The chunks' names are kept in a list beside them, so that a build removes the chunks of the
  // build before it.
  const list = join(site, "page_chunks.txt");
  if (existsSync(list)) {
    for (const name of readFileSync(list, "utf8").split("\n").filter(Boolean)) {
      for (const copy of ["", ".gz", ".br"]) rmSync(join(site, name + copy), { force: true });
    }
  }
  const result = await esbuild.build({
    ...common,
    entryPoints: [join(here, "page.js")],
    splitting: true,
    outdir: site,
    chunkNames: "page_[name]_[hash]",
  });
  const written = [];
  for (const file of result.outputFiles) {
    writeFileSync(file.path, await minified(file.text, modules, { module: true }));
    written.push(basename(file.path));
  }
  writeFileSync(list, written.filter((name) => name !== "page.js").join("\n") + "\n");
}
