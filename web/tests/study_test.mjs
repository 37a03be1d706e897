// The source beside the screen and the stepper, in a headless browser or WebKit: a step at a time through
// rowcol, the screen after each is the virtual PC's after as many calls (the snapshot tool's
// --calls); a call of keytest picked marks its line of the source; a lesson's link brings back
// the same screen and call, and a malformed one says so; the self-contained page shows the
// source from file:// with no request.
//   node web/tests/study_test.mjs --site BUILD-WEB/site --snapshot BUILD/bin/snapshot
//                                 [--browser chromium|firefox|webkit]
import { test } from "node:test";
import assert from "node:assert/strict";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { WEBKIT_CANNOT } from "./webkit.mjs";
import { browserSuite, clickButton, canvasDifferences, settled, holdStill, snapshotPng } from "./browser.mjs";

const suite = browserSuite();
const { options, site } = suite;
const webkit = options.browser === "webkit";

// The snapshot tool's PNG of `program` right after its `calls`-th firmware call.
function pngAfterCalls(program, calls) {
  return snapshotPng(options.snapshot, [program, "--calls", String(calls)]).png;
}

// The page at `url` with its source open, once the program's source is shown and its traced run
// waits for a key.
async function openStudy(url) {
  const page = await suite.browser.newPage({ width: 1500, height: 1000 });
  await page.goto(url);
  await settled(page);
  await holdStill(page);
  if (!(await page.evaluate(() => document.querySelector("details.study").open))) {
    await page.click("details.study summary");
  }
  await page.waitForSelector(".source-view .line");
  // The traced run the panel started stands at its first key read, its calls in the list: what
  // a test does next starts from there, however slow the machine.
  await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
  return page;
}

// Waits until the program stands after call i, as the status line says.
async function stoppedAfter(page, i) {
  await page.waitForFunction((i) => {
    const root = document.querySelector(".textscreen");
    return root.dataset.state === "stopped" &&
      root.querySelector(".status").textContent.endsWith("stopped after call #" + i);
  }, {}, i);
}

// The calls the list shows, once it shows at least `least`.
async function callsShown(page, least = 1) {
  await page.waitForFunction((least) => document.querySelectorAll(".calls-list .call").length >= least, {}, least);
  return page.$$eval(".calls-list .call", (rows) => rows.length);
}

// What the page shows of the call in view: the marked line's text and the call picked.
function shown(page) {
  return page.evaluate(() => ({
    line: document.querySelector(".source .line.current")?.textContent ?? null,
    place: document.querySelector(".source .line.current")?.dataset.line ?? null,
    row: document.querySelector(".calls-list .call.shown")?.dataset.call ?? null,
    outline: !document.querySelector(".cell-outline").hidden,
    status: document.querySelector(".textscreen .status").textContent,
  }));
}

