#!/usr/bin/env bash
# The guide's install with textscreen-grade (its first command with -DTEXTMODE_GRADER=ON), from a
# fresh copy of the checkout: the package alone builds, installs bin/textscreen-grade, and the
# grader runs.
#   grader_install.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1 work=$2
rm -rf "$work"
mkdir -p "$work/checkout"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

install=$("$(dirname "$0")/guide_commands.sh" "$source" | sed -n 1p)
with_grader=${install/-DTEXTMODE_LIBRARY_ONLY=ON/-DTEXTMODE_LIBRARY_ONLY=ON -DTEXTMODE_GRADER=ON}
[ "$with_grader" != "$install" ] || fail "the guide's install has no -DTEXTMODE_LIBRARY_ONLY=ON"
echo "== in a fresh copy of the checkout: $with_grader"
git -C "$source" ls-files -z | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$work/checkout"
(cd "$work/checkout" && HOME=$work bash -c "$with_grader" >"$work/out" 2>&1) ||
    fail "the install with textscreen-grade fails: $(tail -20 "$work/out")"
grade=$work/textscreen/bin/textscreen-grade
[ -x "$grade" ] || fail "no bin/textscreen-grade installed"
"$grade" --help >"$work/help" 2>&1 || fail "textscreen-grade --help: $(cat "$work/help")"
grep -q "Grades a class's copies" "$work/help" || fail "textscreen-grade --help: $(cat "$work/help")"
echo "== textscreen-grade installed and runs"
