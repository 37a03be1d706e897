// A program in a link: editor.html#name=NAME&code=CODE, CODE being the program's UTF-8 source
// compressed with raw DEFLATE, in base64url without padding. Opening the link puts the program
// in the editor; what does not decode is refused with a message, and the editor keeps its text.
import { programNameFault } from "./program_name.js";

// The most a link's program may hold once inflated: far more than a program of the course, and
// a bound on what a link made to inflate into gigabytes takes of the tab.
export const LINK_SOURCE_MAX = 1 << 20;

// The bytes through a CompressionStream or DecompressionStream, at most `limit` of them out.
async function through(stream, bytes, limit = Infinity) {
  const writer = stream.writable.getWriter();
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  const parts = [];
  let length = 0;
  const reader = stream.readable.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    length += value.length;
    if (length > limit) {
      reader.cancel().catch(() => {});
      throw Object.assign(new Error("the link's program is longer than " + limit + " bytes"), { tooLong: true });
    }
    parts.push(value);
  }
  const out = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

export function toBase64url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// The bytes of base64url text without padding; null where it is not that.
export function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The fragment (after #) of the link that carries the program.
export async function shareFragment({ name, source }) {
  const deflated = await through(new CompressionStream("deflate-raw"), new TextEncoder().encode(source));
  return "name=" + encodeURIComponent(name) + "&code=" + toBase64url(deflated);
}

// Whether a fragment is meant as a program's link: it names one (#name=...&code=...).
export function isShareFragment(fragment) {
  return /^#?(?:[^&]*&)*(?:name|code)=/.test(fragment);
}

// The program a link's fragment (with or without its #) carries: {name, source}. A fragment that
// does not hold one throws an Error that says what is wrong with it.
export async function programOfFragment(fragment) {
  const fields = new URLSearchParams(fragment.replace(/^#/, ""));
  const name = fields.get("name");
  const code = fields.get("code");
  if (name === null || code === null) throw new Error("the link names no program: it needs both name= and code=");
  const fault = programNameFault(name);
  if (fault) throw new Error("the link's program name is refused: " + fault);
  const bytes = fromBase64url(code);
  if (bytes === null) throw new Error("the link's code is not base64url text");
  let inflated;
  try {
    inflated = await through(new DecompressionStream("deflate-raw"), bytes, LINK_SOURCE_MAX);
  } catch (error) {
    if (error.tooLong) throw error;
    throw new Error("the link's code does not inflate: it is cut or damaged");
  }
  let source;
  try {
    source = new TextDecoder("utf-8", { fatal: true }).decode(inflated);
  } catch {
    throw new Error("the link's code is not UTF-8 text");
  }
  return { name, source };
}
