// How a program compiled in the page waits for the page: its read_key, yield, delay and
// stay_suspended (imports of the module "screen") suspend it until a promise settles, and its
// _start runs as a promise that settles where the program returns. Two ways, one contract:
//   - JavaScript Promise Integration (Chromium, Firefox): the engine suspends the module;
//   - Asyncify (every other engine, WebKit among them, and node): the compiler has rewritten the
//     module (compile.mjs's asyncified) so that it unwinds its own calls into memory of its own
//     (textscreen_suspend_room) and winds them back, which this driver asks of it.
// suspenderOf(module) picks the way the module was compiled for: {wrap(async function) → the
// import, start(exports) → the promise of _start}.

export const asyncifyImports = ["read_key", "yield", "delay", "stay_suspended"].map((name) => "screen." + name);

// Whether the engine suspends a module on a promise itself.
export function hasPromiseIntegration() {
  return typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";
}

// Whether the compiler has rewritten `module` (a WebAssembly.Module) to suspend itself.
export function isAsyncified(module) {
  return WebAssembly.Module.exports(module).some((e) => e.name === "asyncify_start_unwind");
}

const promiseIntegration = {
  wrap: (wait) => new WebAssembly.Suspending(wait),
  start: (exports) => WebAssembly.promising(exports._start)(),
};

export const tooDeep = "the program waited deeper in its calls than a run in this browser keeps (64 KB of their locals)";

// The states asyncify_get_state answers.
const UNWINDING = 1;
const REWINDING = 2;

// The Asyncify driver of one instance: a waiting import saves the calls (start_unwind) and
// returns; _start then returns at once, unwound, and the driver waits for the import's promise,
// then calls _start again to wind the calls back (start_rewind), which brings the program into
// the same import, which now returns (stop_rewind) where the program called it.
function asyncify() {
  let exports = null;
  let waiting = null; // the promise of the import that unwound the module
  let room = 0; // where it saved its calls
  return {
    wrap: (wait) => (...values) => {
      if (exports.asyncify_get_state() === REWINDING) {
        exports.asyncify_stop_rewind();
        return;
      }
      waiting = wait(...values);
      room = exports.textscreen_suspend_room();
      exports.asyncify_start_unwind(room);
    },
    async start(instanceExports) {
      exports = instanceExports;
      for (;;) {
        exports._start();
        if (exports.asyncify_get_state() !== UNWINDING) return;
        // The rewritten module traps here where its calls overran the room as it saved them.
        try {
          exports.asyncify_stop_unwind();
        } catch (error) {
          throw error instanceof WebAssembly.RuntimeError ? new Error(tooDeep) : error;
        }
        await waiting;
        waiting = null;
        // Winding back takes the saved calls off the room as a stack, the last saved first.
        exports.asyncify_start_rewind(room);
      }
    },
  };
}

export function suspenderOf(module) {
  return isAsyncified(module) ? asyncify() : promiseIntegration;
}
