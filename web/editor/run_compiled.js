// A program compiled in the editor's page (compiler.js's wasm), run on a TextScreen as one of the
// eleven's modules is: compiledFactory(wasm) is a module factory of the same contract as theirs
// (web/loader.js's factoryOf: called with the Module options that hold `screen`; rejects where
// the module cannot start). The module runs in a worker (run_worker.js), suspended on the page's
// answers by JavaScript Promise Integration or, where the compiler rewrote it for a browser
// without it, by Asyncify (suspending.js); what it calls of the page comes as messages, which call
// the same `screen` methods.
// The `firmware` handed to screen.start answers keyEvent and keyOfCharacter at once, as the page
// needs: an instance of the same module on the page, whose program never runs, makes the KeyCode
// of each keyboard event (its keyboard rules, the Alt+keypad entry among them) and the key of a
// character, and the KeyCode goes to the worker. TextScreen calls options.letGo() where it lets
// the module go (Stop, a run again): the worker is ended, whatever the program was doing.
import { textAt, timeOfDay, wasiOf } from "./module_imports.js";
import { hasPromiseIntegration, isAsyncified } from "./suspending.js";

export const noPromiseIntegration = "this browser cannot run a program compiled in the page yet";

// Whether the browser runs a module compiled for Promise Integration; compiler.js rewrites the
// module with Asyncify where it does not, which every browser runs.
export const canRunCompiled = hasPromiseIntegration;

// The page's instance of the module, for its keys: {keyEvent(e), keyOfCharacter(character)}, as
// the Emscripten modules' firmware answers them (textscreen/web/page_calls_emscripten.hpp).
async function keysOf(module) {
  let fields = null; // {code, key, size, notTaken}: where the page writes an event, and the answers
  const quiet = () => null;
  const screen = {
    start: (code, key, size, notTaken, takenOnly) => (fields = { code, key, size, notTaken, takenOnly }),
    present: quiet, beep: quiet, end: quiet, read_key: quiet, yield: quiet, delay: quiet, stay_suspended: quiet,
    time_of_day: timeOfDay,
  };
  const { wasi, imports } = wasiOf(quiet);
  const instance = await WebAssembly.instantiate(module, { screen, wasi_snapshot_preview1: imports });
  wasi.inst = instance;
  const e = instance.exports;
  e.textscreen_start_keys();
  const encoder = new TextEncoder();
  const put = (text, address) => {
    const field = new Uint8Array(e.memory.buffer, address, fields.size - 1);
    new Uint8Array(e.memory.buffer)[address + encoder.encodeInto(text, field).written] = 0;
  };
  return {
    keyEvent(event) {
      put(event.code, fields.code);
      put(event.key, fields.key);
      const got = e.textscreen_key_event(event.shift, event.ctrl, event.alt, event.altgraph, event.down);
      return { taken: got !== fields.notTaken, key: got >= 0 ? got : null };
    },
    keyOfCharacter(character) {
      const shift = e.textscreen_key_of_character(character.codePointAt(0));
      return shift < 0 ? null : { code: textAt(e.memory, fields.code), shift: shift !== 0 };
    },
  };
}

// The page's side of a run in `worker`: what the module asks of `screen`, answered; `run` holds
// the run's state (ended, keysPosted) and its letGo, resume and failed.
function answerWorker(worker, screen, firmware, run) {
  worker.onmessage = ({ data }) => {
    if (run.ended) return;
    switch (data.call) {
      case "start": return screen.start(firmware);
      case "present": return screen.present(data.pixels, data.text, data.blinking);
      case "beep": return screen.beep();
      // The picture stays; the module is done.
      case "end":
        screen.end(data.status);
        return run.letGo();
      // A key read while a key is on its way to the worker: the program has it at once, and
      // the page never says it waits.
      case "readKey":
        if (run.keysPosted > data.keys) return run.resume();
        return screen.readKey().then(run.resume);
      case "yield": case "delay":
        return screen[data.call](...data.args).then(run.resume);
      case "failed": return run.failed(data.message);
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    run.failed(event.message || "its worker did not start");
  };
}

// What the page calls of the module (screen.start's `firmware`): a keyboard event becomes a
// KeyCode in the page's own instance (`keys`), which goes to the worker.
function firmwareOf(worker, keys, run) {
  return {
    keyEvent(event) {
      const got = keys.keyEvent(event);
      if (got.key !== null && !run.ended) {
        run.keysPosted++;
        worker.postMessage({ key: got.key });
      }
      return got;
    },
    keyOfCharacter: (character) => keys.keyOfCharacter(character),
    tick: (ms) => run.ended || worker.postMessage({ tick: ms }),
  };
}

// The module factory of the compiled program `wasm`: the contract of the eleven's Emscripten
// factories (web/loader.js), the program run in a worker (run_worker.js), which Stop, a run
// again or the program's end ends.
export function compiledFactory(wasm) {
  let compiled = null;
  return async function factory(options) {
    compiled ??= WebAssembly.compile(wasm);
    const module = await compiled;
    if (!isAsyncified(module) && !canRunCompiled()) throw new Error(noPromiseIntegration);
    const keys = await keysOf(module);
    const worker = new Worker(new URL("./run_worker.js", import.meta.url), { type: "module" });
    const run = {
      ended: false,
      keysPosted: 0,
      letGo: () => {
        if (run.ended) return;
        run.ended = true;
        worker.terminate();
      },
      failed: (what) => {
        run.letGo();
        options.onAbort?.(what);
      },
      resume: () => run.ended || worker.postMessage({ resume: true }),
    };
    options.letGo = run.letGo;
    answerWorker(worker, options.screen, firmwareOf(worker, keys, run), run);
    worker.postMessage({ module });
    return options;
  };
}
