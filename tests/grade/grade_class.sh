#!/bin/sh
# grade_class.sh BUILD FIXTURE WORK: the library of BUILD installed into WORK, the fixture's
# assignment given its screens by its reference, and its class graded: the verdict table must be
# expected_table.txt, every copy graded (status 0), the reports written, and nothing outside the
# copies' scratch folders changed by the hostile ones (the class folder, the files they aim at).
# Then the grader's refusals of a bad assignment or class folder (status 2).
set -eu
build=$1 fixture=$2 work=$3
fail() { echo "grade_class: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
grade=$work/prefix/bin/textscreen-grade
cp -r "$fixture/title" "$work/"
"$fixture/make_class.sh" "$fixture" "$work/class"
marks="/var/tmp/textscreen_grade_hostile_mark /tmp/textscreen_grade_hostile_mark"
rm -f $marks

"$grade" --screens "$work/title" >/dev/null || fail "--screens failed"
[ -f "$work/title/screens/esc_screen.screen" ] || fail "no esc_screen.screen"
! grep -q '^status' "$work/title/screens/esc_screen.screen" || fail "a [screen] case's file has its status"
grep -q '^status 27' "$work/title/screens/esc.screen" || fail "esc.screen has no status 27"

listing() { (cd "$work/class" && find . -type f | sort | xargs sha256sum); }
before=$(listing)
status=0
"$grade" "$work/title" "$work/class" --out "$work/report" --time-limit 2 \
    --memory-limit 256 >"$work/out.txt" 2>&1 ||
    status=$?
[ "$status" = 0 ] || { cat "$work/out.txt"; fail "the grading ended with status $status"; }
sed -n '/^student/,/^$/p' "$work/out.txt" | sed '/^$/d' | diff "$fixture/expected_table.txt" - ||
    fail "the verdict table differs"
[ "$(grep -c '^\[[0-9]*/11\] ' "$work/out.txt")" = 11 ] || fail "not a progress line per student"
[ "$(listing)" = "$before" ] || fail "the class folder changed"
for m in $marks; do [ ! -e "$m" ] || fail "a hostile copy wrote $m"; done

xml=$work/report/report.xml html=$work/report/report.html
[ "$(grep -c '<testsuite ' "$xml")" = 11 ] || fail "not a testsuite per student"
grep -q 'message="crashed (SIGSEGV: a bad memory access)"' "$xml" || fail "no crash named in the XML"
grep -q 'type="timeout" message="did not end within 2 s"' "$xml" || fail "no time-out in the XML"
grep -q 'type="build"' "$xml" || fail "no build failure in the XML"
if command -v python3 >/dev/null; then
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$xml" ||
        fail "report.xml is not well-formed"
fi
grep -q 'SIGSEGV' "$html" || fail "no crash named in the HTML"
grep -q "error: expected" "$html" || fail "no compiler error in the HTML"
[ -s "$work/report/pictures/wrong_attribute.start.expected.png" ] || fail "no expected picture"
[ -s "$work/report/pictures/wrong_attribute.start.actual.png" ] || fail "no actual picture"

# Refusals: each "ARGUMENTS|STATUS" row.
mkdir -p "$work/bad/reference" "$work/empty_class"
cp "$fixture/title/reference/"* "$work/bad/reference/"
printf 'start: <Nope>\n' >"$work/bad/cases.txt"
while IFS='|' read -r arguments expected; do
    got=0
    # shellcheck disable=SC2086
    "$grade" $arguments >/dev/null 2>&1 || got=$?
    [ "$got" = "$expected" ] || fail "textscreen-grade $arguments: status $got, not $expected"
done <<ROWS
$work/bad $work/class|2
$work/nowhere $work/class|2
$work/title $work/nowhere|2
$work/title $work/empty_class|2
$work/title|2
ROWS
# Where no user namespace can be made (inside one of the test's own that allows no more), the
# grader refuses to run the copies and says why (status 1), writing no report.
got=0
bwrap --dev-bind / / --unshare-user --uid 1000 --gid 1000 --disable-userns -- \
    "$grade" "$work/title" "$work/class" --out "$work/refused" >"$work/refused.txt" 2>&1 || got=$?
[ "$got" = 1 ] || { cat "$work/refused.txt"; fail "without user namespaces: status $got, not 1"; }
grep -q "cannot run the copies apart" "$work/refused.txt" || fail "the refusal does not say why"
[ ! -e "$work/refused" ] || fail "a refused grading wrote its reports"

rm -f "$work/title/screens/keys.screen"
got=0
"$grade" "$work/title" "$work/class" >/dev/null 2>&1 || got=$?
[ "$got" = 2 ] || fail "a missing screen file: status $got, not 2"
echo "grade_class: the class graded as expected"
