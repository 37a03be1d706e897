// One of the eleven as one file for the editor: its .cpp files one after the other, each header of
// its own (#include "NAME.hpp" of a file among its sources) put in place of its first #include
// and left out after, as the compiler's #pragma once would. A header it includes that is not
// among its sources stays an #include.
export function oneSource(sources) {
  const headers = new Map(sources.filter((s) => /\.(h|hpp)$/.test(s.file)).map((s) => [s.file, s.text]));
  const inlined = new Set();
  const expand = (text) =>
    text.replace(/^#include "([^"]+)".*$/gm, (line, file) => {
      if (!headers.has(file)) return line;
      if (inlined.has(file)) return "// " + file + ": above";
      inlined.add(file);
      const body = expand(headers.get(file).replace(/^#pragma once\n/m, "")).trimEnd();
      return "// " + file + "\n" + body + "\n// (end of " + file + ")";
    });
  return sources
    .filter((s) => !headers.has(s.file))
    .map((s) => "// " + s.file + "\n" + expand(s.text))
    .join("\n");
}
