#!/bin/sh
# windows_readme.sh ROOT: the Windows users' README (ROOT/docs/windows/README.txt, the zip's)
# has an entry for each program of ROOT/programs.txt, in its list of the programs, that says how
# the program ends, and names no program that is not on the list. Each fault is one line; the
# status is 1 where there is any.
set -eu
root=$1
readme=$root/docs/windows/README.txt
faults=$(mktemp)
trap 'rm -f "$faults"' EXIT

# The list's entries, NAME<TAB>TEXT one a line: in the section of the programs (up to the next
# heading's underline), a line of two blanks, a name and two blanks or more begins an entry, the
# lines indented further go on with it, anything else ends the entry.
entries() {
    awk '
        /^The programs, and how each one ends$/ { list = 1; next }
        list && /^-+$/ && ++underlines == 2 { list = 0 }
        !list { next }
        /^  [a-z0-9]+   */ { if (name != "") print name "\t" text; name = $1; text = $0; next }
        name != "" && /^       / { text = text " " $0; next }
        name != "" { print name "\t" text; name = "" }
        END { if (name != "") print name "\t" text }
    ' "$readme"
}

programs=$(grep -E '^[a-z]' "$root/programs.txt" | cut -d' ' -f1)
for name in $programs; do
    text=$(entries | awk -F '\t' -v n="$name" '$1 == n { print $2 }')
    if [ -z "$text" ]; then
        echo "docs/windows/README.txt: no entry for $name" >>"$faults"
    elif ! printf '%s\n' "$text" | grep -q 'ends it'; then
        echo "docs/windows/README.txt: the entry for $name does not say how it ends" >>"$faults"
    fi
done
for name in $(entries | cut -f1); do
    printf '%s\n' "$programs" | grep -qx "$name" ||
        echo "docs/windows/README.txt: $name is not a program of programs.txt" >>"$faults"
done
cat "$faults"
[ ! -s "$faults" ]
