// A program compiled in the editor's page, running in a worker of its own (run_compiled.js
// starts it): its read_key, yield, delay and stay_suspended suspend it while this worker takes its
// messages, through JavaScript Promise Integration or, for a module the compiler rewrote with
// Asyncify (a browser without it), through suspending.js's driver. What the module calls of the
// page (textscreen/web/page_calls.hpp) is posted to the page as {call, ...}; the page
// answers a suspending call with {resume} (a key read with the count of keys this worker had then,
// so that the page knows of keys still on their way), and hands keys ({key}: a KeyCode the page's own
// instance made of a keyboard event) and blinks ({tick: ms}) to the module. An endless loop keeps
// this worker busy, never the page: Stop ends the worker.
import { textAt, timeOfDay, wasiOf } from "./module_imports.js";
import { suspenderOf } from "./suspending.js";

let exports = null;
let resumed = null; // the suspended call's resolve
let keys = 0; // the keys the page has handed over

function post(message, transfer) {
  self.postMessage(message, transfer ?? []);
}

// A call of the page's that the module waits for, suspended until the page's {resume}.
function suspended(suspender, call, args) {
  return suspender.wrap(async (...values) => {
    post({ call, args: args ? args(...values) : [], keys });
    await new Promise((resolve) => (resumed = resolve));
  });
}

function screenImports(suspender) {
  const memory = () => exports.memory;
  return {
    start: () => post({ call: "start" }),
    present: (rgba, pixels, text, blinking) => {
      const copy = new Uint8Array(memory().buffer, rgba, pixels * 4).slice();
      post({ call: "present", pixels: copy, text: text ? textAt(memory(), text) : null, blinking: blinking !== 0 }, [copy.buffer]);
    },
    beep: () => post({ call: "beep" }),
    end: (status) => post({ call: "end", status }),
    time_of_day: timeOfDay,
    read_key: suspended(suspender, "readKey"),
    yield: suspended(suspender, "yield"),
    delay: suspended(suspender, "delay", (ms) => [ms]),
    stay_suspended: suspender.wrap(() => new Promise(() => {})),
  };
}

async function run(module) {
  const lines = [];
  const { wasi, imports } = wasiOf((line) => {
    lines.push(line);
    console.warn(line);
  });
  try {
    const suspender = suspenderOf(module);
    const instance = await WebAssembly.instantiate(module, { screen: screenImports(suspender), wasi_snapshot_preview1: imports });
    exports = instance.exports;
    wasi.inst = instance;
    await suspender.start(exports);
    // The program's end goes through terminate, which never returns: a return is exit(0) of
    // main's own.
    post({ call: "end", status: 0 });
  } catch (error) {
    if (error?.constructor?.name === "WASIProcExit") post({ call: "end", status: error.code & 0xff });
    else post({ call: "failed", message: [error?.message ?? String(error), ...lines.slice(-3)].join(": ") });
  }
}

self.onmessage = ({ data }) => {
  if (data.module) run(data.module);
  else if ("key" in data) {
    keys++;
    exports?.textscreen_queue_key(data.key);
  }
  else if ("tick" in data) exports?.textscreen_tick(data.tick);
  else if (data.resume) {
    const resume = resumed;
    resumed = null;
    resume?.();
  }
};
