// One program's screen on a page: a canvas of the picture's size (TEXTSCREEN_PICTURE, which the
// build writes from the library's; one pixel of the canvas to one device pixel, or a whole
// multiple of it), the 25 rows as text, a status line, the keys, the beep and the end. Several
// can run on one page, each its own module instance. The module calls the `screen` a run hands
// it (named as its imports, textscreen/web/web_firmware.cpp: screen_read_key is readKey); the
// page calls the `firmware` it hands back at its start. The root's data-state says where the
// program stands: starting, running, waiting (for a key, none queued), stopped (after a call),
// ended, interrupted (by Stop) or failed.
import { TEXTSCREEN_PICTURE } from "./picture_size.js";
import { TEXTSCREEN_PROGRAM_LINES } from "./programs.js";
import { button, element } from "./dom.js";
import { speaker } from "./speaker.js";
import { factoryOf, isSelfContained, moduleName, moduleOptions } from "./loader.js";
import { KeyLog } from "./key_log.js";
import { statusText } from "./status_text.js";
import { CanvasFit } from "./canvas_fit.js";
import { FullScreen } from "./full_screen.js";
import { TextField } from "./text_field.js";
import { Blinker } from "./blink.js";
import { Keys, runTakesFocus } from "./keys.js";
import { TracePanel } from "./trace_panel.js";
import { ScreenText } from "./screen_text.js";
import { PcKeyboard } from "./pc_keyboard.js";
import { pageTurn, stopButton } from "./page_turn.js";

// The screen's parts in `root`: over the screen the program's name and what it shows; the stage
// (the canvas, the part shown in full screen); the status line with its buttons: Stop, which ends
// the running program, and the one that runs it afresh at any time, also while it runs.
function buildStage(screen, root) {
  screen.root = root;
  root.classList.add("textscreen");
  root.textscreen = screen;
  screen.title = element("h2", "program-title");
  screen.stage = element("div", "stage");
  const canvas = element("canvas");
  canvas.width = TEXTSCREEN_PICTURE.width;
  canvas.height = TEXTSCREEN_PICTURE.height;
  canvas.tabIndex = 0;
  canvas.setAttribute("role", "img");
  canvas.setAttribute("aria-label", "The program's screen; the text of its rows follows");
  screen.canvas = canvas;
  screen.context = canvas.getContext("2d");
  screen.stage.append(canvas);
  screen.status = element("p", "status");
  screen.status.setAttribute("role", "status");
  screen.again = button("Run again", () => screen.run(screen.name, screen.factory));
  screen.again.classList.add("again");
  const statusLine = element("div", "status-line");
  screen.stopButton = stopButton(screen);
  statusLine.append(screen.status, screen.stopButton, screen.again);
  return statusLine;
}

// The controls under the status line: full screen, the drawn PC keyboard under the canvas (in
// full screen too: shown by itself where the pointer is a finger, by its button elsewhere), the
// text field, the copy button.
function buildControls(screen) {
  const controls = element("div", "controls");
  controls.append(button("Full screen", () => screen.fullScreen.enter()));
  screen.keyboard = new PcKeyboard(screen, screen.stage);
  screen.keyboardButton = button("PC keyboard", () => screen.showKeyboard(screen.keyboard.root.hidden));
  controls.append(screen.keyboardButton);
  screen.textField = new TextField(screen);
  controls.append(screen.textField.label, screen.screenText.copy);
  return controls;
}

