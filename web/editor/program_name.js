// The rule of a program's name as ./run new and the build's textscreen_add_program check it by its
// form (cmake/textscreen_program.cmake), from the same table, cmake/program_name_rule.json: a
// lower-case C++ identifier, never two _ together, of at most `max` characters, no keyword, no
// target of every CMake project, no name the library or its tools take. A name the compiler or
// the C and C++ library already uses is the compiler's to refuse: its diagnostics say so.
import rule from "../../cmake/program_name_rule.json" with { type: "json" };

const pattern = new RegExp(rule.pattern);

// Why `name` cannot name a program, in the words of the native check; "" where it can.
export function programNameFault(name) {
  const quoted = "'" + name + "'";
  if (!pattern.test(name) || name.includes("__")) {
    return quoted + " is not a lower-case C++ identifier (a to z, digits and _, a letter first, never two _ together)";
  }
  if (name.length > rule.max) {
    return quoted + " is too long: a program's name has at most " + rule.max + " characters (this one has " +
      name.length + "), since its build's paths hold it three times";
  }
  if (rule.keywords.includes(name)) return quoted + " is a C++ keyword";
  if (rule.cmake_targets.includes(name)) return quoted + " is a target that CMake makes in every build";
  if (rule.taken.includes(name) || name.startsWith(rule.taken_prefix)) {
    return quoted + " is taken: the library or its tools use that name";
  }
  return "";
}
