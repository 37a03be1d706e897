// How the canvas meets the device's pixels: each VGA pixel drawn as the same square of device
// pixels, at any devicePixelRatio.

// The whole number of device pixels to one canvas pixel: as many as the room allows (`width` and
// `height` in CSS pixels, Infinity where unbounded), at least one.
export function pixelTimes({ pictureWidth, pictureHeight, width, height, ratio }) {
  return Math.max(1, Math.floor(Math.min((width * ratio) / pictureWidth, (height * ratio) / pictureHeight)));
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