export class TextScreen {
  // Builds the screen inside `root`: the stage, the status line, the controls, the note on keys,
  // the trace, the text of the rows. {trace: false}: no trace panel (a program the page compiled
  // has no traced module).
  constructor(root, { trace = true } = {}) {
    const statusLine = buildStage(this, root);
    this.screenText = new ScreenText();
    this.fit = new CanvasFit(this);
    this.note = element("p", "key-note");
    this.fullScreen = new FullScreen({
      stage: this.stage, canvas: this.canvas, note: this.note, changed: () => this.scale(),
    });
    const controls = buildControls(this);
    root.append(this.title, this.stage, statusLine, controls, this.note);
    // The trace: opened, the program goes on in its traced module: run again there from its
    // start with the keys typed so far; closed, back in the default module the same way, unless
    // the stepper (which needs the traced module) is there. A self-contained page has no trace
    // panel (its stepper has the traced module inlined).
    this.traced = false;
    this.tracePanel = null;
    if (!isSelfContained() && trace) {
      this.tracePanel = new TracePanel((open) => {
        const traced = open || Boolean(this.extendScreen);
        if (traced !== this.traced && this.name) this.replay(traced);
      });
      root.append(this.tracePanel.root);
    }
    root.append(this.screenText.region, this.screenText.changes);
    this.name = null;
    this.factory = null; // the module factory of a program not the site's, or null
    this.runs = 0;
    this.frames = 0;
    this.blinker = new Blinker(this);
    this.keys = new Keys(this);
    this.forget();
    this.showKeyboard(matchMedia("(pointer: coarse)").matches);
    this.fit.watch();
  }

  scale() {
    this.fit.scale();
  }

  get times() {
    return this.fit.times;
  }

  showKeyboard(shown) {
    this.keyboard.root.hidden = !shown;
    this.keyboardButton.setAttribute("aria-pressed", String(shown));
    this.scale();
  }

  // The way out: the focus leaves the screen for the first control after it, and comes back
  // with the same key. In full screen the rest of the page takes no focus: full screen ends
  // first, and the focus moves once it has.
  async leave() {
    await this.fullScreen.leave();
    this.again.focus({ preventScroll: true });
  }

  // No program: what a run knows, as before its start.
  forget() {
    this.module = null;
    this.firmware = null; // what the page calls of the module, from its start
    this.running = false;
    this.beeps = 0;
    this.textField.dropped = 0;
    this.unheardBeeps = 0;
    this.exitStatus = null;
    this.keyLog = new KeyLog(); // the run's keys, for the stepper and a lesson's link
    this.firstShownAt = null;
    this.keys.forget();
    if (this.tracePanel) this.tracePanel.clear();
  }

  // Starts the program `name` afresh, in a new instance of its module: the site's (NAME.js), or
  // the one `factory` makes, a module factory of the same contract (a program compiled in the
  // editor's page: web/editor/run_compiled.js), which Run again and the trace's replay keep.
  async run(name, factory = null) {
    this.letGo();
    this.name = name;
    this.factory = factory;
    this.forget();
    this.started = performance.now();
    this.root.dataset.program = name;
    const line = TEXTSCREEN_PROGRAM_LINES[name];
    this.title.textContent = line ? name + ": " + line : name;
    this.root.dataset.state = "starting";
    this.say("starting " + name);
    this.running = true;
    if (runTakesFocus()) this.canvas.focus();
    const run = ++this.runs;
    const traced = this.traced;
    // A program that cannot be loaded or started says so in the status, and nothing runs.
    const failed = (error) => {
      if (run !== this.runs) return;
      this.running = false;
      this.root.dataset.state = "failed";
      this.say("could not start " + name + ": " + (error?.message ?? String(error)));
    };
    try {
      const made = factory ?? (await factoryOf(name, traced));
      if (run !== this.runs) return;
      this.module = Object.assign(
        { screen: this.screenOf(run), onAbort: (what) => failed(new Error("the module stopped: " + what)) },
        factory ? {} : moduleOptions(moduleName(name, traced), failed)
      );
      await made(this.module);
    } catch (error) {
      failed(error);
    }
  }

