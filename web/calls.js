// A traced call as the stepper shows it: the cells it marks on the screen, its registers, its
// place in the program, its line in the list.

// The cells a call wrote or the place it moved the cursor to, as the tracer marks them, for an
// outline on a screen `columns` cells wide: {row, column, width, height, cursor} in cells, or null
// for a call that did neither. A write that runs on into the next rows (a screen cleared by one
// write) is outlined over the whole width of the rows it reaches.
export function cellOfCall(call, columns) {
  const mark = call.mark;
  if (!mark) return null;
  const place = { row: mark.row, cursor: mark.cursor };
  if (mark.column + mark.count <= columns) {
    return { ...place, column: mark.column, width: mark.count, height: 1 };
  }
  const lastRow = Math.floor((mark.row * columns + mark.column + mark.count - 1) / columns);
  return { ...place, column: 0, width: columns, height: lastRow - mark.row + 1 };
}

// "INT 10h AH=09h AL=61h BH=00h BL=1Fh CX=0001h"
export function callPassed(call) {
  return [call.instruction, call.function, call.passed].filter((p) => p).join(" ");
}

// "keytest.cpp:12", or "" for a call from no line of the program.
export function placeOf(call) {
  return call.file ? call.file + ":" + call.line : "";
}

// One call on one line, as the trace writes it, after its number: "#12  INT 10h AH=09h ...". The
// list is narrower than a trace file, so the blanks that line the words up there (the registers,
// single blanks between them, padded to one width) are cut to the two that follow a long one.
export function callText(i, call) {
  return "#" + i + "  " + call.text.replace(/^((?:\S+ )*\S+) {3,}/, "$1  ");
}
