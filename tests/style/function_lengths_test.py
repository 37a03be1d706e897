#!/usr/bin/env python3
"""The scanner of scripts/function-lengths against small sources: every function found, with the
line its header starts on and its length, whatever braces its comments, strings, literals and
regular expressions hold; and the whole check's lines and status on a small tree."""

import os
import subprocess
import sys
import tempfile
import unittest
from importlib.machinery import SourceFileLoader

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "function-lengths")
lengths = SourceFileLoader("function_lengths", SCRIPT).load_module()

# Rows of {name, JS or not, the source, [(line, name, lines) of every function found]}.
CASES = [
    ("braces in comments, strings and literals", False,
     'void f() {\n'
     '    const char* s = "}{";  // }\n'
     "    char c = '}';\n"
     '    /* { */ int n = 1\'000\'000;\n'
     '    auto r = R"x(})x";\n'
     '}\n',
     [(1, "f", 6)]),
    ("a constructor's initialisers, braced", False,
     'X::X(int a)\n    : a_{a}, b_(2) {\n    go();\n}\n',
     [(1, "X::X", 4)]),
    ("a lambda inside a function is one of its own too", False,
     'int g() {\n    auto l = [&](int x) {\n        return x;\n    };\n    return l(1);\n}\n',
     [(2, "(lambda)", 3), (1, "g", 6)]),
    ("members of a class, with qualifiers and a trailing return", False,
     'template <typename T>\nclass C : public B {\n  public:\n'
     '    explicit operator bool() const { return true; }\n'
     '    auto size() const -> int {\n        return 1;\n    }\n};\n',
     [(4, "operatorbool", 1), (5, "size", 3)]),
    ("control blocks, namespaces, values and the preprocessor are no functions", False,
     'namespace n {\n#if X {\n#endif\nstruct S {\n    int a;\n};\nconstexpr S s{1};\n'
     'void h(int v) {\n    if (v) {\n    } else {\n    }\n    switch (v) {\n        case 1: {\n'
     '        }\n    }\n}\n}  // namespace n\n',
     [(8, "h", 9)]),
    ("a header over two lines starts on its first", False,
     'static int\nlong_name(int a,\n          int b)\n{\n    return a + b;\n}\n',
     [(1, "long_name", 6)]),
    ("JS: functions, methods, named and anonymous arrows", True,
     'export function a(x) {\n  return x;\n}\nclass K extends L {\n  method(y) {\n    return y;\n'
     '  }\n  async other() {}\n}\nconst b = (z) => {\n  return z;\n};\n'
     'list.forEach((v) => {\n  use(v);\n});\nconst o = { k: 1 };\n',
     [(1, "a", 3), (5, "method", 3), (8, "other", 1), (10, "b", 3), (13, "(arrow)", 3)]),
    ("JS: braces in template literals, their expressions and regular expressions", True,
     'function t(s) {\n  const m = `}${ {a: "}"}.a }{`;\n  const r = /[{]}/g;\n'
     '  const d = s / 2 / 3;\n  if (r.test(s)) {\n    return `${m}`;\n  }\n  return d;\n}\n',
     [(1, "t", 9)]),
]


class Scanner(unittest.TestCase):
    def test_every_function_is_found_with_its_lines(self):
        for name, js, source, expected in CASES:
            with self.subTest(name):
                self.assertEqual(lengths.functions(source, js), expected)

    def test_the_check_lists_each_offender_and_fails(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "textscreen", "part"))
            long_body = "".join("    step();\n" for _ in range(60))
            with open(os.path.join(root, "textscreen", "part", "p.cpp"), "w") as f:
                f.write("void short_one() {\n}\n\nvoid long_one() {\n" + long_body + "}\n")
            # A file that awaits its split, the page's packages and its tests are not checked; a
            # folder of the page's modules is.
            for path in ("web/screen.js", "web/node_modules/m/m.js", "web/tests/t.mjs",
                         "web/editor/e.js"):
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write("function long_js() {\n" + long_body + "}\n")
            run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
            self.assertEqual(run.stdout, "textscreen/part/p.cpp:4 long_one (62 lines)\n"
                                         "web/editor/e.js:1 long_js (62 lines)\n")
            self.assertEqual(run.returncode, 1)
            run = subprocess.run([sys.executable, SCRIPT, "--max", "62", root],
                                 capture_output=True, text=True)
            self.assertEqual((run.stdout, run.returncode), ("", 0))


if __name__ == "__main__":
    unittest.main()