  // The object handed to run `run`'s factory becomes the module's screen; it answers only while
  // this run is the screen's latest: an instance left behind by a newer run draws nothing more.
  screenOf(run) {
    const current = () => run === this.runs;
    const screen = {
      start: (firmware) => current() && this.start(firmware),
      present: (pixels, text, blinking) => current() && this.present(pixels, text, blinking),
      beep: () => current() && this.beep(),
      trace: (lines) => current() && this.trace(lines),
      end: (status) => current() && this.end(status),
      readKey: () => (current() ? this.readKey() : new Promise(() => {})),
      delay: (ms) => (current() ? this.delay(ms) : new Promise(() => {})),
      yield: () => (current() ? this.yieldToPage() : new Promise(() => {})),
    };
    // The stepper (web/stepper.js) hears more of what the traced module says.
    if (this.extendScreen) this.extendScreen(screen, current);
    return screen;
  }

  // -- what the module calls (textscreen/web/web_firmware.cpp) --

  // The module is up: `firmware` is what the page calls of it.
  start(firmware) {
    this.firmware = firmware;
    this.root.dataset.state = "running";
  }

  present(pixels, text, blinking) {
    const clamped = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
    this.context.putImageData(new ImageData(clamped, this.canvas.width, this.canvas.height), 0, 0);
    this.frames++;
    // For the benchmark: since the page's navigation.
    this.shownAt = performance.now();
    if (this.firstShownAt === null) {
      this.firstShownAt = this.shownAt;
      this.scale();
      this.keys.passEarly();
    }
    if (text !== null) {
      this.screenText.show(text);
      this.blinker.setBlinking(blinking);
    }
    if (this.running) this.say("waiting for a key");
  }

  beep() {
    this.beeps++;
    if (!speaker.beep()) this.unheardBeeps++;
    this.say(this.state);
  }

  // The program ended with `status`: the picture stays.
  end(status) {
    this.running = false;
    this.exitStatus = status;
    this.blinker.setBlinking(false);
    this.root.dataset.state = "ended";
    this.say("ended with status " + status);
  }

  trace(lines) {
    if (this.tracePanel) this.tracePanel.add(lines);
  }

  readKey() {
    return this.keys.readKey();
  }

  // The page's turn between two frames of a program that computes without reading keys.
  yieldToPage() {
    this.say("running");
    return pageTurn();
  }

  // Stop: the program ends where it stands, its module let go (suspended at its frame, its wait
  // or its key read, it answers nothing more, as one left behind by a run again). The picture
  // stays, its blinks in their visible phase; Run again or the program's button starts it anew.
  stop() {
    if (!this.running) return;
    const waiting = this.root.dataset.state === "waiting";
    if (this.firmware && this.firstShownAt !== null) this.firmware.tick(0);
    this.runs++;
    this.letGo();
    this.running = false;
    this.blinker.setBlinking(false);
    this.root.dataset.state = "interrupted";
    this.say("stopped with Stop while it " + (waiting ? "waited for a key" : "was running"));
  }

  // A module that runs off the page's thread (a compiled program's worker) is ended where the page
  // lets it go; the page's own modules, suspended, need nothing.
  letGo() {
    this.module?.letGo?.();
  }

  // The program in its traced module (or back in its default one), run again from its start
  // with the events typed so far: the session goes on where it was.
  replay(traced) {
    const events = this.keyLog.events;
    this.traced = traced;
    this.run(this.name, this.factory);
    this.keys.early.push(...events);
  }

  // -- keys, blinking, the status --

  // The page's half of the firmware's wait: resolves after `ms` milliseconds, the page's event
  // loop running meanwhile (keys typed are queued for the next key read).
  delay(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  key(event, down) {
    this.keys.key(event, down);
  }

  drawnKey(e) {
    this.keys.drawnKey(e);
  }

  // Holds the blinking cells and the cursor in their visible phase, or lets them blink again.
  setStill(still) {
    this.blinker.setStill(still);
  }

  say(what) {
    this.state = what;
    this.status.textContent = statusText({
      name: this.name, beeps: this.beeps, unheardBeeps: this.unheardBeeps, unheard: speaker.unheard(),
      keyLogFull: this.keyLog.full, dropped: this.textField.dropped,
    }, what);
  }
}
