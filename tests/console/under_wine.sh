#!/usr/bin/env bash
# under_wine.sh CONSOLE_TESTS_EXE GOLDEN_DIR: runs the console firmware's test program under
# Debian's wine64, in a Wine prefix of its own in a temporary folder, with no display and no
# standard input (tests/support/with_wine.sh).
set -euo pipefail
exe=$1
golden=$2
# The Windows program sees the Linux root as drive Z:. A test that hangs is stopped (timeout
# ends the process it started).
exec "$(dirname "$0")/../support/with_wine.sh" timeout 240 wine "$exe" "Z:$golden" </dev/null
