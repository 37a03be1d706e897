#!/usr/bin/env bash
# guide_commands.sh SOURCE_DIR: the guide's three commands (docs/library.md), one a line, as it
# writes them: the library's install (in the checkout), then a program's folder configured and
# built with the installed library, and with the checkout. The package's tests and
# bench/library_install.sh run them so.
set -euo pipefail
commands=$(sed -n '/^The library is found installed/,/^The first line runs/p' \
    "$1/docs/library.md" | sed -n 's/^    \(cmake .*\)$/\1/p')
if [ "$(echo "$commands" | wc -l)" -ne 3 ]; then
    echo "guide_commands.sh: not three commands in $1/docs/library.md: $commands" >&2
    exit 1
fi
echo "$commands"
