// The compiler's diagnostics ({file, line, column, severity, message}: line and column from 1, the
// column counting the line's UTF-8 bytes as the compiler does) placed in the editor's text: each
// of the edited file gets its range, from the column to the end of the word there (one character
// where none starts there), within its line; one of another file (a header of the library) or
// past the text's end gets none, and is listed only.

// The text's offset (UTF-16 code units) of byte `byte` of `line`, and the line's own length.
function offsetOfByte(line, byte) {
  let bytes = 0;
  let at = 0;
  for (const character of line) {
    if (bytes >= byte) break;
    bytes += new TextEncoder().encode(character).length;
    at += character.length;
  }
  return at;
}

// The diagnostics with `from` and `to` (offsets in `text`) where they fall in file `file`, null
// where they do not; the order kept.
export function placeDiagnostics(text, file, diagnostics) {
  const lines = text.split("\n");
  const starts = [];
  let start = 0;
  for (const line of lines) {
    starts.push(start);
    start += line.length + 1;
  }
  return diagnostics.map((d) => {
    if (d.file !== file || !(d.line >= 1 && d.line <= lines.length)) return { ...d, from: null, to: null };
    const line = lines[d.line - 1];
    const column = offsetOfByte(line, Math.max(0, (d.column || 1) - 1));
    const word = /^[\p{L}\p{N}_]+/u.exec(line.slice(column));
    const end = Math.min(line.length, column + (word ? word[0].length : 1));
    return { ...d, from: starts[d.line - 1] + column, to: starts[d.line - 1] + end };
  });
}

// How the list under the editor names a diagnostic: FILE:LINE:COLUMN: SEVERITY: MESSAGE.
export function diagnosticText(d) {
  return `${d.file}:${d.line}:${d.column}: ${d.severity}: ${d.message}`;
}
