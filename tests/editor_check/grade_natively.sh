#!/bin/sh
# grade_natively.sh BUILD FIXTURE WORK: the library of BUILD installed into WORK, the fixture's
# assignment copied there and given its screens by its reference, and its class graded by
# textscreen-grade into WORK/report: the verdicts and messages the editor page's check is held to
# (web/tests/editor_check_test.mjs).
set -eu
build=$1 fixture=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cp -r "$fixture/assignment" "$fixture/class" "$work/"
"$work/prefix/bin/textscreen-grade" --screens "$work/assignment" >/dev/null
"$work/prefix/bin/textscreen-grade" "$work/assignment" "$work/class" --out "$work/report"
