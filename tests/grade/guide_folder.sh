#!/bin/sh
# guide_folder.sh BUILD SOURCE FIXTURE WORK: the teacher's folder of the library's guide
# (docs/library.md), its CMakeLists.txt and its two shell blocks taken from the guide's own text,
# run against the library of BUILD installed into WORK, with the fixture's reference and three
# of its class's copies: the right one must pass, the wrong one fail, and the one that hangs
# fail by ctest's time-out; the loop names the two and ends with status 1.
set -eu
build=$1 source=$2 fixture=$3 work=$4
fail() { echo "guide_folder: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/folder/class"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
export CMAKE_PREFIX_PATH="$work/prefix"

# The blocks after the guide's "By hand, a teacher's folder": the first cmake one, then two sh
# ones, each into its file.
awk -v dir="$work/folder" '
    /By hand, a teacher.s folder/ { on = 1 }
    on && /^```cmake$/ { file = dir "/CMakeLists.txt"; next }
    on && /^```sh$/ { file = dir "/block" (++n) ".sh"; next }
    /^```$/ { file = ""; if (n == 2) on = 0; next }
    file != "" { print > file }
' "$source/docs/library.md"
for f in CMakeLists.txt block1.sh block2.sh; do
    [ -s "$work/folder/$f" ] || fail "no $f in the guide"
done

# The fixture's copies, their program renamed exercise4 (title_text.hpp too).
"$fixture/make_class.sh" "$fixture" "$work/copies" right wrong_attribute hangs_on_esc
for s in reference right wrong_attribute hangs_on_esc; do
    from=$work/copies/$s
    [ "$s" != reference ] || from=$fixture/title/reference
    mkdir -p "$work/folder/class/$s"
    for f in title.cpp title_text.hpp; do
        sed 's/title/exercise4/g' "$from/$f" >"$work/folder/class/$s/$(echo "$f" | sed 's/title/exercise4/')"
    done
done
mv "$work/folder/class/reference" "$work/folder/reference"

cd "$work/folder"
sh block1.sh || fail "the expected screens were not made"
status=0
sh block2.sh >loop.txt 2>&1 || status=$?
[ "$status" = 1 ] || { cat loop.txt; fail "the loop ended with status $status, not 1"; }
grep -qx "failed: hangs_on_esc wrong_attribute" loop.txt || { cat loop.txt; fail "not the two named"; }
grep -q "Timeout" loop.txt || { cat loop.txt; fail "the hanging copy did not time out"; }
grep -q "differs from" loop.txt || { cat loop.txt; fail "the wrong copy's difference not shown"; }
echo "guide_folder: the guide's folder graded as expected"
