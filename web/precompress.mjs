// Writes NAME.gz and NAME.br beside each of the site's files that compression makes smaller, for
// the server to send to a browser that takes them, in the site's folders too (the editor's
// compiler, editor/). Run by the build after the site is made:
//   node web/precompress.mjs SITE [--cache DIR]
// A copy newer than its file is left as it is; a file that no longer gains loses its copies. A
// copy is written only where its bytes change, so that a file the build wrote again the same
// keeps its copies' times, and with them the validators the server sends (web/serve.mjs): the
// browser fetches it no more.
// The big files (the editor's compiler, its precompiled headers: megabytes each, the most of what
// a first visit to the editor downloads) are compressed at brotli's high level with a window of
// 16 MB; that takes tens of seconds, so with --cache their copies are kept in DIR (the build's
// folder) by their file's contents, and a build that copies the same compiler again takes them
// from there. An entry no file of this run named is removed.
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { join } from "node:path";
import { parseArgs, promisify } from "node:util";
import { brotliCompress, constants, gzip } from "node:zlib";

const { values, positionals } = parseArgs({ allowPositionals: true, options: { cache: { type: "string" } } });
const site = positionals[0];
if (!site || positionals.length > 1) {
  console.error("usage: node web/precompress.mjs SITE [--cache DIR]");
  process.exit(2);
}

// Brotli's best level (11) would take minutes for the compiler's core alone (75 MB): level 9 with
// the largest window a browser takes is within 15 % of it in a sixth of the time.
const big = 4 * 1024 * 1024;
const levels = (bytes) => (bytes.length > big ? { gz: 9, br: 9, window: 24 } : { gz: 9, br: constants.BROTLI_MAX_QUALITY, window: 22 });
const compressors = {
  ".gz": (bytes) => promisify(gzip)(bytes, { level: levels(bytes).gz }),
  ".br": (bytes) =>
    promisify(brotliCompress)(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: levels(bytes).br,
        [constants.BROTLI_PARAM_LGWIN]: levels(bytes).window,
        [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }),
};
const compressed = /\.(gz|br)$/;
// Only what the page loads: the modules for the self-contained pages are inlined in NAME.html.
const served = /\.(html|js|mjs|css|wasm|svg|txt|json|tar|a|pch)$/;

function mtime(path) {
  try {
    return statSync(path).mtimeMs;
  } catch {
    return -1;
  }
}

// The site's files, those of its folders included, by their paths.
function filesOf(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? filesOf(path) : [path];
  });
}

const cache = values.cache;
if (cache) mkdirSync(cache, { recursive: true });
const used = new Set();

// The copy of `bytes` by `extension`: from the cache where it holds the same file's, levels and all.
async function copyOf(bytes, extension) {
  const compress = compressors[extension];
  if (!cache || bytes.length <= big) return compress(bytes);
  const key = createHash("sha256").update(bytes).update(JSON.stringify(levels(bytes))).digest("hex");
  const entry = key + extension;
  used.add(entry);
  if (existsSync(join(cache, entry))) return readFileSync(join(cache, entry));
  const made = await compress(bytes);
  writeFileSync(join(cache, entry), made);
  return made;
}

async function precompress(file) {
  const made = mtime(file);
  // A big file is looked at whatever the times with a cache: its entry is then kept.
  const cached = cache && statSync(file).size > big;
  const stale = Object.keys(compressors).filter((extension) => cached || mtime(file + extension) < made);
  if (stale.length === 0) return;
  const bytes = readFileSync(file);
  for (const extension of stale) {
    const copy = file + extension;
    const smaller = await copyOf(bytes, extension);
    if (smaller.length >= bytes.length) rmSync(copy, { force: true });
    else if (!existsSync(copy) || !readFileSync(copy).equals(smaller)) writeFileSync(copy, smaller);
  }
}

// zlib's asynchronous calls compress in node's thread pool: four files at once.
const files = filesOf(site).filter((f) => !compressed.test(f) && served.test(f) && !f.endsWith(".single.js"));
// The big files first: they take longest.
files.sort((a, b) => statSync(b).size - statSync(a).size);
await Promise.all(Array.from({ length: 4 }, async () => {
  for (let file = files.shift(); file; file = files.shift()) await precompress(file);
}));
if (cache) for (const entry of readdirSync(cache)) if (!used.has(entry)) rmSync(join(cache, entry), { force: true });
