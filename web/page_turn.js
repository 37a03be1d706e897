// The page's turn while a program computes, and the way to end it. The module, between two frames
// of a program that runs without reading keys, awaits the page's next task: a message posted to
// itself on a MessageChannel, which runs after the events already queued (keys, clicks, painting)
// and, unlike setTimeout, is neither held to 4 ms when nested nor to once a second in a hidden tab.
import { button } from "./dom.js";

const channel = new MessageChannel();
const waiting = []; // the resolves of the turns asked for, in order
channel.port1.onmessage = () => waiting.shift()();

// Resolves on the page's next task.
export function pageTurn() {
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(null);
  });
}

// The screen's Stop button: it ends the running program (`screen.stop()`); with none running it
// does nothing, and it stays in the Tab order.
export function stopButton(screen) {
  return button("Stop", () => screen.stop());
}
