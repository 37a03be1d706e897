#!/usr/bin/env bash
# The starter that build_starter.sh wrote, built for the browser with emcmake against this
# checkout's sources, its self-contained page opened in headless Chromium.
#   starter_page.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1 work=$2
# Debian's emcc takes acorn from Debian's node modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$work/hello" -B "$work/hello/build-web" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    "-DTEXTSCREEN_SOURCE_DIR=$source" >/dev/null
cmake --build "$work/hello/build-web" >/dev/null
cd "$source/web"
node tests/starter_page_test.mjs --page "$work/hello/build-web/site/hello.html" \
    --snapshot "$work/hello/build/hello-snapshot"
