// One program's screen on a page: a canvas of the picture's size (TEXTSCREEN_PICTURE, which the
// build writes from the library's; one pixel of the canvas to one device pixel, or a whole
// multiple of it), the 25 rows as text, a status line, the keys, the beep and the end. Several
// can run on one page, each its own module instance. The module calls the `screen` a run hands
// it (named as its imports, textscreen/web/web_firmware.cpp: screen_read_key is readKey); the
// page calls the `firmware` it hands back at its start. The root's data-state says where the
// program stands: starting, running, waiting (for a key, none queued), stopped (after a call),
// ended or failed.
"use strict";

// The PC speaker's beep as the BIOS sounds it for the bell: a square wave of 896 Hz (the timer's
// 1,193,182 Hz over 1331) for 31/64 of a second (IBM PC AT Technical Reference, the BIOS beep
// routine used by the teletype's bell).
const BEEP_HZ = 1193182 / 1331;
const BEEP_SECONDS = 31 / 64;

// The speaker: Web Audio may only start after a gesture of the user on the page.
const speaker = {
  context: null,
  allowed: false,
  wake() {
    this.allowed = true;
    if (!this.context && window.AudioContext) this.context = new AudioContext();
    if (this.context && this.context.state === "suspended") this.context.resume();
  },
  // True when the beep is heard.
  beep() {
    if (!this.allowed || !this.context || this.context.state !== "running") return false;
    const oscillator = this.context.createOscillator();
    const gain = this.context.createGain();
    oscillator.type = "square";
    oscillator.frequency.value = BEEP_HZ;
    gain.gain.value = 0.15;
    oscillator.connect(gain).connect(this.context.destination);
    const now = this.context.currentTime;
    oscillator.start(now);
    oscillator.stop(now + BEEP_SECONDS);
    return true;
  },
};
for (const type of ["pointerdown", "keydown"]) {
  window.addEventListener(type, (event) => event.isTrusted && speaker.wake(), { capture: true });
}

// Compiled modules, by module name (NAME or NAME.traced): a run again instantiates the same
// module anew.
const compiled = new Map();

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error("cannot load " + src));
    document.head.appendChild(script);
  });
}

// A program's module: NAME.js, or NAME.traced.js, which shows the trace of its calls.
function moduleName(name, traced) {
  return traced ? name + ".traced" : name;
}

// The program's module factory (textscreen_NAME, textscreen_NAME_traced), loading its script if
// the page lacks it.
async function factoryOf(name, traced) {
  const global = "textscreen_" + name + (traced ? "_traced" : "");
  const src = moduleName(name, traced) + ".js";
  if (!window[global]) await loadScript(src);
  if (typeof window[global] !== "function") throw new Error(src + " holds no " + global);
  return window[global];
}

// How a new instance gets its compiled module: compiled once per program and kept, so that a run
// again only instantiates it.
// A load or compile that fails is handed to `failed`, which says so.
function moduleOptions(name, failed) {  // name: the module's, "keytest" or "keytest.traced"
  if (compiled.has(name)) {
    const module = compiled.get(name);
    return {
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports)
          .then((instance) => receive(instance, module))
          .catch(failed);
        return {};
      },
    };
  }
  // The self-contained page's runtime compiles the bytes it holds inlined, each run anew (a small
  // module compiles in a few milliseconds); nothing of the browser's own is patched for it.
  if (window.TEXTSCREEN_SELF_CONTAINED) return {};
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
          return WebAssembly.instantiate(module, imports).then((i) => receive(i, module));
        })
        .catch(failed);
      return {};
    },
  };
}

// The most records the trace panel shows: the latest groups of calls that fit.
const TRACE_RECORDS = 5000;

// The most keys a run's key log keeps, as the snapshot tool's page keeps: enough for a long
// lesson, and a link to it that a browser keeps whole.
const KEY_LOG_KEYS = 1000;

// A run's key log (TextScreen's keyLog): the keyboard events passed to the program, in order
// (what a replay types again), and the KeyCodes they queued (what the stepper and a lesson's
// link write). It keeps the first KEY_LOG_KEYS keys, and at most four events a key; past that it
// stops, `full` says so, and so does the status line.
class KeyLog {
  constructor() {
    this.events = [];
    this.codes = [];
    this.full = false;
  }

  // The event passed and the KeyCode it queued (null for none); true where they were kept.
  add(event, code) {
    if (this.full) return false;
    if ((code !== null && this.codes.length >= KEY_LOG_KEYS) || this.events.length >= 4 * KEY_LOG_KEYS) {
      this.full = true;
      return false;
    }
    this.events.push(event);
    if (code !== null) this.codes.push(code);
    return true;
  }
}

