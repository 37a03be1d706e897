#!/usr/bin/env bash
# under_wine.sh CONSOLE_TESTS_EXE GOLDEN_DIR: runs the console firmware's test program under
# Debian's wine64, in a Wine prefix of its own in a temporary folder, with no display and no
# standard input (tests/harness/support/with_wine.sh). The program writes keytest's trace into a folder
# of the Unix tree (Wine's Z:); the trace is then compared with the one keytest on the terminal writes for the same keys
# (GOLDEN_DIR/keytest_two_keys.trace).
set -euo pipefail
exe=$1
golden=$2
folder=$(mktemp -d "${TMPDIR:-/tmp}/console-trace.XXXXXX")
trap 'rm -rf "$folder"' EXIT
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
exit "$status"
