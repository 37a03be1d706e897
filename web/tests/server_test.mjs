// The page's server (web/serve.mjs) on a small site of its own, by raw HTTP requests (a client
// library would mend the broken ones): methods, Host, broken escapes, paths out of the site,
// symbolic links, the precompressed copies, the validators a browser keeps a file by (through a
// build that writes it again), ranges, a file that cannot be read. After each refused
// request the server still answers.
//   node web/tests/server_test.mjs
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { connect, createServer as createNetServer } from "node:net";
import { mkdtempSync, mkdirSync, readdirSync, rmSync, symlinkSync, writeFileSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { startServer } from "../serve.mjs";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const page = "<!doctype html><title>t</title>" + "<p>the page</p>\n".repeat(200);
const script = "console.log('the script');\n".repeat(100);

let server;
let scratch;
let site;
let secret;
before(async () => {
  scratch = mkdtempSync(join(tmpdir(), "serve-test-"));
  site = join(scratch, "site");
  mkdirSync(join(site, "sub"), { recursive: true });
  writeFileSync(join(site, "index.html"), page);
  writeFileSync(join(site, "screen.js"), script);
  writeFileSync(join(site, "tiny.wasm"), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  writeFileSync(join(site, "sub", "index.html"), page);
  // A secret beside the site, and links to it from inside.
  secret = join(scratch, "secret.txt");
  writeFileSync(secret, "the secret\n");
  mkdirSync(join(scratch, "outside"));
  writeFileSync(join(scratch, "outside", "file.txt"), "outside\n");
  symlinkSync(secret, join(site, "secret.txt"));
  symlinkSync("/etc/passwd", join(site, "passwd"));
  symlinkSync(join(scratch, "outside"), join(site, "outside"));
  symlinkSync(join(site, "screen.js"), join(site, "alias.js"));
  const made = spawnSync(process.execPath, [join(web, "precompress.mjs"), site]);
  assert.equal(made.status, 0, made.stderr.toString());
  server = await startServer(site);
});
after(async () => {
  await server.close();
  rmSync(scratch, { recursive: true, force: true });
});

// The text of one request: its line, Host (none where null), `headers`, and Connection: close
// unless `keepAlive`.
function requestText(target, { method = "GET", host = `127.0.0.1:${server.port}`, headers = {}, keepAlive = false } = {}) {
  const lines = [`${method} ${target} HTTP/1.1`];
  if (host !== null) lines.push("Host: " + host);
  for (const [name, value] of Object.entries(headers)) lines.push(`${name}: ${value}`);
  lines.push(keepAlive ? "Connection: keep-alive" : "Connection: close", "", "");
  return lines.join("\r\n");
}

// All that the server sends for `text`, written on a connection of its own, once the server
// closes that connection.
function exchange(text) {
  return new Promise((done, fail) => {
    const socket = connect(server.port, "127.0.0.1");
    const chunks = [];
    socket.on("data", (c) => chunks.push(c));
    socket.on("error", fail);
    socket.on("end", () => done(Buffer.concat(chunks)));
    socket.write(text);
  });
}

// The answers in `raw` one after the other, each {status, headers, body}: a body as long as its
// Content-Length, or the rest of `raw` where there is none; none at all for a HEAD (`methods`
// name the requests' methods in order).
function answers(raw, methods) {
  const found = [];
  for (const method of methods) {
    const split = raw.indexOf("\r\n\r\n");
    assert.ok(split >= 0, `answer ${found.length + 1} of ${methods.length} came whole`);
    const head = raw.subarray(0, split).toString("latin1").split("\r\n");
    const status = Number(head[0].split(" ")[1]);
    const fields = {};
    for (const line of head.slice(1)) {
      const colon = line.indexOf(":");
      fields[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
    }
    const start = split + 4;
    const length = method === "HEAD" ? 0 : Number(fields["content-length"] ?? raw.length - start);
    found.push({ status, headers: fields, body: raw.subarray(start, start + length) });
    raw = raw.subarray(start + length);
  }
  return found;
}

// One request as written, on a connection of its own: the status, the headers, the body.
async function request(target, options = {}) {
  return answers(await exchange(requestText(target, options)), [options.method ?? "GET"])[0];
}

async function stillUp() {
  const r = await request("/");
  assert.equal(r.status, 200, "the server answers the next request");
  assert.equal(r.body.toString(), page);
}

test("the site's files are served, a folder by its index.html", async () => {
  for (const [target, body, type] of [
    ["/", page, /^text\/html/],
    ["/index.html", page, /^text\/html/],
    ["/sub/", page, /^text\/html/],
    ["/screen.js?x=1", script, /^text\/javascript/],
    ["/alias.js", script, /^text\/javascript/], // a link that stays inside the site
  ]) {
    const r = await request(target);
    assert.equal(r.status, 200, target);
    assert.match(r.headers["content-type"], type, target);
    assert.equal(r.body.toString(), body, target);
  }
  const wasm = await request("/tiny.wasm");
  assert.equal(wasm.headers["content-type"], "application/wasm");
  assert.equal((await request("/missing.js")).status, 404);
});

test("a method other than GET and HEAD is refused with 405", async () => {
  for (const method of ["POST", "PUT", "DELETE", "PATCH", "OPTIONS"]) {
    const r = await request("/index.html", { method });
    assert.equal(r.status, 405, method);
    assert.equal(r.headers.allow, "GET, HEAD");
    assert.doesNotMatch(r.body.toString(), /the page/);
    await stillUp();
  }
  const head = await request("/index.html", { method: "HEAD" });
  assert.equal(head.status, 200);
  assert.equal(Number(head.headers["content-length"]), page.length);
  assert.equal(head.body.length, 0);
});

test("a Host other than the loopback address with the server's port is refused", async () => {
  for (const host of ["rebound.example", `rebound.example:${server.port}`, "127.0.0.1", `127.0.0.1:1`, null]) {
    const r = await request("/index.html", { host });
    // No Host at all: node's HTTP parser refuses the request itself.
    assert.equal(r.status, host === null ? 400 : 421, String(host));
    assert.doesNotMatch(r.body.toString(), /the page/);
    await stillUp();
  }
  assert.equal((await request("/", { host: `localhost:${server.port}` })).status, 200);
  assert.equal((await request("/", { host: `LOCALHOST:${server.port}` })).status, 200);
});

test("a path with a broken percent-escape is answered 400", async () => {
  for (const target of ["/%E0%A4%A", "/%", "/%zz", "/screen.js%", "/%C0%AF"]) {
    const r = await request(target);
    assert.equal(r.status, 400, target);
    await stillUp();
  }
});

test("nothing outside the site is served: paths up and out, links out", async () => {
  for (const target of [
    "/../secret.txt",
    "/%2e%2e/secret.txt",
    "/sub/../../secret.txt",
    "/..%2fsecret.txt",
    "//etc/passwd",
    "/secret.txt",
    "/passwd",
    "/outside/file.txt",
    "/index.html%00",
  ]) {
    const r = await request(target);
    assert.ok(r.status === 404 || r.status === 400, `${target}: ${r.status}`);
    assert.doesNotMatch(r.body.toString(), /secret|outside|root:/, target);
    await stillUp();
  }
});

test("the precompressed copies go to a browser that takes them", async () => {
  for (const [accept, encoding, decode] of [
    ["br, gzip", "br", brotliDecompressSync],
    ["gzip, deflate", "gzip", gunzipSync],
    ["identity", undefined, (b) => b],
  ]) {
    for (const [target, body, type] of [
      ["/screen.js", script, /^text\/javascript/],
      ["/", page, /^text\/html/],
    ]) {
      const r = await request(target, { headers: { "Accept-Encoding": accept } });
      assert.equal(r.status, 200);
      assert.equal(r.headers["content-encoding"], encoding, `${target} for ${accept}`);
      assert.match(r.headers["content-type"], type);
      assert.equal(decode(r.body).toString(), body);
      if (encoding) assert.ok(r.body.length < body.length / 4, "compressed");
    }
  }
  // A file that compression does not shrink has no copies.
  assert.equal((await request("/tiny.wasm", { headers: { "Accept-Encoding": "br" } })).headers["content-encoding"], undefined);
  assert.deepEqual(readFileSync(join(site, "screen.js.gz")).subarray(0, 2), Buffer.from([0x1f, 0x8b]));
});

// The browser keeps what it was sent (the editor's compiler: tens of megabytes) and asks again
// with the file's validator: a file that has not changed is answered 304, with nothing to fetch.
test("a file is kept by the browser and revalidated: unchanged, 304; changed, the new file", async () => {
  for (const [target, accept] of [["/screen.js", "br"], ["/screen.js", "identity"], ["/", "gzip"], ["/tiny.wasm", "br"]]) {
    const first = await request(target, { headers: { "Accept-Encoding": accept } });
    assert.equal(first.status, 200);
    assert.equal(first.headers["cache-control"], "no-cache", `${target} for ${accept}`);
    assert.ok(first.headers.etag, `${target} for ${accept} has a validator`);
    const again = await request(target, { headers: { "Accept-Encoding": accept, "If-None-Match": first.headers.etag } });
    assert.equal(again.status, 304, `${target} for ${accept}`);
    assert.equal(again.body.length, 0);
  }
  const before = await request("/tiny.wasm");
  writeFileSync(join(site, "tiny.wasm"), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 0]));
  const changed = await request("/tiny.wasm", { headers: { "If-None-Match": before.headers.etag } });
  assert.equal(changed.status, 200);
  assert.equal(changed.body.length, 9);
  assert.notEqual(changed.headers.etag, before.headers.etag);
});

// A build writes its files again (the editor's compiler is copied anew with each library): a file
// written the same keeps its copies and its validator, one of another content gets new ones. A
// big file's copies come from the cache by its content; an entry no file names is dropped.
test("a file the build wrote again the same is still answered 304, from the cache where it is big", async () => {
  const cache = join(scratch, "cache");
  const compress = () => {
    const made = spawnSync(process.execPath, [join(web, "precompress.mjs"), site, "--cache", cache]);
    assert.equal(made.status, 0, made.stderr.toString());
  };
  const big = "the compiler's core, a line of it\n".repeat(150_000); // over 4 MB
  for (const [target, body, changed] of [["/screen.js", script, script + "// more\n"], ["/big.wasm", big, big + "x"]]) {
    const file = join(site, target.slice(1));
    writeFileSync(file, body);
    compress();
    const first = await request(target, { headers: { "Accept-Encoding": "br" } });
    assert.equal(first.headers["content-encoding"], "br");
    writeFileSync(file, body);
    compress();
    const again = await request(target, { headers: { "Accept-Encoding": "br", "If-None-Match": first.headers.etag } });
    assert.equal(again.status, 304, target + " written the same");
    writeFileSync(file, changed);
    compress();
    const next = await request(target, { headers: { "Accept-Encoding": "br", "If-None-Match": first.headers.etag } });
    assert.equal(next.status, 200, target + " changed");
    assert.equal(brotliDecompressSync(next.body).toString(), changed);
  }
  // The big file's entries: its present content's, .br and .gz, and no more.
  assert.equal(readdirSync(cache).length, 2);
  rmSync(join(site, "big.wasm"));
  for (const extension of [".br", ".gz"]) rmSync(join(site, "big.wasm" + extension));
  compress();
  assert.deepEqual(readdirSync(cache), []);
  writeFileSync(join(site, "screen.js"), script);
  compress();
});

// A connection the server holds open fails its test instead of stalling the run.
const held = { timeout: 30_000 };

test("a Range is ignored: the whole file with 200, and the connection goes on", held, async () => {
  const length = Buffer.byteLength(script);
  const brotli = readFileSync(join(site, "screen.js.br"));
  for (const { range, method = "GET", encoding } of [
    { range: "bytes=0-9" },
    { range: "bytes=-100" },
    { range: "bytes=100-50" },
    { range: `bytes=${length}-` },
    { range: "bytes=abc" },
    { range: "bytes=0-0,5-10" },
    { range: "bytes=5-" },
    { range: "bytes=100-50", method: "HEAD" },
    // Over the brotli copy: ranges of its bytes are not served either.
    { range: "bytes=0-9", encoding: "br" },
    { range: `bytes=${brotli.length}-`, encoding: "br" },
  ]) {
    const what = `${method} ${range}${encoding ? " (" + encoding + ")" : ""}`;
    const headers = { Range: range, ...(encoding ? { "Accept-Encoding": encoding } : {}) };
    // The ranged request kept alive, then a plain one on the same connection, which closes it.
    const raw = await exchange(
      requestText("/screen.js", { method, headers, keepAlive: true }) + requestText("/screen.js"));
    const [ranged, next] = answers(raw, [method, "GET"]);
    assert.equal(ranged.status, 200, what);
    assert.equal(ranged.headers["content-range"], undefined, what);
    assert.equal(ranged.headers["accept-ranges"], undefined, what);
    assert.equal(ranged.headers["content-encoding"], encoding, what);
    const whole = encoding ? brotli : Buffer.from(script);
    assert.equal(Number(ranged.headers["content-length"]), whole.length, what);
    assert.deepEqual(ranged.body, method === "HEAD" ? Buffer.alloc(0) : whole, what);
    assert.equal(next.status, 200, what + ": the next request on the connection");
    assert.equal(next.body.toString(), script, what);
  }
});

test("a file that cannot be read closes its connection, and the server goes on", held, async () => {
  // A socket in the site: there, but opening it fails once the answer's headers are written.
  const socketFile = join(site, "unreadable.js");
  const listener = createNetServer();
  await new Promise((listening) => listener.listen(socketFile, listening));
  try {
    const raw = await exchange(requestText("/unreadable.js"));
    const split = raw.indexOf("\r\n\r\n");
    assert.ok(split < 0 || raw.length - split - 4 === 0, "no body follows: " + raw.toString("latin1"));
    await stillUp();
  } finally {
    await new Promise((closed) => listener.close(closed));
  }
});