// The keys a browser keeps for itself, outside full screen with the keyboard locked.
const KEPT = "Ctrl+W, Ctrl+T, Ctrl+N, Ctrl+Tab, Alt+F4";
// The way out of the screen: a key the basic read never delivers, so no program loses a key.
const WAY_OUT = "F12";
const NOTE =
  "While a program runs, the screen takes every key, Tab and Esc too: " + WAY_OUT +
  " leaves the screen, and " + WAY_OUT + " brings you back to it. The browser keeps " + KEPT +
  " for itself; in full screen they reach the program.";

function button(text, action) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  b.addEventListener("click", action);
  return b;
}

class TextScreen {
  // Builds the screen inside `root`: the stage (the canvas, the part shown in full screen), the
  // status line, the controls, the note on keys, the trace, the text of the rows.
  constructor(root) {
    this.root = root;
    root.classList.add("textscreen");
    root.textscreen = this;
    // Over the screen: the program's name and what it shows.
    this.title = document.createElement("h2");
    this.title.className = "program-title";
    this.stage = document.createElement("div");
    this.stage.className = "stage";
    this.canvas = document.createElement("canvas");
    this.canvas.width = TEXTSCREEN_PICTURE.width;
    this.canvas.height = TEXTSCREEN_PICTURE.height;
    this.canvas.tabIndex = 0;
    this.canvas.setAttribute("role", "img");
    this.canvas.setAttribute("aria-label", "The program's screen; the text of its rows follows");
    this.context = this.canvas.getContext("2d");
    this.stage.append(this.canvas);
    this.status = document.createElement("p");
    this.status.className = "status";
    this.status.setAttribute("role", "status");
    // Runs the program afresh at any time, also while it runs.
    this.again = button("Run again", () => this.run(this.name));
    const statusLine = document.createElement("div");
    statusLine.className = "status-line";
    statusLine.append(this.status, this.again);
    this.fullScreen = button("Full screen", () => this.enterFullScreen());
    const controls = document.createElement("div");
    controls.className = "controls";
    controls.append(this.fullScreen);
    // The drawn PC keyboard under the canvas (in full screen too): shown by itself where the
    // pointer is a finger, by its button elsewhere.
    this.keyboard = null;
    if (window.PcKeyboard) {
      this.keyboard = new PcKeyboard(this, this.stage);
      const touch = matchMedia("(pointer: coarse)").matches;
      this.keyboardButton = button("PC keyboard", () => this.showKeyboard(this.keyboard.root.hidden));
      controls.append(this.keyboardButton);
      this.showKeyboard(touch);
    }
    // Text from any source: a soft keyboard's input or a paste, each character typed as the key
    // of the PC keyboard that types it.
    this.textInput = document.createElement("input");
    this.textInput.type = "text";
    this.textInput.className = "text-input";
    this.textInput.autocomplete = "off";
    this.textInput.setAttribute("autocapitalize", "off");
    this.textInput.spellcheck = false;
    const textLabel = document.createElement("label");
    textLabel.append("Type or paste text: ", this.textInput);
    controls.append(textLabel);
    this.listenForText(this.textInput);
    this.note = document.createElement("p");
    this.note.className = "key-note";
    this.note.textContent = NOTE;
    // The 25 rows as text, for screen readers (hidden from sight: the canvas shows them), and a
    // live region that tells them the rows a key changed. The copy button puts the rows on the
    // clipboard for everyone.
    this.text = document.createElement("pre");
    this.text.className = "screen-text";
    const rows = document.createElement("div");
    rows.className = "visually-hidden";
    rows.setAttribute("role", "region");
    rows.setAttribute("aria-label", "The screen as text");
    rows.append(this.text);
    this.changes = document.createElement("div");
    this.changes.className = "visually-hidden";
    this.changes.setAttribute("aria-live", "polite");
    this.rows = [];
    this.copy = button("Copy the screen as text", () => this.copyText());
    controls.append(this.copy);
    root.append(this.title, this.stage, statusLine, controls, this.note);
    // The trace: every call the program makes to the PC firmware and DOS, under the key that
    // led to it. Opened, the program goes on in its traced module: run again there from its
    // start with the keys typed so far; closed, back in the default module the same way, unless
    // the stepper (which needs the traced module) is there. A self-contained page has no trace
    // panel (its stepper has the traced module inlined).
    this.traced = false;
    if (!window.TEXTSCREEN_SELF_CONTAINED) {
      const trace = document.createElement("details");
      trace.className = "trace";
      const traceTitle = document.createElement("summary");
      traceTitle.textContent = "The trace: every call to the PC firmware and DOS";
      this.traceFolded = document.createElement("p");
      this.traceFolded.className = "trace-folded";
      this.traceLines = document.createElement("div");
      this.traceLines.className = "trace-lines";
      // A scrolled region the keyboard can reach and scroll.
      this.traceLines.tabIndex = 0;
      this.traceLines.setAttribute("role", "region");
      this.traceLines.setAttribute("aria-label", "The calls, the latest last");
      trace.append(traceTitle, this.traceFolded, this.traceLines);
      trace.addEventListener("toggle", () => {
        const traced = trace.open || Boolean(this.extendScreen);
        if (traced !== this.traced && this.name) this.replay(traced);
      });
      root.append(trace);
    }
    root.append(rows, this.changes);

    this.name = null;
    this.runs = 0;
    this.still = false;
    this.blinking = false;
    this.frames = 0;
    this.forget();
    this.canvas.addEventListener("keydown", (e) => this.key(e, true));
    this.canvas.addEventListener("keyup", (e) => this.key(e, false));
    this.canvas.addEventListener("focus", () => (TextScreen.latest = this));
    TextScreen.latest ??= this;
    // The canvas's place moves with what stands before it (the page's buttons, its fonts as they
    // load): placed on whole device pixels again whenever the page's size changes.
    this.scale();
    new ResizeObserver(() => this.scale()).observe(document.body);
    window.addEventListener("resize", () => this.scale());
    let placing = false;
    window.addEventListener("scroll", () => {
      if (placing) return;
      placing = true;
      requestAnimationFrame(() => {
        placing = false;
        this.place();
      });
    }, { passive: true });
    document.addEventListener("fullscreenchange", () => this.fullScreenChanged());
  }

