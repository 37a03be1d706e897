#!/usr/bin/env bash
# under_wine.sh CONSOLE_TESTS_EXE GOLDEN_DIR: runs the console firmware's test program under
# Debian's wine64, in a Wine prefix of its own in a temporary folder, with no display and no
# standard input. The Wine server is started here and stopped by its process id, as is every
# process started here; the folder goes at the end.
set -euo pipefail
exe=$1
golden=$2

prefix=$(mktemp -d "${TMPDIR:-/tmp}/console-tests.XXXXXX")
server_pid=""
cleanup() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$prefix"
}
trap cleanup EXIT

export WINEPREFIX=$prefix/wine
export WINEDEBUG=-all
# No Mono or Gecko installer asked for, no display looked for.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"

wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# In the foreground, so that its id is the server's; it ends when its last client has gone.
"$wineserver" --foreground --persistent=0 &
server_pid=$!

status=0
# The Windows program sees the Linux root as drive Z:.
wine "$exe" "Z:$golden" </dev/null || status=$?
# The test program and the prefix's own services have ended once the server has.
"$wineserver" --wait || true
wait "$server_pid" 2>/dev/null || true
server_pid=""
exit "$status"