test("stepping through rowcol, each screen is the virtual PC's after as many calls", async () => {
  const page = await openStudy(suite.browser.address + "#rowcol");
  await clickButton(page, "Step from the start");
  await stoppedAfter(page, 0);
  const made = await callsShown(page, 10);
  assert.ok(made >= 10, "rowcol's calls before its key read: " + made);
  for (let i = 0; i < 12; i++) {
    if (i > 0) {
      await page.click("button.step");
      await stoppedAfter(page, i);
    }
    assert.equal((await canvasDifferences(page, pngAfterCalls("rowcol", i + 1))).count, 0, "after call #" + i);
    const { status } = await shown(page);
    assert.match(status, new RegExp("stopped after call #" + i + "$"));
  }
  // To the key read: the program waits there, its read_key line marked.
  await clickButton(page, "Step to the next key read");
  await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
  const waiting = await page.evaluate(() => document.querySelector(".source .line.waiting").textContent);
  assert.match(waiting, /read_key\(\)/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a key typed while the program stands still waits in the queue, as on the PC", async () => {
  const page = await openStudy(suite.browser.address + "#rowcol");
  await clickButton(page, "Step from the start");
  await stoppedAfter(page, 0);
  await page.focus("canvas");
  await page.keyboard.press("Escape");
  // Queued, not read: the program still stands after its first call.
  await stoppedAfter(page, 0);
  // Run: the program comes to its key read, takes the Esc and ends with its character code.
  await page.click("button.run");
  await page.waitForFunction(() => document.querySelector(".textscreen").dataset.state === "ended");
  assert.match((await shown(page)).status, /ended with status 27$/);
  // The browser writes the brackets escaped (%3C, %3E); the link reads the same either way.
  assert.match(await page.evaluate(() => decodeURIComponent(location.hash)), /^#rowcol\/keys=<Esc>/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the trace panel opened and closed leaves the stepper its traced module", async () => {
  const page = await openStudy(suite.browser.address + "#rowcol");
  for (let i = 0; i < 2; i++) {
    await page.click("details.trace summary");
    await settled(page);
  }
  await clickButton(page, "Step from the start");
  await stoppedAfter(page, 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The number of the call of the list's group `group` whose row matches `pattern`, or -1: the
// list draws only the rows in view, so it is scrolled through from its top, a view at a time, as
// a user looks for a row; the row found stays in view.
async function findCall(page, group, pattern) {
  return page.evaluate(async (group, source) => {
    const list = document.querySelector(".calls-list");
    const pattern = new RegExp(source);
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    for (let top = 0; ; top += list.clientHeight) {
      list.scrollTop = top;
      await frame();
      const rows = [...list.querySelectorAll(`.call[data-group="${group}"]`)];
      const row = rows.find((r) => pattern.test(r.textContent));
      if (row) {
        row.scrollIntoView({ block: "nearest" });
        await frame();
        return Number(row.dataset.call);
      }
      if (top + list.clientHeight >= list.scrollHeight) return -1;
    }
  }, group, pattern.source);
}

// keytest after `a`: the call that writes the first character of the message on row 23.
async function messageCall(page) {
  await page.focus("canvas");
  await page.keyboard.press("a");
  await page.waitForFunction(() =>
    document.querySelector(".source .line.waiting") &&
    document.querySelector('.calls-list .call[data-group="1"]'));
  return findCall(page, 1, /AH=09h .*'P' .*\(23,\d+\)/);
}

test("keytest after a: the call that writes the message marks the line that writes it", async () => {
  const page = await openStudy(suite.browser.address + "#keytest");
  const i = await messageCall(page);
  assert.ok(i > 0, "no call writes the message's P on row 23");
  await page.click(`.calls-list .call[data-call="${i}"]`);
  await stoppedAfter(page, i);
  const now = await shown(page);
  assert.match(now.line, /write_string\(message\)/);
  assert.equal(now.row, String(i));
  assert.equal(now.outline, true);
  // The outline stands on the cell the call wrote, one cell of the canvas's 80x25.
  const { column, box } = await page.evaluate((i) => {
    const canvas = document.querySelector(".textscreen canvas").getBoundingClientRect();
    const outline = document.querySelector(".cell-outline").getBoundingClientRect();
    const text = document.querySelector(`.calls-list .call[data-call="${i}"]`).textContent;
    return {
      column: Number(/at \(23,(\d+)\)/.exec(text)[1]),
      box: { left: (outline.left - canvas.left) / (canvas.width / 80),
        top: (outline.top - canvas.top) / (canvas.height / 25), width: outline.width / (canvas.width / 80) },
    };
  }, i);
  assert.deepEqual(
    { left: Math.round(box.left * 10) / 10, top: Math.round(box.top * 10) / 10, width: Math.round(box.width * 10) / 10 },
    { left: column, top: 23, width: 1 },
  );
  // The line's own calls, listed when it is clicked, hold this one.
  await page.click(`.source .line[data-line="${now.place}"]`);
  await page.waitForSelector(`.calls-of-line .call[data-call="${i}"]`);
  assert.match(await page.evaluate(() => location.hash), new RegExp("^#keytest/keys=a/record=" + i + "$"));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a lesson's link brings back the same screen and the same call", async () => {
  const first = await openStudy(suite.browser.address + "#keytest");
  const i = await messageCall(first);
  await first.click(`.calls-list .call[data-call="${i}"]`);
  await stoppedAfter(first, i);
  const link = await first.evaluate(() => location.href);
  const pixels = (page) => page.evaluate(() => document.querySelector(".textscreen canvas").toDataURL());
  const want = { pixels: await pixels(first), shown: await shown(first) };

  const second = await suite.browser.newPage({ width: 1500, height: 1000 });
  await second.goto(link);
  await second.waitForSelector(".source-view .line");
  await stoppedAfter(second, i);
  assert.deepEqual(await shown(second), want.shown);
  assert.equal(await pixels(second), want.pixels);
  assert.deepEqual([...first.errors, ...second.errors], []);
  await first.close();
  await second.close();
});

test("a link whose keys are not keys says so, and the program starts with none", async () => {
  const page = await suite.browser.newPage({ width: 1500, height: 1000 });
  await page.goto(suite.browser.address + "#rowcol/keys=a<Foo>");
  await page.waitForSelector(".source-view .line");
  await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
  await settled(page);
  await holdStill(page);
  assert.match(await page.$eval(".stepper [role=alert]", (p) => (p.hidden ? "" : p.textContent)),
    /^The keys of the link could not be typed/);
  assert.equal((await canvasDifferences(page, pngAfterCalls("rowcol", 1000))).count, 0);
  assert.deepEqual(page.errors, []);
});

test("a malformed link says so, and the program starts with no keys", async () => {
  // A % that starts no escape: in the keys before a call, and a character's escape cut short.
  for (const link of ["#keytest/keys=5%/record=3", "#keytest/keys=%E0%A4%A"]) {
    const page = await suite.browser.newPage({ width: 1500, height: 1000 });
    await page.goto(suite.browser.address + link);
    await page.waitForSelector(".source-view .line");
    await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
    await settled(page);
    await holdStill(page);
    assert.match(await page.$eval(".stepper [role=alert]", (p) => (p.hidden ? "" : p.textContent)),
      /^The link is malformed/, link);
    assert.equal((await canvasDifferences(page, snapshotPng(options.snapshot, ["keytest"]).png)).count, 0, link);
    assert.deepEqual(page.errors, [], link);
    await page.close();
  }
});

test("the self-contained page shows the source from file:// with no request", async (t) => {
  const page = await suite.browser.newPage({ width: 1500, height: 1000 });
  const requests = [];
  if (!webkit) page.on("request", (r) => requests.push(r.url()));
  const address = pathToFileURL(resolve(site, "keytest.html")).href;
  await page.goto(address + "#keytest/keys=a/record=3");
  await page.waitForSelector(".source-view .line");
  await stoppedAfter(page, 3);
  assert.match((await shown(page)).status, /stopped after call #3/);
  await t.test("no request made", { skip: webkit && WEBKIT_CANNOT.requests }, () => {
    assert.deepEqual(requests.filter((url) => !url.startsWith("data:") && url.split("#")[0] !== address), []);
  });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the list of calls draws the rows in view alone, however many calls the run made", async () => {
  const page = await openStudy(suite.browser.address + "#keytest");
  await page.focus("canvas");
  for (let i = 0; i < 40; i++) await page.keyboard.press(i % 2 ? "a" : "F1");
  await settled(page);
  await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
  const list = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => {
    const calls = window.textscreenLesson.stepper.list.length;
    const root = document.querySelector(".calls-list");
    r({ calls, nodes: root.querySelectorAll("*").length, last: Boolean(root.querySelector(`.call[data-call="${calls - 1}"]`)) });
  })));
  assert.ok(list.calls > 2000, "calls made: " + list.calls);
  assert.ok(list.nodes < 100, "elements in the list: " + list.nodes);
  assert.equal(list.last, true, "the latest call in view");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a link of a thousand keys draws one frame for them, not a thousand, and hands the stepper its calls in few messages", async () => {
  const keys = "a".repeat(1000);
  const page = await suite.browser.newPage({ width: 1500, height: 1000 });
  await page.goto(suite.browser.address + "#keytest/keys=" + keys);
  await page.waitForSelector(".source-view .line");
  await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
  await settled(page);
  await holdStill(page);
  // The default module's first frame, the traced module's after the keys, and the blinks' few.
  const frames = await page.evaluate(() => window.textscreenView.frames);
  assert.ok(frames < 30, "frames drawn: " + frames);
  // Some 190,000 calls: the list keeps the first 50,000, counts them all, and had them in a few
  // hundred messages of some 64 KB, not one a call or one a key.
  const calls = await page.evaluate(() => {
    const s = window.textscreenLesson.stepper;
    return { count: s.list.count, kept: s.list.length, messages: s.messages };
  });
  assert.ok(calls.count > 100000, "calls: " + calls.count);
  assert.equal(calls.kept, 50000);
  assert.ok(calls.messages < 1000, "messages: " + calls.messages);
  const afterKeys = snapshotPng(options.snapshot, ["keytest", "--keys", keys.split("").join(" ")]).png;
  assert.equal((await canvasDifferences(page, afterKeys)).count, 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A lesson's link replays its keys in one burst, the trace panel closed: the module formats none
// of the trace's lines; opened, the panel has the run again from its start with the same keys,
// standing where it stood, and shows every line.
test("the trace panel opened after a lesson's link shows the run from its start", async () => {
  // Rows of {the link, the call the run stands after (null: it waits for a key), the last group}.
  const cases = [
    { link: "#keytest/keys=abc", stopped: null, heading: /-- key 3: 'c' 2E63h --\n/ },
    { link: "#keytest/keys=ab/record=3", stopped: 3, heading: /^; Every call of the program.*-- start --\n/s },
  ];
  for (const c of cases) {
    const page = await suite.browser.newPage({ width: 1500, height: 1000 });
    await page.goto(suite.browser.address + c.link);
    await page.waitForSelector(".source-view .line");
    if (c.stopped === null) await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
    else await stoppedAfter(page, c.stopped);
    const before = await page.evaluate(() => ({
      lines: document.querySelector(".trace-lines").textContent,
      calls: window.textscreenLesson.stepper.list.count,
      runs: window.textscreenView.runs,
    }));
    assert.equal(before.lines, "", c.link + ": no lines while closed");
    await page.click("details.trace summary");
    await page.waitForFunction((runs) => window.textscreenView.runs > runs &&
      document.querySelector(".trace-lines").textContent !== "", {}, before.runs);
    if (c.stopped === null) {
      await page.waitForFunction(() => document.querySelector(".source .line.waiting"));
      await settled(page);
      await holdStill(page);
      const { png } = snapshotPng(options.snapshot, ["keytest", "--keys", "abc"]);
      assert.equal((await canvasDifferences(page, png)).count, 0, c.link);
      assert.equal(await page.evaluate(() => window.textscreenLesson.stepper.list.count), before.calls, c.link);
    } else {
      await stoppedAfter(page, c.stopped);
    }
    assert.match(await page.$eval(".trace-lines", (e) => e.textContent), c.heading, c.link);
    assert.deepEqual(page.errors, [], c.link);
    await page.close();
  }
});
