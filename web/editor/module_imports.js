// What a module compiled in the editor's page imports besides the page calls of its own worker
// (run_worker.js): the WASI calls of its C library, by the maintained browser shim (the site's
// editor/wasi/), its standard output and error lines to `say`. Used where the module runs and
// where the page translates its keys in an instance of its own (run_compiled.js).
import { ConsoleStdout, OpenFile, File, WASI } from "./wasi/index.js";

// {wasi: the shim (its inst set once instantiated), imports: its import object's
// wasi_snapshot_preview1}.
export function wasiOf(say) {
  const wasi = new WASI(["program"], [], [
    new OpenFile(new File([])),
    ConsoleStdout.lineBuffered(say),
    ConsoleStdout.lineBuffered(say),
  ]);
  return { wasi, imports: wasi.wasiImport };
}

// The page's local time, in milliseconds since the last midnight: the tick count's start.
export function timeOfDay() {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
}

// The module's text at `address`: UTF-8, NUL-ended.
export function textAt(memory, address) {
  const bytes = new Uint8Array(memory.buffer, address);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}
