// The program the editor starts with: the starter's NAME.cpp (cmake/starter/program.cpp.in),
// filled in as ./run new NAME fills it (scripts/new-program): its name, and its title on row 0,
// " NAME: each key is named, Esc ends " centred, or " NAME " where that is wider than the
// screen's 80 columns, cut at 80 where even that is.
export function starterSource(template, name) {
  let title = " " + name + ": each key is named, Esc ends ";
  if (title.length > 80) title = " " + name + " ";
  let column = Math.floor((80 - title.length) / 2);
  if (title.length > 80) {
    title = title.slice(0, 80);
    column = 0;
  }
  const values = { name, title, title_width: String(title.length), title_column: String(column) };
  return template.replace(/@(name|title|title_width|title_column)@/g, (_, key) => values[key]);
}
