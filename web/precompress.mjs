// Writes NAME.gz and NAME.br beside each of the site's files that compression makes smaller, for
// the server to send to a browser that takes them, in the site's folders too (the editor's
// compiler, editor/). Run by the build after the site is made:
//   node web/precompress.mjs SITE
// A copy newer than its file is left as it is; a file that no longer gains loses its copies.
import { readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const site = process.argv[2];
if (!site) {
  console.error("usage: node web/precompress.mjs SITE");
  process.exit(2);
}

// A big file (the compiler's, tens of megabytes) is compressed at a lower level: brotli's best
// would take minutes of the build for a few per cent.
const big = 4 * 1024 * 1024;
const compressors = {
  ".gz": (bytes) => gzipSync(bytes, { level: bytes.length > big ? 6 : 9 }),
  ".br": (bytes) =>
    brotliCompressSync(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: bytes.length > big ? 5 : constants.BROTLI_MAX_QUALITY,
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

for (const file of filesOf(site)) {
  if (compressed.test(file) || !served.test(file) || file.endsWith(".single.js")) continue;
  const made = mtime(file);
  let bytes = null;
  for (const [extension, compress] of Object.entries(compressors)) {
    const copy = file + extension;
    if (mtime(copy) >= made) continue;
    bytes ??= readFileSync(file);
    const smaller = compress(bytes);
    if (smaller.length < bytes.length) writeFileSync(copy, smaller);
    else rmSync(copy, { force: true });
  }
}
