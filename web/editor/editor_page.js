// The editor page (editor.html): NAME.cpp in a code editor, its name checked as ./run new checks
// it, Run compiling it and running it on the programs' page's screen beside the editor, the
// compiler's diagnostics on their lines and listed under the editor; the program kept in the
// browser's storage, downloaded, or carried whole by a link.
import { EditorView, basicSetup } from "codemirror";
import { cpp } from "@codemirror/lang-cpp";
import { syntaxHighlighting } from "@codemirror/language";
import { lintGutter, setDiagnostics } from "@codemirror/lint";
import { classHighlighter } from "@lezer/highlight";
import { TEXTSCREEN_PROGRAMS } from "../programs.js";
import { TextScreen } from "../screen.js";
import { sourcesOf } from "../loader.js";
import starterTemplate from "../../cmake/starter/program.cpp.in";
import * as stubCompiler from "./compiler_stub.js";
import { diagnosticText, placeDiagnostics } from "./diagnostics.js";
import { oneSource } from "./example_copy.js";
import { programNameFault } from "./program_name.js";
import { isShareFragment, programOfFragment, shareFragment } from "./share_link.js";
import { starterSource } from "./starter.js";
import * as pageCompiler from "./page_compiler.js";
import { setUpCheck } from "./check_page.js";

// The tests take the stub, which needs no compiler: editor.html?compiler=stub.
const compiler = new URLSearchParams(location.search).get("compiler") === "stub" ? stubCompiler : pageCompiler;

const STORAGE_KEY = "textscreen-editor";
const FIRST_NAME = "hello";

const byId = (id) => document.getElementById(id);
const nameField = byId("program-name");
const nameFault = byId("name-fault");
const runButton = byId("run");
const downloadButton = byId("download");
const status = byId("editor-status");
const list = byId("diagnostics");
const progressRow = document.querySelector(".compiler-progress");
const progress = byId("compiler-progress");
const shareRow = document.querySelector(".share-row");
const shareField = byId("share-link");

const say = (text) => {
  status.textContent = text;
};
const setState = (state) => {
  document.body.dataset.editor = state;
};

// -- what is kept: the name and the text, in the browser's storage --

function stored() {
  try {
    const kept = JSON.parse(localStorage.getItem(STORAGE_KEY));
    if (kept && typeof kept.name === "string" && typeof kept.source === "string") return kept;
  } catch {}
  return null;
}

let keepFailed = false;
// Keeps the program; a storage that refuses it (full, or turned off) is said, once until it takes
// it again: the text stays in the editor, and Download saves it.
function keep() {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify({ name: nameField.value, source: editor.state.doc.toString() }));
    if (keepFailed) say("The program is kept in this browser again.");
    keepFailed = false;
  } catch (error) {
    if (!keepFailed) {
      const why = error?.name === "QuotaExceededError" ? "its storage is full" : "it keeps nothing for this page";
      say(`This browser cannot keep the program (${why}): it is in the editor still; Download saves it as a file.`);
    }
    keepFailed = true;
  }
}

let keepTimer = null;
function keepSoon() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(keep, 300);
}
addEventListener("pagehide", () => {
  clearTimeout(keepTimer);
  keep();
});

// -- the editor --

const first = stored() || { name: FIRST_NAME, source: starterSource(starterTemplate, FIRST_NAME) };
nameField.value = first.name;

const editor = new EditorView({
  doc: first.source,
  extensions: [
    basicSetup,
    cpp(),
    // The syntax's colours are the page's (tok-* classes in editor.css), each readable on the
    // editor's white.
    syntaxHighlighting(classHighlighter),
    lintGutter(),
    // tabindex: the editor counts as the focusable part of its scrolled box for the tools that
    // check the page (it takes the focus with or without it).
    EditorView.contentAttributes.of({ "aria-label": "The program's source", tabindex: "0" }),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) keepSoon();
    }),
  ],
  parent: byId("editor"),
});

function setProgram(name, source) {
  nameField.value = name;
  editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: source } });
  showName();
  showDiagnostics([]);
  keep();
}

// -- the name --

let shownName = nameField.value;
// The name's fault said under it; the download's label follows it. A starter's text untouched
// since it was filled in is filled in anew for the new name (its namespace is the name).
function showName() {
  const name = nameField.value;
  const fault = programNameFault(name);
  nameFault.textContent = fault;
  nameField.setAttribute("aria-invalid", String(Boolean(fault)));
  downloadButton.textContent = "Download " + (fault ? "the program" : name + ".cpp");
  if (!fault && name !== shownName && !programNameFault(shownName) &&
      editor.state.doc.toString() === starterSource(starterTemplate, shownName)) {
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: starterSource(starterTemplate, name) } });
  }
  if (!fault) shownName = name;
  return fault;
}
nameField.addEventListener("input", () => {
  showName();
  keepSoon();
});

// -- diagnostics: marked in the editor, listed under it --

function moveTo(from, to) {
  editor.dispatch({ selection: { anchor: from, head: to }, effects: EditorView.scrollIntoView(from, { y: "center" }) });
}

