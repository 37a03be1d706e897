// The PC speaker's beep as the BIOS sounds it for the bell: a square wave of 896 Hz (the timer's
// 1,193,182 Hz over 1331) for 31/64 of a second (IBM PC AT Technical Reference, the BIOS beep
// routine used by the teletype's bell). Web Audio may only start after a gesture of the user on
// the page.
const BEEP_HZ = 1193182 / 1331;
const BEEP_SECONDS = 31 / 64;

export const speaker = {
  context: null,
  allowed: false,
  wake() {
    this.allowed = true;
    if (!this.context && window.AudioContext) this.context = new AudioContext();
    if (this.context && this.context.state === "suspended") this.context.resume();
  },
  // Why a beep is not heard: "gesture" until the page has had a click or a key, "device" after
  // (the browser's sound does not run: no sound device answers it).
  unheard() {
    return this.allowed ? "device" : "gesture";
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