  // -- the size of the canvas --

  // One canvas pixel to a whole number of device pixels, as large as the page's width allows (in
  // full screen, the screen's width and height), and the canvas placed on whole device pixels:
  // so each VGA pixel is drawn as the same square of device pixels, at any devicePixelRatio.
  scale() {
    const { width: pictureWidth, height: pictureHeight } = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === this.stage;
    const width = full ? this.stage.clientWidth : this.root.clientWidth || pictureWidth;
    // With the drawn keyboard shown, the canvas and the keyboard fit the window's height.
    const keys = this.keyboard && !this.keyboard.root.hidden ? this.keyboard.root.offsetHeight : null;
    const height = full
      ? this.stage.clientHeight - (keys || 0)
      : keys !== null ? window.innerHeight - keys - 16 : Infinity;
    const times = Math.max(1, Math.floor(Math.min((width * ratio) / pictureWidth, (height * ratio) / pictureHeight)));
    this.times = times;
    const style = this.canvas.style;
    style.width = (pictureWidth * times) / ratio + "px";
    style.height = (pictureHeight * times) / ratio + "px";
    this.place();
  }

  // The canvas moved from where the layout (and the page's scroll) puts it to the next place that
  // is a whole number of CSS pixels and of device pixels both: Firefox draws it on device pixels,
  // Chromium first rounds its place to CSS pixels. At a ratio of 2.625 that is a multiple of 8
  // CSS pixels (21 device pixels), the most it moves.
  place() {
    const ratio = window.devicePixelRatio || 1;
    const style = this.canvas.style;
    style.left = style.top = "0px";
    const box = this.canvas.getBoundingClientRect();
    const whole = (at) => {
      for (let n = Math.ceil(at - 0.01); n < at + 64; n++) {
        if (Math.abs(n * ratio - Math.round(n * ratio)) < 0.01) return n - at;
      }
      return 0;
    };
    style.left = whole(box.left) + "px";
    style.top = whole(box.top) + "px";
  }

  showKeyboard(shown) {
    this.keyboard.root.hidden = !shown;
    this.keyboardButton.setAttribute("aria-pressed", String(shown));
    this.scale();
  }

  // -- full screen --

