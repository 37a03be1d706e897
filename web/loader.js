// What the page loads besides its own modules: each program's module (the factory its script
// defines, textscreen_NAME or textscreen_NAME_traced, and its WebAssembly), the source view's
// highlighter (hljs) and a program's sources (textscreenSources[NAME]). They are the build's
// classic scripts: a served page loads each when it is first wanted; the self-contained page
// holds them all inlined before its module, and its runtime compiles the bytes it holds.

let selfContained = false;

// The page holds every script it needs inlined: nothing is loaded.
export function markSelfContained() {
  selfContained = true;
}

export function isSelfContained() {
  return selfContained;
}

const loaded = new Map(); // src -> the promise of its load

// Loads the classic script `src` once; a load that fails rejects, and a later call tries again.
export function loadScript(src) {
  if (!loaded.has(src)) {
    loaded.set(src, new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = resolve;
      script.onerror = () => {
        loaded.delete(src);
        reject(new Error("cannot load " + src));
      };
      document.head.appendChild(script);
    }));
  }
  return loaded.get(src);
}

// A program's module: NAME.js, or NAME.traced.js, which shows the trace of its calls.
export function moduleName(name, traced) {
  return traced ? name + ".traced" : name;
}

// The program's module factory (textscreen_NAME, textscreen_NAME_traced), loading its script if
// the page lacks it.
export async function factoryOf(name, traced) {
  const global = "textscreen_" + name + (traced ? "_traced" : "");
  const src = moduleName(name, traced) + ".js";
  if (!window[global]) await loadScript(src);
  if (typeof window[global] !== "function") throw new Error(src + " holds no " + global);
  return window[global];
}

// Compiled modules, by module name (NAME or NAME.traced): a run again instantiates the same
// module anew.
const compiled = new Map();

// How a new instance gets its compiled module: compiled once per program and kept, so that a run
// again only instantiates it. A load or compile that fails is handed to `failed`, which says so.
export function moduleOptions(name, failed) {  // name: the module's, "keytest" or "keytest.traced"
  const instantiate = (module, imports, receive) =>
    WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
  if (compiled.has(name)) {
    return {
      instantiateWasm(imports, receive) {
        instantiate(compiled.get(name), imports, receive).catch(failed);
        return {};
      },
    };
  }
  // The self-contained page's runtime compiles the bytes it holds inlined, each run anew (a small
  // module compiles in a few milliseconds); nothing of the browser's own is patched for it.
  if (selfContained) return {};
  const address = name + ".wasm";
  return {
    instantiateWasm(imports, receive) {
      fetch(address)
        .then((response) => {
          if (!response.ok) throw new Error("cannot load " + address + ": " + response.status + " " + response.statusText);
          return WebAssembly.compileStreaming(response);
        })
        .then((module) => {
          compiled.set(name, module);
          return instantiate(module, imports, receive);
        })
        .catch(failed);
      return {};
    },
  };
}

// The source view's highlighter and the sources of program `name`, loaded where the page lacks
// them: {hljs, sources} ([{file, text}], none for a program built without them).
export async function sourcesOf(name) {
  const wanted = [];
  if (!window.hljs) wanted.push(loadScript("highlighter.js"));
  if (!window.textscreenSources?.[name]) wanted.push(loadScript(name + ".source.js"));
  await Promise.all(wanted);
  return { hljs: window.hljs, sources: window.textscreenSources?.[name] || [] };
}
