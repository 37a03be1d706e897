// The status line's text: the program and where it stands, then what the run has lost or not
// shown (beeps not heard, keys past the key log's bound, characters no key types).
import { KEY_LOG_KEYS } from "./key_log.js";

const counted = (n, one, many) => n + " " + (n === 1 ? one : many);

// Why the beeps were not heard, by the speaker's account (web/speaker.js).
const UNHEARD = {
  gesture: "sound starts after a click or a key",
  device: "the browser has no sound device running",
};

// `run`: {name, beeps, unheardBeeps, unheard (why: "gesture" or "device"), keyLogFull, dropped};
// `what`: where the program stands.
export function statusText(run, what) {
  let line = run.name ? run.name + ": " + what : what;
  if (run.beeps > 0) {
    line += " \u2014 " + counted(run.beeps, "beep", "beeps");
    if (run.unheardBeeps > 0) {
      line += " (" + run.unheardBeeps + " not heard: " + UNHEARD[run.unheard ?? "gesture"] + ")";
    }
  }
  if (run.keyLogFull) {
    line += " \u2014 the first " + KEY_LOG_KEYS + " keys are kept for a replay or a lesson's link";
  }
  if (run.dropped > 0) {
    line += " \u2014 " + counted(run.dropped, "character", "characters") +
      " of the text dropped (no key of the PC keyboard types it)";
  }
  return line;
}
