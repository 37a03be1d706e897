// The page of the eleven programs: pick one, it runs on the screen below. A program's button
// runs it afresh, also while it runs.
import { TEXTSCREEN_PROGRAMS, TEXTSCREEN_PROGRAM_LINES } from "./programs.js";
import { TextScreen } from "./screen.js";
import { studyPanel } from "./lesson_link.js";

const picker = document.getElementById("programs");
const view = new TextScreen(document.getElementById("screen"));
// The page's screen and its source panel, for the benchmark and the screenshot script that drive
// the page.
window.textscreenView = view;
window.textscreenLesson = studyPanel(view);

function pick(name) {
  for (const button of picker.querySelectorAll("button")) {
    button.setAttribute("aria-pressed", String(button.dataset.program === name));
  }
  history.replaceState(null, "", "#" + name);
  view.run(name);
}

// Each program's button, and beside it its line of programs.txt.
for (const name of TEXTSCREEN_PROGRAMS) {
  const item = document.createElement("li");
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = name;
  button.dataset.program = name;
  button.addEventListener("click", () => pick(name));
  const line = document.createElement("span");
  line.textContent = TEXTSCREEN_PROGRAM_LINES[name];
  item.append(button, " ", line);
  picker.appendChild(item);
}

// The program named after the page's address (index.html#tris), keytest where none is named; a
// lesson's link says more after it (#keytest/keys=a/record=120, web/lesson_address.js).
function pickFromAddress() {
  const wanted = location.hash.slice(1).split("/")[0];
  pick(TEXTSCREEN_PROGRAMS.includes(wanted) ? wanted : "keytest");
}
window.addEventListener("hashchange", pickFromAddress);
pickFromAddress();
