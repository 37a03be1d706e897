// One case of an assignment checked: the program's check module (compile.mjs's main "check")
// run on the WASI shim with the case's keys and its screen file, and what it said.
//
//   checkCase(module, wasi, {keys, screen, screenName}) resolves to
//     {verdict: "pass" | "FAIL" | "ERROR", message}
//   module: the compiled WebAssembly.Module; wasi: the shim's exports ({WASI, File, OpenFile,
//   PreopenDirectory, ConsoleStdout}, @bjorn3/browser_wasi_shim); screen: the screen file's text;
//   screenName: the name its message gives it (ASSIGNMENT/screens/CASE.screen).
// The virtual PC never waits, so the run is synchronous; a run that never ends is the caller's
// to bound (check_worker.js).

// The check's exit status, as the grader reads the snapshot tool's --expect.
export function verdictOf(status) {
  if (status === 0) return "pass";
  if (status === 1) return "FAIL";
  return "ERROR";
}

export async function checkCase(module, wasi, { keys, screen, screenName }) {
  const { WASI, File, OpenFile, PreopenDirectory, ConsoleStdout } = wasi;
  let output = "";
  const decoder = new TextDecoder();
  const collect = (bytes) => (output += decoder.decode(bytes, { stream: true }));
  const inside = "case.screen";
  const fds = [
    new OpenFile(new File([])),
    new ConsoleStdout(collect),
    new ConsoleStdout(collect),
    new PreopenDirectory(".", new Map([[inside, new File(new TextEncoder().encode(screen))]])),
  ];
  const shim = new WASI(["check", keys, inside], [], fds, { debug: false });
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: shim.wasiImport });
  const status = shim.start(instance);
  const message = output.split(inside).join(screenName).replace(/\n$/, "");
  return { verdict: verdictOf(status), message };
}
