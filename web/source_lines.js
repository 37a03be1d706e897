// The source view's text: highlighted HTML cut into lines, and names made safe for HTML.

// highlight.js's HTML cut into lines: a span that runs over an end of line (a comment of several
// lines) is closed at the end of each line and opened again on the next, so that every line
// stands alone.
export function highlightedLines(html) {
  const lines = [];
  const open = [];
  let line = "";
  for (const [token] of html.matchAll(/<span[^>]*>|<\/span>|\n|[^<\n]+/g)) {
    if (token === "\n") {
      lines.push(line + "</span>".repeat(open.length));
      line = open.join("");
    } else {
      if (token.startsWith("<span")) open.push(token);
      else if (token === "</span>") open.pop();
      line += token;
    }
  }
  lines.push(line);
  return lines;
}

// A file's name as HTML text or an attribute's value.
export function escapedHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}
