#!/usr/bin/env bash
# bench/library_install.sh: the processor time (user and system, every process included) of the
# guide's install of the library (docs/library.md, its first command, read from the guide as the
# package tests read it), in a fresh copy of this checkout (the files git knows): the package
# alone configured, built and installed (-DTEXTMODE_LIBRARY_ONLY=ON), then again with
# textscreen-grade (-DTEXTMODE_GRADER=ON), each step's time and their sum.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

install=$(tests/package/guide_commands.sh . | sed -n 1p)
with_grader=${install/-DTEXTMODE_LIBRARY_ONLY=ON/-DTEXTMODE_LIBRARY_ONLY=ON -DTEXTMODE_GRADER=ON}

# The time builtin's figures: user and system seconds, the children's included.
TIMEFORMAT='%U %S'
measure() {  # measure NAME COMMAND: prints each step's seconds of processor time, then the sum
    local name=$1 step total=0 user system seconds
    local -a steps
    mkdir "$work/$name"
    git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work/$name"
    # The guide's steps, one at a time (they are joined by &&), with ~ a folder of the work's.
    mapfile -t steps <<<"${2// && /$'\n'}"
    for step in "${steps[@]}"; do
        if ! { time (cd "$work/$name" && HOME=$work/$name-home bash -c "$step" \
            >"$work/$name.log" 2>&1); } \
            2>"$work/$name.time"; then
            echo "bench/library_install.sh: '$step' failed:" >&2
            tail -20 "$work/$name.log" >&2
            exit 1
        fi
        read -r user system <"$work/$name.time"
        seconds=$(awk -v user="$user" -v sys="$system" 'BEGIN { printf "%.1f", user + sys }')
        total=$(awk -v a="$total" -v b="$seconds" 'BEGIN { printf "%.1f", a + b }')
        printf '%s ' "$seconds"
    done
    echo "$total"
}

print() {  # print LABEL CONFIGURE BUILD INSTALL TOTAL
    printf '  %-22s %6s s   (configure %s s, build %s s, install %s s)\n' "$1:" "$5" "$2" "$3" "$4"
}
library=$(measure library "$install")
grader=$(measure grader "$with_grader")
echo "The library installed from a fresh checkout, as the guide says, processor time:"
echo "  ($install)"
# shellcheck disable=SC2086
print "the package alone" $library
# shellcheck disable=SC2086
print "with textscreen-grade" $grader
