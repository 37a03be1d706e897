// Writes OUT, the self-contained page's script: web/single_page.js and every module it imports,
// bundled into one module by esbuild (esbuild-wasm from NODE_MODULES: a page opened from file://
// may not import another file), then minified as the site's scripts are. The modules the build
// writes, picture_size.js and programs.js, are taken from SITE; a site without programs.js (a
// program built outside this tree) gets an empty list, and its page shows the program's name
// alone. Run by the build:
//   node bundle_page.mjs OUT SITE NODE_MODULES
import { existsSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { minified } from "./minify.mjs";

const [out, site, modules] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const esbuild = (await import(pathToFileURL(join(modules, "esbuild-wasm", "lib", "main.js")).href)).default;

const noPrograms = "export const TEXTSCREEN_PROGRAMS = [];\nexport const TEXTSCREEN_PROGRAM_LINES = {};\n";
const built = {
  name: "the build's modules",
  setup(build) {
    build.onResolve({ filter: /^\.\/(picture_size|programs)\.js$/ }, ({ path }) => {
      const file = join(site, path);
      return existsSync(file) ? { path: file } : { path, namespace: "no-programs" };
    });
    build.onLoad({ filter: /.*/, namespace: "no-programs" }, () => ({ contents: noPrograms, loader: "js" }));
  },
};
const result = await esbuild.build({
  entryPoints: [join(here, "single_page.js")],
  bundle: true,
  format: "esm",
  target: "es2020",
  write: false,
  logLevel: "warning",
  plugins: [built],
});
writeFileSync(out, await minified(result.outputFiles[0].text, modules, { module: true }));
