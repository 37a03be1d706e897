#!/usr/bin/env bash
# The library as a user outside this tree has it: installed by the guide's own command into a
# prefix of its own from a fresh copy of the checkout, a program
# written by ./run new into a folder outside the tree, built there with find_package and once more
# with a plain Makefile through pkg-config, and checked screen by screen with NAME-snapshot.
#   build_starter.sh SOURCE_DIR WORK_DIR
# Leaves WORK_DIR/hello/build/hello and WORK_DIR/hello/make/hello for the terminal test, and
# WORK_DIR/hello.screen, the starter's screen after the keys "a <Enter>".
set -euo pipefail
source=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The guide's three commands, as it writes them: install (in the checkout), and configure and
# build a program's folder with the installed library or with the checkout.
guide_commands=$("$(dirname "$0")/guide_commands.sh" "$source") || fail "the guide's commands"
guide_install=$(echo "$guide_commands" | sed -n 1p)
guide_installed_build=$(echo "$guide_commands" | sed -n 2p)
guide_checkout_build=$(echo "$guide_commands" | sed -n 3p)

echo "== the guide's install, in a fresh copy of the checkout: $guide_install"
mkdir "$work/checkout"
git -C "$source" ls-files -z | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$work/checkout"
# ~ is the work folder: the library goes to $work/textscreen.
(cd "$work/checkout" && HOME=$work bash -c "$guide_install" >"$work/out" 2>&1) ||
    fail "the guide's install fails: $(tail -20 "$work/out")"
rm -rf "$work/checkout"
prefix=$work/textscreen
for f in lib/cmake/textscreen/textscreenConfig.cmake lib/cmake/textscreen/textscreen_program.cmake \
    lib/pkgconfig/textscreen-terminal.pc lib/pkgconfig/textscreen-snapshot.pc \
    lib/libtextscreen_snapshot.a include/textscreen-snapshot/cli.hpp \
    share/textscreen/tools/snapshot/snapshot_main.cpp.in; do
    [ -f "$prefix/$f" ] || fail "the guide's install has no $f"
done

echo "== ./run new refuses a bad name, an existing folder and an unwritable place"
mkdir "$work/taken"
touch "$work/taken/mine"
chmod a-w "$work/taken"
for args in "Hello $work/a" "2fast $work/a" "my-prog $work/a" "class $work/a" "std $work/a" \
    "hello $work/taken" "hello $work/missing/hello" "hello /proc/hello"; do
    # shellcheck disable=SC2086
    if "$source/run" new $args >"$work/out" 2>"$work/err"; then
        fail "./run new $args succeeded"
    else
        status=$?
    fi
    [ "$status" -eq 2 ] || fail "./run new $args: status $status, not 2"
    grep -q '^./run new: ' "$work/err" || fail "./run new $args: no message: $(cat "$work/err")"
    [ ! -e "$work/a" ] || fail "./run new $args wrote $work/a"
done
[ "$(ls -A "$work/taken")" = mine ] || fail "./run new wrote into an existing folder"
chmod u+w "$work/taken"
if [ "$(id -u)" -ne 0 ]; then
    if "$source/run" new hello "$work/taken/hello" 2>/dev/null; then fail "wrote into a read-only folder"; fi
fi

echo "== ./run new hello"
"$source/run" new hello "$work/hello"
for f in CMakeLists.txt hello.cpp README.md; do
    [ -f "$work/hello/$f" ] || fail "the starter has no $f"
done
# A folder named relative to where ./run is called from.
(cd "$work" && "$source/run" new other other_folder >/dev/null)
[ -f "$work/other_folder/other.cpp" ] || fail "./run new NAME DIR: DIR not taken from the caller's folder"

