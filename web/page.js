// The page of the eleven programs: pick one, it runs on the screen below; full screen locks the
// keyboard so that the keys a browser keeps for itself reach the program.
"use strict";

const picker = document.getElementById("programs");
const view = new TextScreen(document.getElementById("screen"));
window.textmodeView = view;
const fullScreen = document.getElementById("full-screen");
const keyNote = document.getElementById("key-note");

const KEPT = "Ctrl+W, Ctrl+T, Ctrl+N, Ctrl+Tab, Alt+F4";
// While a program runs, the screen takes every key of the PC keyboard, Tab included.
const NOTE =
  "While a program runs, the screen takes every key, Tab too (click outside it to leave). " +
  "The browser keeps " + KEPT + " for itself; in full screen they reach the program.";
keyNote.textContent = NOTE;

function pick(name) {
  if (name === view.name && view.running) return;
  for (const button of picker.querySelectorAll("button")) {
    button.setAttribute("aria-pressed", String(button.dataset.program === name));
  }
  history.replaceState(null, "", "#" + name);
  view.run(name);
}

for (const name of TEXTMODE_PROGRAMS) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = name;
  button.dataset.program = name;
  button.addEventListener("click", () => pick(name));
  picker.appendChild(button);
}

fullScreen.addEventListener("click", async () => {
  try {
    await view.root.requestFullscreen();
    if (navigator.keyboard && navigator.keyboard.lock) {
      await navigator.keyboard.lock();
      keyNote.textContent =
        "Full screen, keyboard locked: " + KEPT + " reach the program. Hold Esc to leave.";
    } else {
      keyNote.textContent =
        "Full screen; this browser cannot lock the keyboard, so it still keeps " + KEPT + ".";
    }
  } catch (error) {
    keyNote.textContent = "Full screen was refused: " + error.message;
  }
  view.canvas.focus();
});
document.addEventListener("fullscreenchange", () => {
  if (!document.fullscreenElement) {
    if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    keyNote.textContent = NOTE;
  }
});

// The program named after the page's address (index.html#tris), keytest where none is named; a
// lesson's link says more after it (#keytest/keys=a/record=120, web/lesson_link.js).
function pickFromAddress() {
  const wanted = location.hash.slice(1).split("/")[0];
  pick(TEXTMODE_PROGRAMS.includes(wanted) ? wanted : "keytest");
}
window.addEventListener("hashchange", pickFromAddress);
pickFromAddress();
