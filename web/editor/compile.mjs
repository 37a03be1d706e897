// A student's program compiled for wasm32-wasip1 against the library, by clang and lld that are
// themselves WebAssembly: the same code in the page's worker (compile_worker.js) and in node (the
// tests, the build of the library itself). `toolchain` is the compiler's module ({runClang,
// runLLVM}, from its bundle.js); `library` is what the build put in the site: {files: {path:
// text}, archive: the bytes of libtextscreen.a, pch: those of textscreen.pch}, the files being the program-facing headers
// (include/), the headers the generated main includes (private/) and the build's templates of the
// main and the check of NAME::run (templates/).
import { asyncifyImports } from "./suspending.js";

// How a program is compiled: as the native starter's build warns. The library's headers are the
// system's to the program's compile, as an installed package's are to the native build: what is
// said is said of the program's own lines.
export const programFlags = ["-std=c++20", "-Os", "-Wall", "-Wextra", "-Wconversion"];
// The program-facing headers, all of them, precompiled at build time with programFlags
// (textscreen.pch): a program's compile reads them there, as if included first, in a fraction of
// the time their text takes; pchSource, the header it is made of, comes with the library's files,
// since the compiler checks that it is there.
export const pchUnit = "textscreen.pch";
export const pchSource = "pch/textscreen.hpp";
// The include folders of the library's own parts, for the generated main (web/run_on_web.hpp)
// and for the library's sources at build time.
export const privateIncludes = ["machine", "keyboard", "picture", "web"].map((part) => "private/" + part);
// The module's stack (the firmware's picture lives on the heap), the key the page hands it
// and the start of the page's own instance (page_calls_wasm.cpp: nothing of the program calls them).
// and the room a module rewritten by Asyncify saves its calls in (textscreen_suspend_room).
const linkFlags = ["-Wl,-z,stack-size=1048576", "-Wl,--undefined=textscreen_queue_key",
  "-Wl,--undefined=textscreen_start_keys", "-Wl,--undefined=textscreen_suspend_room"];

// {"a/b.hpp": text} as the compiler's file tree: {a: {"b.hpp": text}}.
export function treeOf(files) {
  const root = {};
  for (const [path, contents] of Object.entries(files)) {
    const parts = path.split("/");
    let dir = root;
    for (const part of parts.slice(0, -1)) dir = dir[part] ??= {};
    dir[parts.at(-1)] = contents;
  }
  return root;
}

// A program's name: a lower-case C++ identifier, the namespace of its run() (the build's rule,
// cmake/textscreen_program.cmake, in its first part; the rest of it is the compiler's).
export function nameFault(name) {
  if (typeof name !== "string" || !/^[a-z][a-z0-9_]*$/.test(name) || name.includes("__"))
    return "'" + name + "' is not a lower-case C++ identifier (a to z, digits and _, a letter first, never two _ together)";
  return null;
}

// The compiler's and the linker's messages as a list: {file, line, column, severity, message};
// a message that names no place (the linker's, the compiler's of itself) has file, line and
// column null.
export function parseDiagnostics(log) {
  const diagnostics = [];
  for (const text of log.split("\n")) {
    const at = /^(.+?):(\d+):(\d+): (error|warning|note|fatal error): (.*)$/.exec(text);
    if (at) {
      diagnostics.push({
        file: at[1].replace(/^\.\//, ""), line: Number(at[2]), column: Number(at[3]),
        severity: at[4] === "fatal error" ? "error" : at[4], message: at[5],
      });
      continue;
    }
    const linker = /^(?:wasm-ld: |clang\+\+: )?(error|warning|fatal error): (.*)$/.exec(text);
    if (linker) {
      const severity = linker[1] === "fatal error" ? "error" : linker[1];
      diagnostics.push({ file: null, line: null, column: null, severity, message: linker[2] });
    }
  }
  return diagnostics;
}

function filled(template, values) {
  return template.replace(/@(\w+)@/g, (whole, key) => (key in values ? String(values[key]) : whole));
}

// The check that NAME.cpp defines void NAME::run(), as the native build makes it: NAME.cpp, then
// the check on the line after its end, so that what the compiler says there names NAME.cpp.
// Returns the unit to compile and the check's line and words (the static_assert's, less the
// build's function that the editor's student never sees).
function programCheck(library, name, source) {
  const template = library.files["templates/program_check.cpp.in"];
  const lines = source.split("\n");
  const lineCount = source.endsWith("\n") ? lines.length - 1 : lines.length;
  const checkLine = lineCount + 1;
  const words = /"textscreen_add_program\(@name@\): ([^"]*)"/.exec(template)[1];
  return {
    unit: filled(template, { name, source_path: name + ".cpp", check_line: checkLine }),
    line: checkLine,
    words: filled(words, { name }),
  };
}

// The diagnostics of a program without its run(): what the compiler said on the check's line,
// or the linker of NAME::run() undefined, said as the check says it, once.
function sayMissingRun(diagnostics, name, check) {
  const file = name + ".cpp";
  const isCheck = (d) =>
    (d.file === file && d.line === check.line) ||
    (d.file === null && d.message.includes("undefined symbol: " + name + "::run()"));
  const found = diagnostics.find((d) => d.severity === "error" && isCheck(d));
  if (!found) return diagnostics;
  const kept = diagnostics.filter((d) => !isCheck(d));
  kept.push({ file, line: check.line, column: 1, severity: "error", message: check.words });
  return kept;
}

