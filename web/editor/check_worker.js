// The check of one case in a worker of its own (check.js starts it): {module, keys, screen,
// screenName} answered by {result} (check_run.js's checkCase) or {error}. The page ends the worker
// where a case runs past its bound: a program that never waits for a key.
import * as wasi from "./wasi/index.js";
import { checkCase } from "./check_run.js";

self.onmessage = async ({ data }) => {
  try {
    postMessage({ result: await checkCase(data.module, wasi, data) });
  } catch (error) {
    postMessage({ error: error?.message ?? String(error) });
  }
};
