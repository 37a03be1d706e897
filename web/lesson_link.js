// A lesson's link: the page's address names the program, the keys typed and the call selected
// (web/lesson_address.js), and opening such a link brings the page to that point. The program's
// source opens beside the screen on request, loading only then what it needs: the source view
// and the stepper, the highlighter and the program's sources (a self-contained page holds them
// all).
import { isSelfContained, sourcesOf } from "./loader.js";
import { lessonFragment, readLesson } from "./lesson_address.js";

// The lesson in the page's address, replacing the one there.
function writeLesson(lesson) {
  const hash = lessonFragment(lesson);
  if (location.hash !== hash) history.replaceState(null, "", hash);
}

// The stepper's module and its style, where the page lacks them.
async function loadStepper() {
  if (!isSelfContained() && !document.querySelector("link[data-study]")) {
    const style = document.createElement("link");
    style.rel = "stylesheet";
    style.href = "study.css";
    style.dataset.study = "";
    document.head.append(style);
  }
  return (await import("./stepper.js")).Stepper;
}

// The panel beside the screen of `view` (a TextScreen), in the page's #study: closed, it costs
// the page nothing. Made before the page picks its program, so that it reads the address's
// lesson first.
export function studyPanel(view) {
  const panel = document.createElement("details");
  panel.className = "study";
  const title = document.createElement("summary");
  title.textContent = "The program's source, and its calls one at a time";
  const body = document.createElement("div");
  panel.append(title, body);
  document.getElementById("study")?.append(panel);
  const study = { view, panel, body, stepper: null, opened: null };
  panel.addEventListener("toggle", () => {
    if (panel.open) {
      open(study, null);
      if (study.stepper) document.body.classList.add("studying");
    } else {
      document.body.classList.remove("studying");
    }
    view.scale();
  });
  // A link with keys or a call opens the panel at that point, once the page has picked its
  // program; a malformed one opens it to say so.
  const follow = (hash) => {
    const lesson = readLesson(hash);
    if (lesson.keys === null && lesson.record === null && !lesson.malformed) return;
    setTimeout(() => {
      panel.open = true;
      open(study, lesson);
    });
  };
  const first = location.hash;
  window.addEventListener("hashchange", () => follow(location.hash));
  window.addEventListener("DOMContentLoaded", () => follow(first));
  return study;
}

// Opens the panel: the program runs again from its start in the traced module, `lesson` (its
// keys and call) restored, the keys typed so far replayed where it has none.
function open(study, lesson) {
  if (study.opened) return study.opened.then(() => study.stepper && lesson && restore(study, lesson));
  study.opened = (async () => {
    const view = study.view;
    // All at once: the source is shown as soon as its scripts are in, while the traced module
    // loads.
    const [Stepper] = await Promise.all([loadStepper(), sourcesOf(view.name)]);
    document.body.classList.add("studying");
    view.scale();
    study.stepper = new Stepper(view, study.body, writeLesson);
    study.stepper.showProgram(view.name);
    // The program runs again once the source is drawn.
    await new Promise((drawn) => requestAnimationFrame(() => setTimeout(drawn)));
    if (lesson) restore(study, lesson);
    else study.stepper.restart({ codes: view.keyLog.codes.slice() });
  })();
  return study.opened;
}

function restore(study, lesson) {
  study.stepper.restart({
    keys: lesson.keys || "",
    mode: lesson.record === null ? "run" : lesson.record,
    note: lesson.malformed
      ? "The link is malformed (a % that starts no escape such as %3C): the program starts with no keys."
      : "",
  });
}
