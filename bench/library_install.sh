#!/usr/bin/env bash
# bench/library_install.sh: the processor time (user and system, every process included) of the
# guide's install of the library, in a fresh copy of this checkout (the files git knows): the
# package alone configured, built and installed (-DTEXTMODE_LIBRARY_ONLY=ON), then again with
# textscreen-grade (-DTEXTMODE_GRADER=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The time builtin's figures: user and system seconds, the children's included.
TIMEFORMAT='%U %S'
measure() {  # measure NAME CMAKE-OPTION...: prints the seconds of processor time
    local name=$1
    shift
    mkdir "$work/$name"
    git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work/$name"
    {
        time (cd "$work/$name" && {
            cmake -S . -B build-lib "$@" >/dev/null &&
                cmake --build build-lib >/dev/null &&
                cmake --install build-lib --prefix "$work/$name-prefix" >/dev/null
        } 2>/dev/null)
    } 2>"$work/$name.time"
    read -r user system <"$work/$name.time"
    awk -v user="$user" -v sys="$system" 'BEGIN { printf "%.1f\n", user + sys }'
}

library=$(measure library -DTEXTMODE_LIBRARY_ONLY=ON)
grader=$(measure grader -DTEXTMODE_LIBRARY_ONLY=ON -DTEXTMODE_GRADER=ON)
echo "The library installed from a fresh checkout, as the guide says, processor time:"
echo "  the package alone:            ${library} s"
echo "  with textscreen-grade:        ${grader} s"
