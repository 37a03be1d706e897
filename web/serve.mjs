// The page's server, on 127.0.0.1 only: the site's files by sirv, which also sends the .br and .gz
// copies the build made beside each file to a browser that takes them, each with a validator the
// browser revalidates with (304 for a file unchanged).
//   node web/serve.mjs DIR [PORT]    serves DIR on PORT (8000, or a free port where it is taken;
//                                    0: a free port) and prints its address
// The tests start one on a free port and close it themselves (startServer).
// Before sirv sees a request, the server answers itself:
// - a method other than GET and HEAD: 405 (the site is read, never written);
// - a Host header other than 127.0.0.1 or localhost with the server's port: 421, so that a page
//   of another site whose name was pointed at 127.0.0.1 (DNS rebinding) cannot read the site;
// - a path that does not decode (a broken percent-escape): 400;
// - a file that a symbolic link places outside DIR: 404, as if it were not there.
// It serves no ranges: a Range header is dropped and the whole file goes out with 200 (and no
// Accept-Ranges), as HTTP lets any server do; the site has nothing a browser fetches in parts.
// sirv would answer any Range with 206 and read some wrongly (bytes=0-0 as the whole file, -N
// as the first N+1 bytes, one that does not parse as the whole file), and throw on one whose
// first byte is past its last once its headers are written.
// A request that fails once its headers are written (a file that cannot be read, or gone while
// it is sent) has its connection closed: the browser sees a cut answer, never one that does not
// end.
import { createServer } from "node:http";
import { realpathSync } from "node:fs";
import { join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import sirv from "sirv";

// The names sirv may serve for a path: the file, NAME.html, a folder's index, and the precompressed
// copies of each.
function candidates(file) {
  const names = [file, file + ".html", join(file, "index.html")];
  return names.flatMap((name) => [name, name + ".gz", name + ".br"]);
}

// Whether every file the path may name lies inside `root` once its links are followed.
function inside(root, path) {
  for (const name of candidates(join(root, path))) {
    let real;
    try {
      real = realpathSync(name);
    } catch {
      continue; // not there
    }
    if (real !== root && !real.startsWith(root + sep)) return false;
  }
  return true;
}

function answer(response, status, text, headers = {}) {
  response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", ...headers });
  response.end(text + "\n");
}

export function startServer(dir, port = 0) {
  const root = realpathSync(resolve(dir));
  // dev: each request looks at the folder as it is now, so that a build while the server runs is
  // served whole (sirv's other mode lists the files once, at the start).
  // etag: each file goes out with Cache-Control: no-cache and a validator made of its size and
  // time (the copy's, for a compressed copy), and a request that names the validator the file
  // still has is answered 304 with nothing: the browser keeps the editor's compiler, tens of
  // megabytes, and a later visit fetches only the files a build has changed (the build rewrites
  // none that it made the same, web/precompress.mjs).
  const files = sirv(root, { dev: true, etag: true, gzip: true, brotli: true, extensions: ["html"] });
  let hosts = [];
  const server = createServer((request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      answer(response, 405, "method not allowed", { Allow: "GET, HEAD" });
      return;
    }
    if (!hosts.includes((request.headers.host || "").toLowerCase())) {
      answer(response, 421, "this server answers only for " + hosts[0]);
      return;
    }
    // The path as sirv takes it: the request's target up to its query, percent-decoded.
    let path = null;
    try {
      path = decodeURIComponent(request.url.split(/[?#]/)[0]);
    } catch {}
    if (path === null || !path.startsWith("/")) {
      answer(response, 400, "bad request");
      return;
    }
    if (path.includes("\0") || !inside(root, path)) {
      answer(response, 404, "not found");
      return;
    }
    delete request.headers.range;
    // sirv pipes the file into the response: a read that fails ends the connection, where the
    // stream's unhandled error would end the server.
    response.on("pipe", (file) => file.on("error", () => response.destroy()));
    try {
      files(request, response, () => answer(response, 404, "not found"));
    } catch {
      if (response.headersSent) response.destroy();
      else answer(response, 500, "the server failed");
    }
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      const actual = server.address().port;
      hosts = [`127.0.0.1:${actual}`, `localhost:${actual}`];
      const address = `http://127.0.0.1:${actual}/`;
      done({ address, port: actual, close: () => new Promise((closed) => server.close(closed)) });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: node web/serve.mjs DIR [PORT]");
    process.exit(2);
  }
  const wanted = Number(port ?? 8000);
  const { address } = await startServer(dir, wanted).catch((error) => {
    if (error.code !== "EADDRINUSE") throw error;
    return startServer(dir, 0);
  });
  console.log(`The page: ${address}  the editor: ${address}editor.html  (Ctrl+C stops the server)`);
}
