#!/usr/bin/env bash
# reproducible.sh SOURCE_DIR: the Windows programs built twice, from two copies of the tree in
# two folders of different names and lengths (one with a space), a second apart, must be the
# same bytes. Two programs (rowcol, keytest) keep it short; both hold the library's source
# names. The folder goes at the end.
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

build() {  # build FOLDER: the copy of the tree, built into FOLDER/build
    local folder=$1
    mkdir -p "$folder"
    (cd "$source" && git ls-files -z 2>/dev/null || find . -path ./build\* -prune -o -type f -print0) |
        (cd "$source" && xargs -0 cp --parents -t "$folder")
    cmake -S "$folder" -B "$folder/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$folder/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DTEXTMODE_PROGRAMS_ONLY=ON >/dev/null
    cmake --build "$folder/build" -j "${JOBS:-4}" --target rowcol keytest >/dev/null
}

build "$work/one"
sleep 1
build "$work/a second folder"
status=0
for name in rowcol keytest; do
    if cmp "$work/one/build/bin/$name.exe" "$work/a second folder/build/bin/$name.exe"; then
        echo "$name.exe: the same bytes from both folders"
    else
        status=1
    fi
    if strings "$work/a second folder/build/bin/$name.exe" | grep -F "$work"; then
        echo "$name.exe names the folder it was built in"
        status=1
    fi
done
exit "$status"
