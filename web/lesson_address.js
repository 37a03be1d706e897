// A lesson's address: its fragment names the program, the keys typed and the call selected,
// #keytest/keys=a<F1>/record=120 (the keys as the snapshot tool's --keys takes them).

// {program, keys, record, malformed} of an address's fragment; keys and record null where it
// says none. A part with a % that starts no escape (keys=5%, %E0%A4%A) makes the link malformed:
// it then says no keys and no call.
export function readLesson(hash) {
  const decode = (text) => {
    try {
      return decodeURIComponent(text);
    } catch {
      return null;
    }
  };
  const malformed = { program: "", keys: null, record: null, malformed: true };
  const parts = hash.replace(/^#/, "").split("/");
  const program = decode(parts[0] || "");
  if (program === null) return malformed;
  const lesson = { program, keys: null, record: null, malformed: false };
  for (const part of parts.slice(1)) {
    const eq = part.indexOf("=");
    if (eq < 0) continue;
    const value = decode(part.slice(eq + 1));
    if (value === null) return malformed;
    if (part.slice(0, eq) === "keys") lesson.keys = value;
    if (part.slice(0, eq) === "record" && /^\d+$/.test(value)) lesson.record = Number(value);
  }
  return lesson;
}

// The fragment of a lesson, its keys kept readable: only what would end a part or the address is
// encoded.
export function lessonFragment({ program, keys, record }) {
  let hash = "#" + program;
  if (keys) hash += "/keys=" + keys.replace(/[%/#?\s]/g, (c) => encodeURIComponent(c));
  if (record !== null && record !== undefined) hash += "/record=" + record;
  return hash;
}