  // The stage alone in full screen, the keyboard locked where the browser can, so that the keys
  // it keeps reach the program.
  async enterFullScreen() {
    try {
      await this.stage.requestFullscreen();
      if (navigator.keyboard && navigator.keyboard.lock) {
        await navigator.keyboard.lock();
        this.note.textContent =
          "Full screen, keyboard locked: " + KEPT + " reach the program. Hold Esc to leave, or " +
          WAY_OUT + ".";
      } else {
        this.note.textContent =
          "Full screen; this browser cannot lock the keyboard, so it still keeps " + KEPT +
          ". Esc or " + WAY_OUT + " leaves.";
      }
    } catch (error) {
      this.note.textContent = "Full screen was refused: " + error.message;
    }
    this.canvas.focus();
  }

  fullScreenChanged() {
    if (!document.fullscreenElement) {
      if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
      this.note.textContent = NOTE;
    }
    this.scale();
  }

  // The way out: the focus leaves the screen for the first control after it (full screen ends
  // first), and comes back with the same key (TextScreen.latest).
  leave() {
    if (document.fullscreenElement === this.stage) document.exitFullscreen().catch(() => {});
    this.again.focus();
  }

  // No program: what a run knows, as before its start.
  forget() {
    this.module = null;
    this.firmware = null; // what the page calls of the module, from its start
    this.running = false;
    this.waiter = null;
    this.beeps = 0;
    this.dropped = 0; // characters of text that no key of the PC keyboard types
    this.unheardBeeps = 0;
    this.exitStatus = null;
    this.keyLog = new KeyLog(); // the run's keys, for the stepper and a lesson's link
    this.firstShownAt = null;
    this.early = []; // keys typed while the module loads
    this.traceGroups = []; // the trace's groups shown: [element, its number of records]
    this.traceRecords = 0;
    this.traceLeftOut = 0;
    if (this.traceLines) {
      this.traceLines.textContent = "";
      this.traceFolded.textContent = "";
    }
  }

  // Starts the program `name` afresh, in a new instance of its module.
  async run(name) {
    this.name = name;
    this.forget();
    this.started = performance.now();
    this.root.dataset.program = name;
    // The page's list of lines (programs.js, or the self-contained page's own).
    const line = typeof TEXTSCREEN_PROGRAM_LINES !== "undefined" && TEXTSCREEN_PROGRAM_LINES[name];
    this.title.textContent = line ? name + ": " + line : name;
    this.root.dataset.state = "starting";
    this.say("starting " + name);
    this.running = true;
    this.canvas.focus();
    const run = ++this.runs;
    const traced = this.traced;
    // A program that cannot be loaded or started says so in the status, and nothing runs.
    const failed = (error) => {
      if (run !== this.runs) return;
      this.running = false;
      this.root.dataset.state = "failed";
      this.say("could not start " + name + ": " + (error?.message ?? String(error)));
    };
    let factory;
    try {
      factory = await factoryOf(name, traced);
    } catch (error) {
      failed(error);
      return;
    }
    if (run !== this.runs) return;
    // The object handed to the factory becomes the module; it calls the screen, which answers
    // only while this run is the screen's latest: an instance left behind by a newer run draws
    // nothing more.
    const current = () => run === this.runs;
    const screen = {
      start: (firmware) => current() && this.start(firmware),
      showFrame: (pixels, text, blinking) => current() && this.showFrame(pixels, text, blinking),
      beep: () => current() && this.beep(),
      trace: (lines) => current() && this.trace(lines),
      terminate: (status) => current() && this.terminate(status),
      readKey: () => (current() ? this.readKey() : new Promise(() => {})),
      delay: (ms) => (current() ? this.delay(ms) : new Promise(() => {})),
    };
    // The stepper (web/stepper.js) hears more of what the traced module says.
    if (this.extendScreen) this.extendScreen(screen, current);
    this.module = Object.assign(
      { screen, onAbort: (what) => failed(new Error("the module stopped: " + what)) },
      moduleOptions(moduleName(name, traced), failed)
    );
    try {
      await factory(this.module);
    } catch (error) {
      failed(error);
    }
  }

  // -- what the module calls (textscreen/web/web_firmware.cpp) --

  // The module is up: `firmware` is what the page calls of it.
  start(firmware) {
    this.firmware = firmware;
    this.root.dataset.state = "running";
  }

  showFrame(pixels, text, blinking) {
    const clamped = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
    this.context.putImageData(new ImageData(clamped, this.canvas.width, this.canvas.height), 0, 0);
    this.frames++;
    // For the benchmark: since the page's navigation.
    this.shownAt = performance.now();
    if (this.firstShownAt === null) {
      this.firstShownAt = this.shownAt;
      this.scale();
      for (const e of this.early.splice(0)) this.pass(e);
    }
    if (text !== null) {
      this.showText(text);
      this.setBlinking(blinking);
    }
    if (this.running) this.say("waiting for a key");
  }

