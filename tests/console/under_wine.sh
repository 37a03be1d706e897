#!/usr/bin/env bash
# under_wine.sh CONSOLE_TESTS_EXE GOLDEN_DIR: runs the console firmware's test program under
# Debian's wine64, in a Wine prefix of its own in a temporary folder, with no display and no
# standard input (tests/harness/support/with_wine.sh). The program writes keytest's trace into a folder
# of the Unix tree (Wine's Z:); the trace is then compared with the one keytest on the terminal writes for the same keys
# (GOLDEN_DIR/keytest_two_keys.trace), and no trace is written through the links made there.
set -euo pipefail
exe=$1
golden=$2
folder=$(mktemp -d "${TMPDIR:-/tmp}/console-trace.XXXXXX")
trap 'rm -rf "$folder"' EXIT
# Links of the Unix side, which a trace must not be written through: to a file (which must stay
# empty) and to a folder (where no file may appear).
mkdir "$folder/real"
: >"$folder/real/target.trace"
ln -s real/target.trace "$folder/file_link.trace"
ln -s real "$folder/folder_link"
# The Windows program sees the Linux root as drive Z:. A test that hangs is stopped (timeout
# ends the process it started).
status=0
"$(dirname "$0")/../harness/support/with_wine.sh" timeout 240 wine "$exe" "Z:$golden" \
    "Z:${folder//\//\\}" </dev/null || status=$?
# The same text on both hosts; the console's lines end as the terminal's do (\n).
if diff -u "$golden/keytest_two_keys.trace" "$folder/console_keytest.trace"; then
    echo "ok: keytest's trace on the console is the terminal's for the same keys"
else
    echo "FAIL: keytest's trace on the console differs from the terminal's"
    status=1
fi
if [ -s "$folder/real/target.trace" ] || [ -e "$folder/real/new.trace" ]; then
    echo "FAIL: a trace was written through a link"
    status=1
fi
exit "$status"
