#!/usr/bin/env bash
# bench/grade_class.sh BUILD: textscreen-grade on a class of 30 copies of the grader's test
# assignment (tests/grade/title): 10 right, 10 with one wrong attribute, 10 that hang once Esc is
# pressed, each case with the default time limit of 5 s, the library installed from BUILD
# (build/ by default). Prints the wall time of the whole grading, the wall time per copy, and
# beside it the bare cost of one check, NAME-snapshot --expect run by itself; then how many of
# the copies' sandboxes are left when it ends, and how soon none is.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
# Open to others: run as root, the grader builds and runs the copies as nobody.
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
grade=$work/prefix/bin/textscreen-grade
fixture=tests/grade
cp -r "$fixture/title" "$work/title"
"$grade" --screens "$work/title" >/dev/null
"$fixture/make_class.sh" "$fixture" "$work/kinds" right wrong_attribute hangs_on_esc
for i in $(seq -w 1 10); do
    for kind in right wrong_attribute hangs_on_esc; do
        mkdir -p "$work/class"
        cp -r "$work/kinds/$kind" "$work/class/${kind}_$i"
    done
done

now() { date +%s.%N; }
start=$(now)
"$grade" "$work/title" "$work/class" --out "$work/report" >"$work/out.txt"
end=$(now)
passed=$(grep -c ': 4/4 passed' "$work/out.txt" || true)
timeouts=$(grep -o 'TIMEOUT' "$work/out.txt" | wc -l)

# The bare check: the right copy's NAME-snapshot, built as a copy is, its --expect run 20 times.
pc=$(ls -d "$work"/prefix/lib*/pkgconfig | head -n1)
sed 's/@name@/title/g' "$work/prefix/share/textscreen/tools/snapshot/snapshot_main.cpp.in" \
    >"$work/main.cpp"
# shellcheck disable=SC2046
c++ -std=c++20 -O1 $(PKG_CONFIG_PATH=$pc pkg-config --cflags textscreen-snapshot) \
    "$work/kinds/right/title.cpp" "$work/main.cpp" \
    $(PKG_CONFIG_PATH=$pc pkg-config --libs textscreen-snapshot) -o "$work/title-snapshot"
check_start=$(now)
for _ in $(seq 20); do
    "$work/title-snapshot" --keys "a <Esc>" --expect "$work/title/screens/esc.screen" >/dev/null 2>&1
done
check_end=$(now)

awk -v s="$start" -v e="$end" -v cs="$check_start" -v ce="$check_end" -v p="$passed" \
    -v t="$timeouts" -v cores="$(nproc)" 'BEGIN {
    printf "Grading a class of 30 (10 right, 10 one wrong attribute, 10 hanging; 4 cases, 5 s limit), %d cores:\n", cores
    printf "  whole grading                 %6.2f s wall (%d copies passed every case, %d time-outs)\n", e - s, p, t
    printf "  per copy                      %6.3f s wall\n", (e - s) / 30
    printf "  bare --expect, one check      %6.4f s wall (the mean of 20)\n", (ce - cs) / 20
}'
# The copies run as nobody where the grader is root.
user=nobody
[ "$(id -u)" = 0 ] || user=$(id -u)
# The sandboxes of the killed copies go within moments of the grading's end (their processes
# die with their bwrap): counted until none is left, at most 5 s.
left_at_end=$(pgrep -c -u "$user" bwrap || true)
waited=0
while [ "$(pgrep -c -u "$user" bwrap || true)" != 0 ] && [ "$waited" -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
echo "  sandboxes left at the end:    $left_at_end, none after $(awk -v w="$waited" 'BEGIN { printf "%.1f", w / 10 }') s"
