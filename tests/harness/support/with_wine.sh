#!/usr/bin/env bash
# with_wine.sh COMMAND [ARG...]: runs COMMAND (which starts Windows programs with wine) with a
# Wine prefix of its own in a temporary folder (WINEPREFIX), made before COMMAND starts, and no
# display (or the X display WINE_DISPLAY names, from the prefix's making on: Wine's desktop keeps
# the display it started with): Debian's wine64, no Mono or Gecko installer asked for. The Wine server is started here
# and stopped by its process id, as is every process started here; the folder goes at the end.
# Ends with COMMAND's status.
set -euo pipefail

prefix=$(mktemp -d "${TMPDIR:-/tmp}/wine-tests.XXXXXX")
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
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ -n "${WINE_DISPLAY:-}" ]; then export DISPLAY=$WINE_DISPLAY; fi
mkdir -p "$WINEPREFIX"

wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# In the foreground, so that its id is the server's; it ends when its last client has gone.
"$wineserver" --foreground --persistent=0 &
server_pid=$!

# The prefix made first, so that COMMAND's programs start as on a machine where Wine is set up.
wine wineboot --init </dev/null >/dev/null 2>&1

status=0
"$@" || status=$?
# The server ends by itself once the programs and the prefix's own services have gone; where it
# has not within half a minute, it is stopped, and they end with it.
for _ in $(seq 300); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
cleanup
server_pid=""
trap - EXIT
exit "$status"
