#!/bin/bash
# doc_links_cases.sh CHECKER: the checker of the docs' links (doc_links.sh) against a small tree
# of pages, each case a line added to one page: a sound line must leave the tree passing, a
# broken one must be named by the checker's line for it.
set -eu
checker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The tree every case starts from: it passes.
make_tree() {
    local root=$1 rows=${2:-10} i
    mkdir -p "$root/docs" "$root/src"
    printf '# Title\n\n## Set up\n\nSee [a](docs/a.md) and [the tree](docs/architecture.md#where-x-happens).\n' \
        >"$root/README.md"
    printf '# A\n\n## Twice\n\n## Twice\n\n## What `./run tests` runs\n\n```\n## Not a heading\n```\n' \
        >"$root/docs/a.md"
    printf 'void Thing::act() {}\n' >"$root/src/thing.cpp"
    {
        printf '# Architecture\n\nThe source: `src/thing.cpp`; built into `build/bin/x`.\n\n'
        printf '## Where X happens\n\n| What | Files | Functions |\n|---|---|---|\n'
        for ((i = 0; i < rows; i++)); do printf '| act %d | `src/thing.cpp` | `Thing::act` |\n' "$i"; done
    } >"$root/docs/architecture.md"
}

# PAGE|LINE ADDED|WHAT THE CHECKER SAYS (nothing: the tree still passes)
cases=(
    "README.md|[a](docs/a.md#twice)|"
    "README.md|[a](docs/a.md#twice-1)|"
    "README.md|[a](docs/a.md#what-run-tests-runs)|"
    "README.md|[site](https://example.org/x.md)|"
    "README.md|\`[in code](nowhere.md)\`|"
    "README.md|    [in a code block](nowhere.md)|"
    "docs/a.md|[up](../README.md#set-up)|"
    "docs/a.md|[self](#twice)|"
    "docs/a.md|[folder](../src/)|"
    "README.md|[a](docs/missing.md)|README.md:6: the link (docs/missing.md) names docs/missing.md, which does not exist"
    "README.md|![picture](docs/gone.png)|README.md:6: the link (docs/gone.png) names docs/gone.png, which does not exist"
    "README.md|[a](docs/a.md#twice-2)|README.md:6: the link (docs/a.md#twice-2) names #twice-2, no heading of a.md"
    "README.md|[a](docs/a.md#not-a-heading)|names #not-a-heading, no heading of a.md"
    "docs/a.md|[self](#set-up)|docs/a.md:12: the link (#set-up) names #set-up, no heading of a.md"
    "docs/a.md|[up](README.md)|names README.md, which does not exist"
    "docs/architecture.md|Also \`src/gone.cpp\`.|docs/architecture.md:19: \`src/gone.cpp\` does not exist"
    "docs/architecture.md|| act | \`src/thing.cpp\` | \`Thing::vanished\` ||docs/architecture.md:19: \`Thing::vanished\`: no vanished in the files of its row"
    "docs/architecture.md|| act | \`src/thing.cpp\` | \`Gone::act\` ||no Gone in the files of its row"
    "docs/architecture.md|| act | \`src/other.cpp\` | \`Thing::act\` ||docs/architecture.md:19: \`src/other.cpp\` does not exist"
    "docs/architecture.md|| act | | \`Thing::act\` ||docs/architecture.md:19: a row that names no file"
)

for case in "${cases[@]}"; do
    page=${case%%|*}
    rest=${case#*|}
    added=${rest%|*}
    expected=${rest##*|}
    root=$work/tree
    rm -rf "$root"
    make_tree "$root"
    printf '%s\n' "$added" >>"$root/$page"
    status=0
    "$checker" "$root" 2>"$work/said" || status=$?
    if [ -z "$expected" ]; then
        if [ "$status" -ne 0 ]; then
            echo "FAIL: $page + '$added': refused a sound line: $(cat "$work/said")"
            failed=1
        fi
    elif [ "$status" -ne 1 ] || ! grep -qF -- "$expected" "$work/said"; then
        echo "FAIL: $page + '$added': status $status, said '$(cat "$work/said")', not '$expected'"
        failed=1
    fi
done

# A table of fewer than ten rows is a table the checker failed to find, or one cut short.
rm -rf "$work/tree"
make_tree "$work/tree" 9
if "$checker" "$work/tree" 2>"$work/said" || ! grep -qF 'fewer than 10 rows' "$work/said"; then
    echo "FAIL: a table of 9 rows passed: $(cat "$work/said")"
    failed=1
fi
exit $failed
