#!/usr/bin/env bash
# bench/starter_cpu.sh BUILD: the processor time (user and system, every process included) from
# ./run new to the new program's picture: its folder written, configured, built, its picture
# taken and the program run once on its keys. Once against the library installed from BUILD, once
# against this checkout (the library built along), in one run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The time builtin's figures: user and system seconds, the children's included.
TIMEFORMAT='%U %S'
measure() {  # measure NAME CMAKE-OPTION: prints the seconds of processor time
    local name=$1 option=$2
    {
        time ({
            ./run new "$name" "$work/$name" >/dev/null
            cmake -S "$work/$name" -B "$work/$name/build" -G Ninja "$option" >/dev/null
            cmake --build "$work/$name/build" >/dev/null
            "$work/$name/build/$name-snapshot" --keys "a" --format png --out "$work/$name.png" \
                2>/dev/null
            # Esc ends it with status 27.
            printf 'a\033' | "$work/$name/build/$name" >/dev/null 2>&1 || [ $? -eq 27 ]
        } 2>/dev/null)
    } 2>"$work/$name.time"
    read -r user system <"$work/$name.time"
    awk -v user="$user" -v sys="$system" 'BEGIN { printf "%.2f\n", user + sys }'
}

installed=$(measure installed "-DCMAKE_PREFIX_PATH=$work/prefix")
checkout=$(measure checkout "-DTEXTSCREEN_SOURCE_DIR=$PWD")
echo "From ./run new to the program's picture, processor time:"
echo "  with the library installed: ${installed} s"
# awk (every Debian system has it) for the ratio, to two places rather than cut to a whole number.
ratio=$(awk -v a="$checkout" -v b="$installed" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "  with this checkout:         ${checkout} s (the library built along: ${ratio} times as much)"
