#!/bin/sh
# doc_links.sh ROOT: the README and the pages of docs/ hold together. Every relative link in
# ROOT/README.md and ROOT/docs/*.md names a file or folder that exists, and every #anchor a
# heading of the page it names (as the heading's anchor is made: lower case, punctuation dropped,
# spaces as hyphens, a repeated heading numbered -1, -2 ...). In docs/architecture.md, every path
# of the tree named in backticks exists, and in its table "Where X happens" every function a row
# names is a word of the files that row names. Each fault is one line, FILE:LINE: what; the
# status is 1 where there is any.
set -eu
root=$1
faults=$(mktemp)
trap 'rm -f "$faults"' EXIT

# The anchors of a page's headings, one a line; code blocks hold no headings.
anchors() {
    awk '
        /^```/ { code = !code; next }
        code { next }
        /^#+ / {
            h = $0
            sub(/^#+ +/, "", h)
            sub(/ +#* *$/, "", h)
            h = tolower(h)
            gsub(/[][!"#$%&'\''()*+,.\/:;<=>?@\\^`{|}~]/, "", h)
            gsub(/ /, "-", h)
            if (h in seen) { seen[h]++; print h "-" seen[h] } else { seen[h] = 0; print h }
        }
    ' "$1"
}

# The links of a page, LINE<TAB>TARGET, outside code blocks and code spans.
links() {
    awk '
        /^```/ { code = !code; next }
        code || /^    / { next }
        {
            line = $0
            gsub(/`[^`]*`/, "", line)
            while (match(line, /\]\([^)]*\)/)) {
                print NR "\t" substr(line, RSTART + 2, RLENGTH - 3)
                line = substr(line, RSTART + RLENGTH)
            }
        }
    ' "$1"
}

check_links() {
    page=$1
    dir=$(dirname "$page")
    links "$page" | while IFS='	' read -r line target; do
        case $target in
            *://* | mailto:*) continue ;;
        esac
        path=${target%%#*}
        anchor=
        case $target in *'#'*) anchor=${target#*#} ;; esac
        if [ -z "$path" ]; then file=$page; else file=$dir/$path; fi
        if [ ! -e "$file" ]; then
            echo "$page:$line: the link ($target) names $path, which does not exist"
        elif [ -n "$anchor" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
            echo "$page:$line: the link ($target) names #$anchor, no heading of $(basename "$file")"
        fi
    done
}

# In the architecture page: the paths of the tree in backticks, and the table's rows.
check_architecture() {
    page=$1
    # LINE<TAB>TOKEN for every code span that looks like a path of the tree: a slash, no space,
    # its first folder one of the tree's (a build folder is not).
    awk '
        /^```/ { code = !code; next }
        code { next }
        {
            line = $0
            while (match(line, /`[^`]*`/)) {
                t = substr(line, RSTART + 1, RLENGTH - 2)
                line = substr(line, RSTART + RLENGTH)
                if (t ~ /\// && t !~ /[ *<>"$]/ && t !~ /^build/) print NR "\t" t
            }
        }
    ' "$page" | while IFS='	' read -r line path; do
        first=${path%%/*}
        [ -n "$first" ] && [ -d "$root/$first" ] || continue
        [ -e "$root/${path%/}" ] || echo "$page:$line: \`$path\` does not exist"
    done

    # The table: | What | Files | Functions |, its rows after the heading "Where X happens".
    rows=$(awk '/^## Where X happens/ { on = 1; next } /^## / { on = 0 } on && /^\| / && !/^\| What/ && !/^\|---/ { print NR }' "$page")
    [ "$(echo "$rows" | grep -c .)" -ge 10 ] ||
        echo "$page: the table \"Where X happens\" has fewer than 10 rows"
    for line in $rows; do
        row=$(sed -n "${line}p" "$page")
        files=$(echo "$row" | awk -F'|' '{ print $3 }' | grep -o '`[^`]*`' | tr -d '`')
        names=$(echo "$row" | awk -F'|' '{ print $4 }' | grep -o '`[^`]*`' | tr -d '`' |
            grep -E '^[A-Za-z_][A-Za-z0-9_]*((::|\.)[A-Za-z_][A-Za-z0-9_]*)*$' || true)
        [ -n "$files" ] || { echo "$page:$line: a row that names no file"; continue; }
        paths=
        for f in $files; do
            if [ -f "$root/$f" ]; then
                paths="$paths $root/$f"
            else
                echo "$page:$line: \`$f\` does not exist"
            fi
        done
        [ -n "$paths" ] || continue
        for name in $names; do
            for word in $(echo "$name" | sed 's/::/ /g; s/\./ /g'); do
                # shellcheck disable=SC2086
                if ! grep -qw -- "$word" $paths; then
                    echo "$page:$line: \`$name\`: no $word in the files of its row"
                    break
                fi
            done
        done
    done
}

for page in "$root/README.md" "$root"/docs/*.md; do
    check_links "$page"
done >>"$faults"
if [ -f "$root/docs/architecture.md" ]; then
    check_architecture "$root/docs/architecture.md" >>"$faults"
fi
if [ -s "$faults" ]; then
    awk '!seen[$0]++' "$faults" | sed "s#^$root/##" >&2
    exit 1
fi
