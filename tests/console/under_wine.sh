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
        for _ in $(seq 50); do
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$server_pid" 2>/dev/null || true
    fi
    [ -z "$server_pid" ] || wait "$server_pid" 2>/dev/null || true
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
# The Windows program sees the Linux root as drive Z:. A test that hangs is stopped (timeout
# ends the process it started).
timeout 240 wine "$exe" "Z:$golden" </dev/null || status=$?
# The server ends by itself once the test program and the prefix's own services have gone;
# where it has not within half a minute, it is stopped, and they end with it.
for _ in $(seq 300); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
cleanup
server_pid=""
trap - EXIT
exit "$status"
