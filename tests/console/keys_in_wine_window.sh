#!/usr/bin/env bash
# keys_in_wine_window.sh KEYTEST_EXE: keytest.exe in Wine's own console window (wineconsole, not
# a terminal) on an X server of the test's own (Xvfb, on a display number it picks itself), the
# keys typed into the window by xdotool as a user types them, and the codes keytest read taken
# from its trace (TEXTMODE_TRACE). The trace is written out before each key read, so each key is
# typed once the read before it is in the file: no key races the program's start. Ends with 1
# where a key reads otherwise than the table says, or keytest does not end on Esc and Enter with
# status 13.
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

if [ "${KEYS_IN_WINDOW_DIR:-}" = "" ]; then
    # First the X server, then the Wine prefix made on its display, the Wine server and their
    # end (tests/harness/support/with_wine.sh), with this script again inside. The X server is stopped
    # by its process id.
    dir=$(mktemp -d "${TMPDIR:-/tmp}/keys-in-window.XXXXXX")
    xvfb_pid=""
    cleanup() {
        [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
        [ -z "$xvfb_pid" ] || wait "$xvfb_pid" 2>/dev/null || true
        rm -rf "$dir"
    }
    trap cleanup EXIT
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    [ -s "$dir/display" ] || { echo "FAIL: Xvfb gave no display"; cat "$dir/xvfb.log"; exit 1; }
    status=0
    KEYS_IN_WINDOW_DIR=$dir WINE_DISPLAY=":$(tr -d '\n' <"$dir/display")" \
        "$here/../harness/support/with_wine.sh" "$0" "$exe" || status=$?
    exit "$status"
fi
dir=$KEYS_IN_WINDOW_DIR
program_pid=""
trap '[ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true' EXIT

# The keys, as xdotool names them, and the code each must read as (the PC's basic read:
# INT 16h AH=00h's AX). Ctrl+Break is 0000h, as the PC's keyboard handler gives it, by the
# Pause key with Ctrl and by the Break keysym; Ctrl+C a key too, 2E03h, not a way to stop.
keys=(a ctrl+Pause ctrl+Break ctrl+c Escape Return)
codes=(1E61h 0000h 0000h 2E03h 011Bh 1C0Dh)

cp "$exe" "$dir/keytest.exe"
trace="$dir/keytest.trace"
TEXTMODE_TRACE="Z:${trace//\//\\}" wine wineconsole "$dir/keytest.exe" \
    </dev/null >"$dir/out.txt" 2>&1 &
program_pid=$!

# The number of keys keytest has read, as its trace shows them.
keys_read() {
    [ -f "$trace" ] || { echo -1; return; }
    local n
    n=$(grep -c 'INT 16h AH=00h → AX=' "$trace" || true)
    # The file is there and the first read waits once the calls before it are written.
    if [ "$n" = 0 ] && ! grep -q '^INT 10h' "$trace"; then echo -1; else echo "$n"; fi
}
wait_for_reads() {  # wait_for_reads N: until keytest has read N keys (-1: until it is ready)
    for _ in $(seq 300); do
        [ "$(keys_read)" -ge "$1" ] && return 0
        kill -0 "$program_pid" 2>/dev/null || [ "$(keys_read)" -ge "$1" ] || return 1
        sleep 0.1
    done
    return 1
}

window=$(timeout 60 xdotool search --sync --name 'keytest\.exe' | head -1 || true)
[ -n "$window" ] || { echo "FAIL: no console window for keytest"; cat "$dir/out.txt"; exit 1; }
wait_for_reads 0 || { echo "FAIL: keytest does not start in Wine's console window"; exit 1; }
timeout 20 xdotool windowfocus --sync "$window" || true
status=0
for i in "${!keys[@]}"; do
    xdotool key "${keys[$i]}"
    if [ "$i" -lt $((${#keys[@]} - 1)) ] && ! wait_for_reads $((i + 1)); then
        echo "FAIL: keytest did not read the key ${keys[$i]}"
        status=1
        break
    fi
done
ended=0
for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || { ended=1; break; }
    sleep 0.1
done
[ "$ended" = 1 ] || { echo "FAIL: keytest did not end on Esc and Enter"; status=1; }
program_pid=""

mapfile -t read_codes < <(grep -o 'INT 16h AH=00h → AX=[0-9A-F]*h' "$trace" | sed 's/.*AX=//')
for i in "${!keys[@]}"; do
    if [ "${read_codes[$i]:-none}" = "${codes[$i]}" ]; then
        echo "ok: ${keys[$i]} reads as ${codes[$i]}"
    else
        echo "FAIL: ${keys[$i]} reads as ${read_codes[$i]:-nothing}, not ${codes[$i]}"
        status=1
    fi
done
if [ "${#read_codes[@]}" -ne "${#keys[@]}" ]; then
    echo "FAIL: ${#read_codes[@]} keys read for ${#keys[@]} typed: ${read_codes[*]}"
    status=1
fi
if ! grep -q 'end the program with exit status 13' "$trace"; then
    echo "FAIL: keytest did not end with status 13"
    status=1
fi
exit "$status"