function showDiagnostics(diagnostics) {
  const file = nameField.value + ".cpp";
  const placed = placeDiagnostics(editor.state.doc.toString(), file, diagnostics);
  const marked = placed.filter((d) => d.from !== null)
    .map((d) => ({ from: d.from, to: d.to, severity: d.severity === "note" ? "info" : d.severity, message: d.message }));
  editor.dispatch(setDiagnostics(editor.state, marked));
  list.replaceChildren(...placed.map((d) => {
    const item = document.createElement("li");
    item.className = d.severity;
    if (d.from === null) {
      item.textContent = diagnosticText(d);
    } else {
      const go = document.createElement("button");
      go.type = "button";
      go.textContent = diagnosticText(d);
      go.addEventListener("click", () => {
        moveTo(d.from, d.from);
        editor.focus();
      });
      item.append(go);
    }
    return item;
  }));
  // The first error in view, the cursor at it.
  const firstError = placed.find((d) => d.from !== null && d.severity === "error");
  if (firstError) moveTo(firstError.from, firstError.from);
}

// -- Run --

const view = new TextScreen(byId("screen"), { trace: false });
view.title.textContent = "No program yet: Run compiles the editor's and runs it here";
// The screen and the editor, for the tests that drive the page.
window.textscreenView = view;
window.textscreenEditor = editor;

const fromFile = location.protocol === "file:";
if (fromFile) runButton.disabled = true; // the note on file:// says why

function showProgress({ loaded, total }) {
  progressRow.hidden = !(total > 0 && loaded < total);
  progress.max = total || 1;
  progress.value = loaded;
}

let compiles = 0;
runButton.addEventListener("click", async () => {
  const name = nameField.value;
  const fault = showName();
  if (fault) {
    say("Run needs a good name: " + fault);
    nameField.focus();
    return;
  }
  const source = editor.state.doc.toString();
  keep();
  const compile = ++compiles;
  setState("compiling");
  say("Compiling " + name + ".cpp");
  let result;
  try {
    result = await compiler.compileProgram({ name, source }, { onProgress: showProgress });
  } catch (error) {
    if (compile !== compiles) return;
    setState("failed");
    say("The compiler could not run: " + (error?.message ?? String(error)));
    return;
  } finally {
    progressRow.hidden = true;
  }
  if (compile !== compiles) return;
  showDiagnostics(result.diagnostics);
  const errors = result.diagnostics.filter((d) => d.severity === "error").length;
  if (!result.ok) {
    setState("errors");
    if (errors) {
      say(`${name}.cpp does not compile: ${errors} error${errors === 1 ? "" : "s"}, listed under the editor.`);
    } else {
      // No diagnostic to place (the linker's failure, say): the compiler's log under the editor.
      say(`${name}.cpp does not compile: the compiler's log is under the editor.`);
      for (const line of (result.log || "").split("\n").filter(Boolean)) {
        const item = document.createElement("li");
        item.className = "error";
        item.textContent = line;
        list.append(item);
      }
    }
    return;
  }
  setState("running");
  say(result.diagnostics.length ? `${name}.cpp compiled with ${result.diagnostics.length} warning(s); it runs.` : `${name}.cpp compiled; it runs.`);
  view.run(name, compiler.compiledFactory(result.wasm));
});

// -- Download, the link --

downloadButton.addEventListener("click", () => {
  const name = programNameFault(nameField.value) ? "program" : nameField.value;
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([editor.state.doc.toString()], { type: "text/x-c++src" }));
  link.download = name + ".cpp";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
});

byId("share").addEventListener("click", async () => {
  const fault = showName();
  if (fault) {
    say("A link needs a good name: " + fault);
    nameField.focus();
    return;
  }
  const fragment = await shareFragment({ name: nameField.value, source: editor.state.doc.toString() });
  const address = new URL(location.href);
  address.hash = fragment;
  shareField.value = address.href;
  shareRow.hidden = false;
  shareField.select();
  try {
    await navigator.clipboard.writeText(address.href);
    say("The link is copied: it opens this program in the editor, which runs it when Run is pressed.");
  } catch {
    say("The link is under the buttons (this browser did not let the page copy it).");
  }
});

// A link's program in the editor, not run until Run; the address loses its fragment, so that a
// reload keeps what is edited since. A link that holds no program is said, the editor unchanged.
async function openLink() {
  if (!location.hash || !isShareFragment(location.hash)) return;
  const fragment = location.hash;
  history.replaceState(null, "", location.pathname + location.search);
  try {
    const { name, source } = await programOfFragment(fragment);
    setProgram(name, source);
    say(`The link's program ${name}.cpp is in the editor (Ctrl+Z there brings back what was there before); Run runs it.`);
  } catch (error) {
    say("The link was not opened: " + error.message + ". The editor keeps what it had.");
  }
}
addEventListener("hashchange", openLink);

// -- one of the eleven as a copy --

const examples = byId("example");
for (const name of TEXTSCREEN_PROGRAMS) examples.add(new Option(name, name));
byId("open-example").addEventListener("click", async () => {
  const name = examples.value;
  try {
    const { sources } = await sourcesOf(name);
    if (!sources.length) throw new Error("the site holds no sources of " + name);
    setProgram(name, oneSource(sources));
    say(`A copy of ${name} is in the editor (Ctrl+Z there brings back what was there before).`);
  } catch (error) {
    say("The copy of " + name + " could not be opened: " + error.message);
  }
});

// -- Check: the program against a teacher's assignment --

const checked = setUpCheck({
  view,
  compiler,
  showDiagnostics,
  program: () => {
    const fault = showName();
    if (fault) {
      say("Check needs a good name: " + fault);
      nameField.focus();
      return null;
    }
    keep();
    return { name: nameField.value, source: editor.state.doc.toString() };
  },
});

showName();
setState("editing");
Promise.all([openLink(), checked]).then(() => {
  document.body.dataset.ready = "true";
});