// Loads the compiler's files (once for the toolchain's module: a later call returns at once),
// telling `onProgress` {loaded, total} in bytes as they come.
const loadedToolchains = new WeakSet();
export async function loadToolchain(toolchain, onProgress) {
  if (loadedToolchains.has(toolchain)) return;
  const ignore = () => {};
  const fetchProgress = ({ doneLength, totalLength }) => onProgress?.({ loaded: doneLength, total: totalLength });
  await toolchain.runClang(["clang", "--version"], {}, { stdout: ignore, stderr: ignore, fetchProgress });
  loadedToolchains.add(toolchain);
}

// Runs one command of the toolchain; returns {ok, files, log}.
async function run(toolchain, args, tree) {
  const decoder = new TextDecoder();
  let log = "";
  const collect = (bytes) => {
    if (bytes) log += decoder.decode(bytes, { stream: true });
  };
  const options = { stdout: collect, stderr: collect };
  try {
    const files = await toolchain.runClang(args, tree, options);
    return { ok: true, files, log };
  } catch (error) {
    if (error && typeof error.code === "number" && error.files) return { ok: false, files: error.files, log };
    throw error;
  }
}

// The linked module `bytes` rewritten by Binaryen's Asyncify pass (`binaryen`, the npm package's
// module), for an engine without Promise Integration: the calls of the page that wait
// (suspending.js's asyncifyImports) unwind the module and wind it back, as suspending.js drives
// it. Only the functions that can reach them are rewritten, and not optimized after: the
// optimization takes four times as long (0.7 s against 0.15 s for the starter, at each Run) to
// save a third of the module's bytes, which are never downloaded, and a tenth of a frame's time
// (bench/editor_asyncify_bench.mjs prints the figures). Returns {wasm: Uint8Array, ms, bytesBefore, bytesAfter}.
export function asyncified(binaryen, bytes) {
  const began = performance.now();
  const module = binaryen.readBinary(bytes);
  try {
    binaryen.setOptimizeLevel(0);
    binaryen.setShrinkLevel(0);
    binaryen.setPassArgument("asyncify-imports", asyncifyImports.join(","));
    module.runPasses(["asyncify"]);
    const wasm = module.emitBinary();
    return { wasm, ms: Math.round(performance.now() - began), bytesBefore: bytes.byteLength, bytesAfter: wasm.byteLength };
  } finally {
    module.dispose();
  }
}

// The mains a program is linked with: the page's (web_main.cpp.in), or the check of a case of an
// assignment (check_main.cpp.in, with the checking library: library.checkArchive, the bytes of
// libtextscreen_check.a, and wasm's setjmp, which the check's run ends by).
const mains = {
  page: { template: "templates/web_main.cpp.in", flags: [], archives: [], libraries: [], link: linkFlags },
  check: {
    template: "templates/check_main.cpp.in",
    flags: ["private/virtual", "private/trace", "private/files", "private/snapshot"].flatMap((p) => ["-isystem", p]),
    archives: ["libtextscreen_check.a"],
    libraries: ["-lsetjmp"],
    link: [linkFlags[0]],
  },
};

// Compiles {name, source} (NAME.cpp) with the library and links it with libtextscreen.a and the
// generated main (`main`: "page", or "check"): {ok, diagnostics, wasm (ArrayBuffer, or null), log,
// asyncify}. With `binaryen` (the npm package's module) the module is rewritten by asyncified, and
// `asyncify` says what that cost ({ms, bytesBefore, bytesAfter}; null without).
export async function compileProgram(toolchain, library, { name, source }, { onProgress, main = "page", binaryen } = {}) {
  const fault = nameFault(name);
  if (fault) {
    const message = "the program's name: " + fault;
    return { ok: false, diagnostics: [{ file: null, line: null, column: null, severity: "error", message }], wasm: null, log: message };
  }
  const check = programCheck(library, name, source);
  const tree = treeOf(library.files);
  tree[name + ".cpp"] = source;
  tree[name + ".check.cpp"] = check.unit;
  const linked = mains[main];
  tree[name + "_web_main.cpp"] = filled(library.files[linked.template], { name });
  tree["libtextscreen.a"] = library.archive;
  if (main === "check") tree["libtextscreen_check.a"] = library.checkArchive;
  tree[pchUnit] = library.pch;
  const steps = [
    ["clang++", ...programFlags, "-isystem", "include", "-include-pch", pchUnit, "-c", name + ".check.cpp", "-o", name + ".o"],
    ["clang++", ...programFlags, "-isystem", "include", ...privateIncludes.flatMap((p) => ["-isystem", p]), ...linked.flags, "-c", name + "_web_main.cpp", "-o", "main.o"],
    ["clang++", name + ".o", "main.o", ...linked.archives, "libtextscreen.a", ...linked.libraries, ...linked.link, "-o", name + ".wasm"],
  ];
  let log = "";
  let files = tree;
  let ok = true;
  await loadToolchain(toolchain, onProgress);
  for (const args of steps) {
    const step = await run(toolchain, args, files);
    log += step.log;
    files = step.files;
    if (!step.ok) {
      ok = false;
      break;
    }
  }
  const diagnostics = sayMissingRun(parseDiagnostics(log), name, check);
  let bytes = ok ? files[name + ".wasm"] : null;
  let asyncify = null;
  if (bytes && binaryen) {
    asyncify = asyncified(binaryen, bytes);
    bytes = asyncify.wasm;
    delete asyncify.wasm;
  }
  const wasm = bytes ? bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) : null;
  return { ok, diagnostics, wasm, log, asyncify };
}
