#!/usr/bin/env bash
# The starter for Windows, built by the guide's own commands (docs/library.md, "For Windows"):
# the library installed from the Windows build into a prefix of its own, and the program that
# ./run new wrote (by build_starter.sh) built with the toolchain file that came with that
# package; then a copy of it built with the toolchain file and the library of this checkout.
#   build_starter_windows.sh WINDOWS_BUILD_DIR SOURCE_DIR WORK_DIR
# Leaves WORK_DIR/hello/build-windows/hello.exe and
# WORK_DIR/hello-windows-checkout/build-windows/hello.exe for the test under Wine.
set -euo pipefail
windows_build=$1 source=$2 work=$3
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
[ -f "$work/hello/CMakeLists.txt" ] || fail "no starter in $work/hello (build_starter.sh first)"

# The guide's three commands, as it writes them: build and install (in the checkout), and
# configure and build a program's folder with the installed library or with the checkout.
guide_commands=$(sed -n '/^### For Windows/,/^## /p' "$source/docs/library.md" |
    sed -n 's/^    \(\(\.\/run\|cmake\) .*\)$/\1/p')
[ "$(echo "$guide_commands" | wc -l)" -eq 3 ] || fail "the guide's commands: $guide_commands"
guide_install=$(echo "$guide_commands" | sed -n 1p)
guide_installed_build=$(echo "$guide_commands" | sed -n 2p)
guide_checkout_build=$(echo "$guide_commands" | sed -n 3p)

# Its first line's build is the Windows build at hand; its install is run as written, from there,
# with ~ the work folder.
install=${guide_install#*&& }
[[ $install == "cmake --install build-windows "* ]] || fail "the guide's install: $guide_install"
echo "== the guide's install, from $windows_build: $install"
rm -rf "$work/textscreen-windows" "$work/hello/build-windows" "$work/hello-windows-checkout"
HOME=$work bash -c "${install/build-windows/$(printf '%q' "$windows_build")}" >"$work/out" 2>&1 ||
    fail "the guide's install fails: $(tail -20 "$work/out")"
[ -f "$work/textscreen-windows/lib/cmake/textscreen/mingw-w64-x86_64.cmake" ] ||
    fail "the package has no Windows toolchain file"

echo "== hello.exe with the package's toolchain file, as the guide says: $guide_installed_build"
(cd "$work/hello" && HOME=$work bash -c "$guide_installed_build" >"$work/out" 2>&1) ||
    fail "the guide's Windows build with the installed library fails: $(tail -20 "$work/out")"

echo "== hello.exe with the checkout, as the guide says: $guide_checkout_build"
mkdir "$work/hello-windows-checkout"
cp "$work/hello/CMakeLists.txt" "$work/hello/hello.cpp" "$work/hello-windows-checkout/"
checkout_build=${guide_checkout_build//\/path\/to\/checkout/$(printf '%q' "$source")}
(cd "$work/hello-windows-checkout" && bash -c "$checkout_build" >"$work/out" 2>&1) ||
    fail "the guide's Windows build with the checkout fails: $(tail -20 "$work/out")"

for exe in "$work/hello/build-windows/hello.exe" \
    "$work/hello-windows-checkout/build-windows/hello.exe"; do
    # A Windows executable begins with "MZ".
    [ "$(head -c 2 "$exe" 2>/dev/null)" = MZ ] || fail "no Windows executable $exe"
done
echo "all good"
