// Writes NAME.gz and NAME.br beside each of the site's files that compression makes smaller, for
// the server to send to a browser that takes them. Run by the build after the site is made:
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

const compressors = {
  ".gz": (bytes) => gzipSync(bytes, { level: 9 }),
  ".br": (bytes) =>
    brotliCompressSync(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }),
};
const compressed = /\.(gz|br)$/;
// Only what the page loads: the modules for the self-contained pages are inlined in NAME.html.
const served = /\.(html|js|css|wasm|svg|txt)$/;

function mtime(path) {
  try {
    return statSync(path).mtimeMs;
  } catch {
    return -1;
  }
}

for (const name of readdirSync(site)) {
  if (compressed.test(name) || !served.test(name) || name.endsWith(".single.js")) continue;
  const file = join(site, name);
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
