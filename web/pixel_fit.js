// How the canvas meets the device's pixels: each VGA pixel drawn as the same square of device
// pixels wherever that leaves the text readable; on a small screen (a phone), the room filled
// with the nearest rendering, each VGA pixel one or the other of two whole numbers of device
// pixels, never blurred.

// The least a VGA pixel may take, in CSS pixels, at a whole number of device pixels: a cell 10
// CSS pixels tall. Below that the canvas fills the room instead.
const READABLE = 10 / 16;

// The whole number of device pixels to one canvas pixel: as many as the room allows (`width` and
// `height` in CSS pixels, Infinity where unbounded), at least one.
export function pixelTimes({ pictureWidth, pictureHeight, width, height, ratio }) {
  return Math.max(1, Math.floor(Math.min((width * ratio) / pictureWidth, (height * ratio) / pictureHeight)));
}

// The canvas's size in device pixels and how it is drawn: {width, height, whole}. Whole: each
// canvas pixel pixelTimes' square of device pixels. Otherwise (that square smaller than READABLE
// CSS pixels) the room filled on whole device pixels, at least one device pixel to a canvas pixel.
export function canvasFit(room) {
  const { pictureWidth, pictureHeight, width, height, ratio } = room;
  const times = pixelTimes(room);
  if (times / ratio >= READABLE) return { width: pictureWidth * times, height: pictureHeight * times, whole: true };
  const fill = Math.max(times, Math.min((width * ratio) / pictureWidth, (height * ratio) / pictureHeight));
  if (fill === times) return { width: pictureWidth * times, height: pictureHeight * times, whole: true };
  return { width: Math.floor(pictureWidth * fill), height: Math.floor(pictureHeight * fill), whole: false };
}

// How far to move a box from `at` (CSS pixels) to the next place that is a whole number of CSS
// pixels and of device pixels both: Firefox draws a canvas on device pixels, Chromium first rounds
// its place to CSS pixels. At a ratio of 2.625 that is a multiple of 8 CSS pixels (21 device
// pixels), the most it moves; 0 where no such place is near.
export function wholePixelShift(at, ratio) {
  for (let n = Math.ceil(at - 0.01); n < at + 64; n++) {
    if (Math.abs(n * ratio - Math.round(n * ratio)) < 0.01) return n - at;
  }
  return 0;
}
