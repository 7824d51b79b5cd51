#!/usr/bin/env bash
# Builds the browser page into build-web/: index.html, app.js and zelvo_web.js, the program's own
# terrain and picture code compiled to WebAssembly by emscripten and embedded in the script, so
# that the page works opened from the file system as well as from any static web host.
# Installs emscripten when it is missing.
#   bash tools/web.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --web
# Debian's emscripten finds its own JavaScript modules through NODE_PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

emcmake cmake -S . -B build-web/tree -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELVO_BUILD_TESTS=OFF -DZELVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-web/tree --target zelvo_web
cp web/index.html web/app.js build-web/tree/web/zelvo_web.js build-web/
echo "The page: $PWD/build-web/index.html"
