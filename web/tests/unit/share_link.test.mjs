// A program in the editor page's link: what goes in comes out, and a fragment that does not hold
// a program is refused with a message.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deflateRawSync } from "node:zlib";
import { LINK_SOURCE_MAX, fromBase64url, programOfFragment, shareFragment, toBase64url } from "../../editor/share_link.js";

// 30 KB of a program's lines, each a little different (so that DEFLATE does not fold it to nothing).
const long = Array.from({ length: 1000 }, (_, i) => `    draw_text(${i % 25}, ${i % 80}, 0x1E, "row ${i}");\n`).join("");

test("a program's link gives back its name and its source", async () => {
  const cases = [
    { what: "ASCII", name: "hello", source: '#include <cstdio>\nint main() { return 0; }\n' },
    { what: "UTF-8: accents, box drawing, an emoji", name: "tris", source: "// perché ═╗ 😀\n\tint x; // \u00a0\n" },
    { what: "empty", name: "empty", source: "" },
    { what: "30 KB", name: "long_one", source: long },
  ];
  assert.ok(long.length > 30000);
  for (const c of cases) {
    const fragment = await shareFragment(c);
    assert.match(fragment, /^name=[a-z_0-9]+&code=[A-Za-z0-9_-]*$/, c.what + ": base64url without padding");
    assert.deepEqual(await programOfFragment("#" + fragment), { name: c.name, source: c.source }, c.what);
  }
});

test("base64url round trip at every length's remainder", () => {
  for (let n = 0; n < 70; n++) {
    const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 37 + n) & 0xff);
    const text = toBase64url(bytes);
    assert.doesNotMatch(text, /[=+/]/);
    assert.deepEqual(fromBase64url(text), bytes, "length " + n);
  }
});

test("a fragment that holds no program is refused with what is wrong with it", async () => {
  const good = await shareFragment({ name: "hello", source: "int x;\n" });
  const code = good.split("code=")[1];
  const deflated = (text) => toBase64url(deflateRawSync(Buffer.from(text)));
  const cases = [
    { what: "nothing", fragment: "#", error: /names no program/ },
    { what: "no code", fragment: "#name=hello", error: /names no program/ },
    { what: "no name", fragment: "#code=" + code, error: /names no program/ },
    { what: "a refused name", fragment: "#name=Hello&code=" + code, error: /name is refused: 'Hello' is not a lower-case/ },
    { what: "not base64url", fragment: "#name=hello&code=ab+c", error: /not base64url/ },
    { what: "padded", fragment: "#name=hello&code=" + code + "==", error: /not base64url/ },
    { what: "a length base64 cannot have", fragment: "#name=hello&code=abcde", error: /not base64url/ },
    { what: "cut short", fragment: "#name=hello&code=" + code.slice(0, 3), error: /does not inflate/ },
    { what: "not DEFLATE", fragment: "#name=hello&code=" + toBase64url(Uint8Array.of(0xff, 0xff, 0xff, 0xff)), error: /does not inflate/ },
    { what: "not UTF-8", fragment: "#name=hello&code=" + toBase64url(deflateRawSync(Buffer.from([0x63, 0xff, 0x0a]))), error: /not UTF-8/ },
    { what: "inflates past the bound", fragment: "#name=hello&code=" + deflated("x".repeat(LINK_SOURCE_MAX + 1)), error: /longer than/ },
  ];
  for (const c of cases) await assert.rejects(programOfFragment(c.fragment), c.error, c.what);
  // At the bound itself it opens.
  const atBound = await programOfFragment("#name=hello&code=" + deflated("x".repeat(LINK_SOURCE_MAX)));
  assert.equal(atBound.source.length, LINK_SOURCE_MAX);
});
