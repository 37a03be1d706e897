// A lesson's link: the page's address names the program, the keys typed and the call selected,
// #keytest/keys=a<F1>/record=120 (the keys as the snapshot tool's --keys takes them), and
// opening such a link brings the page to that point. This script also opens the program's source
// beside the screen on request, loading only then what it needs: the source view and the
// stepper, the highlighter and the program's sources (a self-contained page holds them all).
"use strict";

window.textscreenLesson = (() => {
  // {program, keys, record, malformed} of an address's fragment; keys and record null where it
  // says none. A part with a % that starts no escape (keys=5%, %E0%A4%A) makes the link
  // malformed: it then says no keys and no call.
  function read(hash) {
    const decode = (text) => {
      try {
        return decodeURIComponent(text);
      } catch {
        return null;
      }
    };
    const malformed = { program: "", keys: null, record: null, malformed: true };
    const parts = hash.replace(/^#/, "").split("/");
    const program = decode(parts[0] || "");
    if (program === null) return malformed;
    const lesson = { program, keys: null, record: null, malformed: false };
    for (const part of parts.slice(1)) {
      const eq = part.indexOf("=");
      if (eq < 0) continue;
      const value = decode(part.slice(eq + 1));
      if (value === null) return malformed;
      if (part.slice(0, eq) === "keys") lesson.keys = value;
      if (part.slice(0, eq) === "record" && /^\d+$/.test(value)) lesson.record = Number(value);
    }
    return lesson;
  }

  // The fragment of a lesson, its keys kept readable: only what would end a part or the address
  // is encoded.
  function fragment({ program, keys, record }) {
    let hash = "#" + program;
    if (keys) hash += "/keys=" + keys.replace(/[%/#?\s]/g, (c) => encodeURIComponent(c));
    if (record !== null && record !== undefined) hash += "/record=" + record;
    return hash;
  }

  function write(lesson) {
    const hash = fragment(lesson);
    if (location.hash !== hash) history.replaceState(null, "", hash);
  }

  const loaded = new Set();
  function load(src) {
    if (loaded.has(src)) return Promise.resolve();
    loaded.add(src);
    return loadScript(src); // web/screen.js
  }

  // The source view's scripts and the program's sources, where the page lacks them.
  async function loadSources(name) {
    const wanted = [];
    if (!window.hljs) wanted.push(load("highlighter.js"));
    if (!window.SourceView) wanted.push(load("source_view.js"));
    if (!(window.textscreenSources && window.textscreenSources[name])) wanted.push(load(name + ".source.js"));
    await Promise.all(wanted);
  }

  async function loadStepper() {
    if (!window.TEXTSCREEN_SELF_CONTAINED && !document.querySelector("link[data-study]")) {
      const style = document.createElement("link");
      style.rel = "stylesheet";
      style.href = "study.css";
      style.dataset.study = "";
      document.head.append(style);
    }
    if (!window.Stepper) await load("stepper.js");
  }

  // The panel beside the screen: closed, it costs the page nothing.
  const container = document.getElementById("study");
  let stepper = null;
  let opened = null;
  const panel = document.createElement("details");
  panel.className = "study";
  const title = document.createElement("summary");
  title.textContent = "The program's source, and its calls one at a time";
  const body = document.createElement("div");
  panel.append(title, body);
  if (container) container.append(panel);

  // Opens the panel: the program runs again from its start in the traced module, `lesson` (its
  // keys and call) restored, the keys typed so far replayed where it has none.
  function open(lesson) {
    if (opened) return opened.then(() => stepper && lesson && restore(lesson));
    opened = (async () => {
      const view = window.textscreenView;
      // All at once: the source is shown as soon as its scripts are in, while the traced module
      // loads.
      await Promise.all([loadStepper(), loadSources(view.name)]);
      document.body.classList.add("studying");
      view.scale();
      stepper = new Stepper(view, body);
      stepper.showProgram(view.name);
      // The program runs again once the source is drawn.
      await new Promise((drawn) => requestAnimationFrame(() => setTimeout(drawn)));
      if (lesson) restore(lesson);
      else stepper.restart({ codes: view.keyLog.codes.slice() });
    })();
    return opened;
  }

  function restore(lesson) {
    stepper.restart({
      keys: lesson.keys || "",
      mode: lesson.record === null ? "run" : lesson.record,
      note: lesson.malformed
        ? "The link is malformed (a % that starts no escape such as %3C): the program starts with no keys."
        : "",
    });
  }

  panel.addEventListener("toggle", () => {
    if (panel.open) {
      open(null);
      if (stepper) document.body.classList.add("studying");
    } else {
      document.body.classList.remove("studying");
    }
    if (window.textscreenView) window.textscreenView.scale();
  });

  // A link with keys or a call opens the panel at that point, once the page has picked its
  // program (web/page.js, after this script); a malformed one opens it to say so.
  function follow(hash) {
    const lesson = read(hash);
    if (lesson.keys === null && lesson.record === null && !lesson.malformed) return;
    setTimeout(() => {
      panel.open = true;
      open(lesson);
    });
  }
  const first = location.hash;
  window.addEventListener("hashchange", () => follow(location.hash));
  window.addEventListener("DOMContentLoaded", () => follow(first));

  return { read, fragment, write, loadSources, open, get stepper() { return stepper; } };
})();
