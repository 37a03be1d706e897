// One case of an assignment checked: the program's check module (compile.mjs's main "check")
// run on the WASI shim with the case's keys and its screen file, and what it said.
//
//   checkCase(module, wasi, {keys, screen, screenName}) resolves to
//     {verdict: "pass" | "FAIL" | "ERROR", message, picture}
//   module: the compiled WebAssembly.Module; wasi: the shim's exports ({WASI, File, OpenFile,
//   PreopenDirectory, ConsoleStdout}, @bjorn3/browser_wasi_shim); screen: the screen file's text;
//   screenName: the name its message gives it (ASSIGNMENT/screens/CASE.screen); picture: where
//   the run differs, the screen it left as the canvas's pixels (R, G, B, A; 720 x 400), else null.
// The virtual PC never waits, so the run is synchronous; a run that never ends is the caller's
// to bound (check_worker.js).

// The check's exit status, as the grader reads the snapshot tool's --expect.
export function verdictOf(status) {
  if (status === 0) return "pass";
  if (status === 1) return "FAIL";
  return "ERROR";
}

function joined(chunks) {
  const all = new Uint8ClampedArray(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

export async function checkCase(module, wasi, { keys, screen, screenName }) {
  const { WASI, File, OpenFile, PreopenDirectory, ConsoleStdout } = wasi;
  let output = "";
  const decoder = new TextDecoder();
  const collect = (bytes) => (output += decoder.decode(bytes, { stream: true }));
  const inside = "case.screen";
  const errorBytes = [];
  const fds = [
    new OpenFile(new File([])),
    new ConsoleStdout(collect),
    new ConsoleStdout((bytes) => errorBytes.push(bytes.slice())),
    new PreopenDirectory(".", new Map([[inside, new File(new TextEncoder().encode(screen))]])),
  ];
  const shim = new WASI(["check", keys, inside], [], fds, { debug: false });
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: shim.wasiImport });
  const status = shim.start(instance);
  const message = output.split(inside).join(screenName).replace(/\n$/, "");
  const picture = joined(errorBytes);
  return { verdict: verdictOf(status), message, picture: picture.length === 720 * 400 * 4 ? picture : null };
}