  // The rows as text; the live region says the rows that changed (not the blank ones).
  showText(text) {
    this.text.textContent = text;
    const rows = text.split("\n");
    const changed = rows.filter((row, i) => row !== this.rows[i] && row.trim() !== "");
    this.rows = rows;
    this.changes.textContent = changed.map((row) => row.trim()).join("\n");
  }

  async copyText() {
    try {
      await navigator.clipboard.writeText(this.text.textContent);
      this.changes.textContent = "The screen's rows are on the clipboard.";
    } catch (error) {
      this.changes.textContent = "The browser refused the clipboard: " + error.message;
    }
  }

  beep() {
    this.beeps++;
    if (!speaker.beep()) this.unheardBeeps++;
    this.say(this.state);
  }

  // The program ended with `status`: the picture stays.
  terminate(status) {
    this.running = false;
    this.exitStatus = status;
    this.setBlinking(false);
    this.root.dataset.state = "ended";
    this.say("ended with status " + status);
  }

  // The trace's lines since the last ones (the calls a key led to, under its heading): the panel
  // shows the latest groups up to TRACE_RECORDS records in all, the older ones folded into a
  // count, so that a long session costs each key no more than a short one.
  trace(lines) {
    if (!this.traceLines) return;
    // A block of its own for each group: the browser lays out only the groups in view.
    const node = document.createElement("div");
    node.className = "trace-group";
    node.textContent = lines;
    const records = lines.split("\n").length - 1;
    this.traceLines.append(node);
    this.traceGroups.push([node, records]);
    this.traceRecords += records;
    let folded = false;
    while (this.traceRecords > TRACE_RECORDS && this.traceGroups.length > 1) {
      const [oldest, count] = this.traceGroups.shift();
      oldest.remove();
      this.traceRecords -= count;
      this.traceLeftOut++;
      folded = true;
    }
    if (folded) {
      this.traceFolded.textContent =
        "The " + this.traceLeftOut + " earlier groups of calls are left out; the latest " +
        this.traceRecords + " lines follow.";
    }
    this.traceLines.scrollTop = this.traceLines.scrollHeight; // the latest key's calls in view
  }

  // The program in its traced module (or back in its default one), run again from its start
  // with the events typed so far: the session goes on where it was.
  replay(traced) {
    const events = this.keyLog.events;
    this.traced = traced;
    this.run(this.name);
    this.early.push(...events);
  }

  // The page's half of the firmware's read_key: resolves once a key is queued.
  readKey() {
    this.root.dataset.state = "waiting";
    return new Promise((resolve) => {
      this.waiter = resolve;
    });
  }

