#!/bin/sh
# grade_natively.sh BUILD FIXTURE WORK: the library of BUILD installed into WORK, the fixture's
# assignment copied there and given its screens by its reference, and its class graded by
# textscreen-grade into WORK/report: the verdicts and messages the editor page's check is held to
# (web/tests/editor_check_test.mjs). The class is two copies of the reference (the starter):
# passes/ as it is, which passes every case, and fails/, which names Tab "TAB" and so fails the
# case that presses it.
set -eu
build=$1 fixture=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cp -r "$fixture/assignment" "$work/"
reference=$fixture/assignment/reference/checkme.cpp
mkdir -p "$work/class/passes" "$work/class/fails"
cp "$reference" "$work/class/passes/"
sed 's/{keys::tab, "Tab"}/{keys::tab, "TAB"}/' "$reference" >"$work/class/fails/checkme.cpp"
! cmp -s "$reference" "$work/class/fails/checkme.cpp" || { echo "fails/ is the reference" >&2; exit 1; }
"$work/prefix/bin/textscreen-grade" --screens "$work/assignment" >/dev/null
"$work/prefix/bin/textscreen-grade" "$work/assignment" "$work/class" --out "$work/report"
