// How the canvas meets the device's pixels.
import { test } from "node:test";
import assert from "node:assert/strict";
import { canvasFit, pixelTimes, wholePixelShift } from "../../pixel_fit.js";

test("one canvas pixel takes as many whole device pixels as the room allows", () => {
  const picture = { pictureWidth: 720, pictureHeight: 400 };
  const cases = [
    [{ width: 1000, height: Infinity, ratio: 1 }, 1],
    [{ width: 1440, height: Infinity, ratio: 1 }, 2],
    [{ width: 1439, height: Infinity, ratio: 1 }, 1],
    [{ width: 1000, height: Infinity, ratio: 2 }, 2],
    [{ width: 390, height: Infinity, ratio: 2.625 }, 1],
    [{ width: 3000, height: 800, ratio: 1 }, 2], // the height bounds it
    [{ width: 100, height: 100, ratio: 1 }, 1], // never less than one
  ];
  for (const [room, times] of cases) assert.equal(pixelTimes({ ...picture, ...room }), times, JSON.stringify(room));
});

test("a small screen is filled on whole device pixels; elsewhere the scale is whole", () => {
  const picture = { pictureWidth: 720, pictureHeight: 400 };
  // Rows of {the room, the canvas in device pixels}.
  const cases = [
    [{ width: 1000, height: Infinity, ratio: 1 }, { width: 720, height: 400, whole: true }],
    [{ width: 936, height: Infinity, ratio: 1.25 }, { width: 720, height: 400, whole: true }], // cells 12.8 px
    [{ width: 936, height: Infinity, ratio: 1.5 }, { width: 720, height: 400, whole: true }], // 10.7 px
    [{ width: 804, height: 2000, ratio: 2 }, { width: 1440, height: 800, whole: true }], // a tablet
    [{ width: 828, height: Infinity, ratio: 3 }, { width: 2160, height: 1200, whole: true }], // a phone on its side
    // A phone upright: 374 CSS pixels wide, not the 240 of one device pixel a VGA pixel.
    [{ width: 374, height: Infinity, ratio: 3 }, { width: 1122, height: 623, whole: false }],
    [{ width: 374, height: 200, ratio: 3 }, { width: 1080, height: 600, whole: false }], // the height bounds it
    [{ width: 390, height: Infinity, ratio: 2.625 }, { width: 1023, height: 568, whole: false }],
    // Never less than one device pixel a VGA pixel, and a whole scale where the room gives no more.
    [{ width: 374, height: 100, ratio: 3 }, { width: 720, height: 400, whole: true }],
    [{ width: 200, height: Infinity, ratio: 1 }, { width: 720, height: 400, whole: true }],
  ];
  for (const [room, fit] of cases) assert.deepEqual(canvasFit({ ...picture, ...room }), fit, JSON.stringify(room));
});

test("a box moves to the next place on whole CSS and device pixels both", () => {
  // Rows of {where the layout puts it, the ratio, how far it moves}.
  const cases = [
    [0, 1, 0],
    [10.5, 1, 0.5],
    [10, 1.5, 0],
    [11, 1.5, 1],
    [1, 2.625, 7],
    [8, 2.625, 0],
    [9, 2.625, 7],
    [10.25, 1.25, 1.75],
    [8.3, 2.625, 7.7], // forward only: 8 is nearer, but behind
    [0.005, 2.625, -0.005], // a place a rounding error past a whole one is that one
  ];
  for (const [at, ratio, shift] of cases) {
    const moved = wholePixelShift(at, ratio);
    assert.ok(Math.abs(moved - shift) < 1e-9, `${at} at ${ratio}: ${moved}, not ${shift}`);
    const place = at + moved;
    assert.ok(Math.abs(place - Math.round(place)) < 1e-9 && Math.abs(place * ratio - Math.round(place * ratio)) < 0.01);
  }
});
