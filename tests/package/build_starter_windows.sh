#!/usr/bin/env bash
# The starter for Windows, as its README and the guide build it: the library installed from the
# Windows build into a prefix of its own, and the program that ./run new wrote (by
# build_starter.sh) built with the toolchain file that came with that package; then once more
# with the toolchain file and the library of this checkout.
#   build_starter_windows.sh WINDOWS_BUILD_DIR SOURCE_DIR WORK_DIR
# Leaves WORK_DIR/hello/build-windows/hello.exe and WORK_DIR/hello/build-windows-checkout/hello.exe
# for the test under Wine.
set -euo pipefail
windows_build=$1 source=$2 work=$3
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
[ -f "$work/hello/CMakeLists.txt" ] || fail "no starter in $work/hello (build_starter.sh first)"

echo "== the Windows build installed into $work/windows-prefix"
rm -rf "$work/windows-prefix" "$work/hello/build-windows" "$work/hello/build-windows-checkout"
cmake --install "$windows_build" --prefix "$work/windows-prefix" >/dev/null
toolchain=$work/windows-prefix/lib/cmake/textscreen/mingw-w64-x86_64.cmake
[ -f "$toolchain" ] || fail "the package has no Windows toolchain file"

echo "== hello.exe with the package's toolchain file"
cmake -S "$work/hello" -B "$work/hello/build-windows" -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$toolchain" \
    >"$work/out" 2>&1 || fail "the starter does not configure for Windows: $(cat "$work/out")"
cmake --build "$work/hello/build-windows" >"$work/out" 2>&1 ||
    fail "the starter does not build for Windows: $(cat "$work/out")"

echo "== hello.exe with the checkout's toolchain file and library"
cmake -S "$work/hello" -B "$work/hello/build-windows-checkout" -G Ninja \
    "-DCMAKE_TOOLCHAIN_FILE=$source/cmake/mingw-w64-x86_64.cmake" "-DTEXTSCREEN_SOURCE_DIR=$source" \
    >"$work/out" 2>&1 || fail "the starter does not configure with the checkout: $(cat "$work/out")"
cmake --build "$work/hello/build-windows-checkout" >"$work/out" 2>&1 ||
    fail "the starter does not build with the checkout: $(cat "$work/out")"

for build in build-windows build-windows-checkout; do
    exe=$work/hello/$build/hello.exe
    [ -f "$exe" ] || fail "no $build/hello.exe"
    # A Windows executable begins with "MZ".
    head -c 2 "$exe" | grep -q '^MZ' || fail "$build/hello.exe is not a Windows executable"
done
echo "all good"