echo "== the names of programs: ./run new and textscreen_add_program take and refuse the same"
# NAME|what ./run new says of it (nothing: taken, and the program builds), from the table the
# editor page's check is tried on too.
mapfile -t name_cases < <(grep -v '^#' "$source/tests/program_names.txt")
for case in "${name_cases[@]}"; do
    name=${case%%|*} expected=${case#*|}
    shown=${name:0:20}
    rm -rf "$work/a"
    status=0
    "$source/run" new "$name" "$work/a" >"$work/out" 2>"$work/err" || status=$?
    if [ -z "$expected" ]; then
        [ "$status" -eq 0 ] || fail "./run new $shown: status $status: $(cat "$work/err")"
        # Taken, it configures and builds against the installed library.
        cmake -S "$work/a" -B "$work/a/build" -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" \
            >"$work/out" 2>&1 || fail "$shown does not configure: $(cat "$work/out")"
        cmake --build "$work/a/build" >"$work/out" 2>&1 || fail "$shown does not build: $(cat "$work/out")"
        [ -x "$work/a/build/$name" ] || fail "$shown: no program built"
        continue
    fi
    [ "$status" -eq 2 ] || fail "./run new $shown: status $status, not 2"
    [ ! -e "$work/a" ] || fail "./run new $shown wrote $work/a"
    why=$(sed -n 's/^\.\/run new: //p' "$work/err")
    [[ $why == "'$name' $expected"* ]] || fail "./run new $shown says \"$why\", not \"$expected\""
    # The build refuses it in the same words (one build folder for all: a configure each).
    mkdir -p "$work/names"
    sed "s/^textscreen_add_program(hello /textscreen_add_program($name /" \
        "$work/hello/CMakeLists.txt" >"$work/names/CMakeLists.txt"
    if cmake -S "$work/names" -B "$work/names/build" -G Ninja \
        "-DCMAKE_PREFIX_PATH=$prefix" >"$work/out" 2>&1; then
        fail "textscreen_add_program($shown) configures"
    fi
    # CMake indents the lines of an error; its words are the same.
    tr -s ' \n' ' ' <"$work/out" | grep -qF "textscreen_add_program($name): $why" ||
        fail "textscreen_add_program($shown) does not say \"$why\": $(cat "$work/out")"
done
rm -rf "$work/a"

echo "== a checkout whose path holds a quote, a space and a \$: its program's CMakeLists.txt reads"
quoted="$work/the \"checkout\" \$HOME/textscreen"
mkdir -p "$quoted"
cp -r "$source/run" "$source/scripts" "$source/cmake" "$quoted/"
"$quoted/run" new quoting "$work/quoting" >/dev/null
if cmake -S "$work/quoting" -B "$work/quoting/build" -G Ninja >"$work/out" 2>&1; then
    fail "the starter configures with no library"
fi
tr -s ' \n' ' ' <"$work/out" | grep -qF 'build with the checkout: -DTEXTSCREEN_SOURCE_DIR='"$(printf '%q' "$quoted")" ||
    fail "the starter does not name the checkout as the shell takes it: $(cat "$work/out")"
# Beside that checkout, in a folder whose path holds the quote, CMake itself cannot build.
if "$quoted/run" new quoting 2>"$work/err"; then fail "./run new wrote into a path with a quote"; fi
grep -qF 'CMake cannot build in a folder whose path holds a "' "$work/err" ||
    fail "./run new beside a quoted checkout: $(cat "$work/err")"

echo "== built with find_package, as the guide says: $guide_installed_build"
(cd "$work/hello" && HOME=$work bash -c "$guide_installed_build" >"$work/out" 2>&1) ||
    fail "the guide's build with the installed library fails: $(tail -20 "$work/out")"

echo "== built with the checkout, as the guide says: $guide_checkout_build"
mkdir "$work/hello-checkout"
cp "$work/hello/CMakeLists.txt" "$work/hello/hello.cpp" "$work/hello-checkout/"
checkout_build=${guide_checkout_build//\/path\/to\/checkout/$(printf '%q' "$source")}
(cd "$work/hello-checkout" && bash -c "$checkout_build" >"$work/out" 2>&1) ||
    fail "the guide's build with the checkout fails: $(tail -20 "$work/out")"
[ -x "$work/hello-checkout/build/hello" ] || fail "the guide's build with the checkout made no hello"
rm -rf "$work/hello-checkout"

echo "== built for the terminal alone where there is no libpng, and nothing names unifont"
cmake -S "$work/hello" -B "$work/hello/build-nopng" -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" \
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON >/dev/null
cmake --build "$work/hello/build-nopng" >/dev/null
[ -x "$work/hello/build-nopng/hello" ] || fail "no program for the terminal without libpng"
[ ! -e "$work/hello/build-nopng/hello-snapshot" ] || fail "a snapshot tool without libpng"
if grep -rqi unifont "$prefix/lib/cmake" "$prefix/lib/pkgconfig"; then
    fail "the installed package names unifont"
fi

echo "== built with the guide's Makefile through pkg-config: make, with no goal"
mkdir "$work/hello/make"
cp "$work/hello/hello.cpp" "$work/hello/make/"
# The guide's Makefile is its block that starts with PKG :=, NAME written as the program's name.
sed -n '/^    PKG := /,/^$/p' "$source/docs/library.md" | sed 's/^    //; s/NAME/hello/g' \
    >"$work/hello/make/Makefile"
make -s -C "$work/hello/make" "PREFIX=$prefix" >"$work/out" 2>&1 ||
    fail "the guide's Makefile fails: $(cat "$work/out")"
for f in hello hello-snapshot; do
    [ -x "$work/hello/make/$f" ] || fail "make with the guide's Makefile builds no $f"
done
"$work/hello/make/hello-snapshot" --keys "" --format text >/dev/null 2>&1 ||
    fail "the Makefile's hello-snapshot does not run"

echo "== the starter's screen checked by hello-snapshot"
snap=$work/hello/build/hello-snapshot
"$snap" --keys "a <Enter>" --format screen --out "$work/hello.screen" 2>/dev/null
"$snap" --keys "a <Enter>" --expect "$work/hello.screen" >"$work/out" 2>/dev/null ||
    fail "the starter's own screen does not pass: $(cat "$work/out")"
# Row 12 of the attributes is line 41: the message's first cell, (12, 20), in another colour.
sed '41s/^\(.\{23\}\)./\1Z/; 28s/$/ Z=4F/' "$work/hello.screen" >"$work/changed.screen"
if "$snap" --keys "a <Enter>" --expect "$work/changed.screen" >"$work/out" 2>/dev/null; then
    fail "a changed attribute passes"
else
    status=$?
fi
[ "$status" -eq 1 ] || fail "a changed attribute: status $status, not 1"
grep -qF "(12, 20): expected 'k' 6B in 4F bright white on red, actual 'k' 6B in 1E yellow on blue" \
    "$work/out" || fail "the report does not name the cell: $(cat "$work/out")"
head -5 "$work/hello.screen" >"$work/short.screen"
if "$snap" --expect "$work/short.screen" 2>"$work/err"; then fail "a short file passes"; else status=$?; fi
[ "$status" -eq 2 ] || fail "a malformed file: status $status, not 2"
grep -q 'short.screen: line 6, column 1: ' "$work/err" || fail "no line for the fault: $(cat "$work/err")"

echo "== a program without its run() stops the compiler at the end of hello.cpp, naming the function"
mkdir "$work/norun"
cp "$work/hello/CMakeLists.txt" "$work/norun/"
# The line after the last of hello.cpp, where the check stands.
end_line=$(($(wc -l <"$work/hello/hello.cpp") + 1))
# sed's change of hello.cpp|what the compiler says of it, at hello.cpp:END_LINE.
norun_cases=(
    "s/void run()/void start()/|error: .*run.* is not a member of .*hello"
    "s/void run()/void rnu()/|error: .*run.* is not a member of .*hello.*; did you mean .*rnu"
    "s/void run()/int run()/|error: static assertion failed: .*defines void hello::run()"
)
cmake -S "$work/norun" -B "$work/norun/build" -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" >/dev/null
for case in "${norun_cases[@]}"; do
    change=${case%%|*} expected=${case#*|}
    sed "$change" "$work/hello/hello.cpp" >"$work/norun/hello.cpp"
    if cmake --build "$work/norun/build" >"$work/out" 2>&1; then fail "hello.cpp with $change builds"; fi
    grep -q "^$work/norun/hello.cpp:$end_line:[0-9]*: $expected" "$work/out" ||
        fail "hello.cpp with $change: no \"hello.cpp:$end_line: $expected\": $(cat "$work/out")"
    if grep -q '_checked\.cpp:[0-9]' "$work/out"; then
        fail "hello.cpp with $change: an error in the generated file: $(cat "$work/out")"
    fi
done
echo "== a missing #include: the compiler's error at hello.cpp's line, with a note naming the header"
# The include left out|the header the note names, at the line of the first use.
include_cases=(
    'textscreen/keys.hpp|keys.hpp|keys::'
    'textscreen/course_pieces.hpp|course_pieces.hpp|draw_blue_bars'
    'textscreen/[a-z_0-9]*.hpp|textscreen.hpp|using namespace textscreen'
)
for case in "${include_cases[@]}"; do
    IFS='|' read -r left_out header use <<<"$case"
    sed "\|^#include \"$left_out\"|d" "$work/hello/hello.cpp" >"$work/norun/hello.cpp"
    line=$(grep -n -m1 "$use" "$work/norun/hello.cpp" | cut -d: -f1)
    if cmake --build "$work/norun/build" >"$work/out" 2>&1; then fail "hello.cpp without $left_out builds"; fi
    grep -q "^$work/norun/hello.cpp:$line:[0-9]*: note: .* declared in \"textscreen/$header\": #include" "$work/out" ||
        fail "hello.cpp without $left_out: no note of $header at line $line: $(cat "$work/out")"
done

echo "== an attribute from a variable of a wider type: the compiler warns at its line"
cp "$work/hello/hello.cpp" "$work/norun/hello.cpp"
cat >>"$work/norun/hello.cpp" <<'CPP'
namespace hello {
void draw_in(int colour) { textscreen::draw_text(0, 0, colour, "x"); }
}  // namespace hello
CPP
line=$(grep -n 'void draw_in' "$work/norun/hello.cpp" | cut -d: -f1)
cmake --build "$work/norun/build" >"$work/out" 2>&1 || fail "hello.cpp with draw_in: $(cat "$work/out")"
grep -q "^$work/norun/hello.cpp:$line:[0-9]*: warning: conversion from .int. to .*uint8_t" "$work/out" ||
    fail "no warning of an int attribute at hello.cpp:$line: $(cat "$work/out")"
echo "all good"
