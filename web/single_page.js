// The self-contained page of one program (web/single.html): every script it needs is inlined
// before this module, which the build bundles with the page's own modules into one.
import { markSelfContained } from "./loader.js";
import { TextScreen } from "./screen.js";
import { studyPanel } from "./lesson_link.js";

markSelfContained();
const view = new TextScreen(document.getElementById("screen"));
window.textscreenView = view;
studyPanel(view);
view.run(document.documentElement.dataset.program);