  // The page's half of the firmware's wait: resolves after `ms` milliseconds, the page's event
  // loop running meanwhile (keys typed are queued for the next key read).
  delay(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  // -- keys --

  // Text typed into `field` (a soft keyboard's, or a paste): typed as keys, the field kept
  // empty. A hardware keyboard's keys in the field that are no text (Enter, Esc, the arrows, the
  // function keys) go to the program as on the screen; Tab leaves the field, Ctrl+V pastes.
  listenForText(field) {
    field.addEventListener("keydown", (e) => {
      if (e.code === WAY_OUT) return; // back to the screen, as from anywhere on the page
      if (e.key === "Unidentified" || e.keyCode === 229 || e.isComposing) return;
      if (e.key.length === 1 || e.key === "Tab" || e.ctrlKey || e.metaKey) return;
      this.key(e, true);
    });
    field.addEventListener("keyup", (e) => {
      if (e.key.length !== 1 && e.key !== "Tab" && !e.ctrlKey && !e.metaKey) this.key(e, false);
    });
    field.addEventListener("beforeinput", (e) => {
      const named = { insertLineBreak: "Enter", insertParagraph: "Enter", deleteContentBackward: "Backspace" };
      if (named[e.inputType]) {
        e.preventDefault();
        this.tapKey(named[e.inputType]);
      }
    });
    field.addEventListener("input", (e) => {
      if (e.isComposing) return; // the word is typed when its composition ends
      this.typeText(field.value);
      field.value = "";
    });
    field.addEventListener("compositionend", () => {
      this.typeText(field.value);
      field.value = "";
    });
    field.addEventListener("paste", (e) => {
      e.preventDefault();
      this.typeText(e.clipboardData.getData("text/plain"));
    });
  }

  // A press and a release of the key `code`, Shift held or not, no other modifier.
  tapKey(code, shift = false) {
    const event = { code, key: "", shift, ctrl: false, alt: false, altgraph: false };
    this.drawnKey({ ...event, down: true });
    this.drawnKey({ ...event, down: false });
  }

  // Each character of `text` as the key that types it on the PC keyboard (the module knows
  // which); a character no key types is dropped, and the status line counts it.
  typeText(text) {
    if (!this.running || !this.firmware || this.firstShownAt === null) return;
    for (const character of text.replace(/\r\n/g, "\n")) {
      const found = this.firmware.keyOfCharacter(character);
      if (!found) {
        this.dropped++;
        continue;
      }
      this.tapKey(found.code, found.shift);
    }
    this.say(this.state);
  }

  // A key of the drawn keyboard, or of text: to the program as a real key would go.
  drawnKey(e) {
    if (!this.running) return;
    if (this.firstShownAt === null) this.early.push(e);
    else this.pass(e);
  }

  // A keyboard event on the screen. Until the program has drawn its first frame (its module still
  // loading) the events wait here, taken, and go to the program in order with that frame.
  key(event, down) {
    if (event.code === WAY_OUT) {
      event.preventDefault();
      if (down && !event.repeat) this.leave();
      return;
    }
    if (!this.running) return;
    // A soft keyboard's key event names no key (its text comes as input, listenForText).
    if (event.key === "Unidentified" || event.keyCode === 229 || event.isComposing) return;
    // The event as the module takes it (web/pc_keyboard.js makes the same of a drawn key).
    const e = {
      code: event.code,
      key: event.key,
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      altgraph: Boolean(event.getModifierState && event.getModifierState("AltGraph")),
      down,
    };
    if (this.firstShownAt === null) {
      this.early.push(e);
      event.preventDefault();
      return;
    }
    if (this.pass(e).taken) event.preventDefault();
  }

  // Hands an event to the module; returns what it made of it: {taken, key}, the KeyCode queued
  // for the program or null.
  pass(e) {
    const got = this.firmware.keyEvent(e);
    const wasFull = this.keyLog.full;
    this.keyLog.add(e, got.key);
    if (this.keyLog.full && !wasFull) this.say(this.state);
    if (this.keyboard) this.keyboard.shown(e, got);
    if (got.key !== null) {
      const wake = this.waiter;
      this.waiter = null;
      if (wake) {
        this.root.dataset.state = "running";
        wake();
      }
    }
    return got;
  }

  // -- blinking --

  // Holds the blinking cells and the cursor in their visible phase (the still picture of the
  // snapshot tool), or lets them blink again.
  setStill(still) {
    this.still = still;
    if (this.firmware && this.running && this.firstShownAt !== null) this.firmware.tick(0);
    this.setBlinking(this.blinking);
  }

  setBlinking(on) {
    this.blinking = on;
    const wanted = on && !this.still && this.running;
    if (wanted && !this.animation) {
      const step = () => {
        if (!(this.blinking && !this.still && this.running && this.firmware)) {
          this.animation = null;
          return;
        }
        this.firmware.tick(performance.now() - this.started);
        this.animation = requestAnimationFrame(step);
      };
      this.animation = requestAnimationFrame(step);
    }
  }

  say(what) {
    this.state = what;
    let line = this.name ? this.name + ": " + what : what;
    if (this.beeps > 0) {
      line += " \u2014 " + this.beeps + (this.beeps === 1 ? " beep" : " beeps");
      if (this.unheardBeeps > 0) {
        line += " (" + this.unheardBeeps + " not heard: sound starts after a click or a key)";
      }
    }
    if (this.keyLog.full) {
      line += " \u2014 the first " + KEY_LOG_KEYS + " keys are kept for a replay or a lesson's link";
    }
    if (this.dropped > 0) {
      line += " \u2014 " + this.dropped + (this.dropped === 1 ? " character" : " characters") +
        " of the text dropped (no key of the PC keyboard types it)";
    }
    this.status.textContent = line;
  }
}

// The way back: the key that left a screen, pressed anywhere else on the page, focuses the screen
// last used again.
document.addEventListener("keydown", (event) => {
  const screen = TextScreen.latest;
  if (event.code !== WAY_OUT || !screen || event.target === screen.canvas) return;
  if (event.target.closest && event.target.closest(".textscreen canvas")) return;
  event.preventDefault();
  if (!event.repeat) screen.canvas.focus();
});

window.TextScreen = TextScreen;
