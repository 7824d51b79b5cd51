#!/usr/bin/env bash
# Installs what building Zelvo needs, from Debian's packages, when it is missing.
#   tools/setup.sh          the generator: compiler, CMake, Ninja, FreeImage, libtiff
#   tools/setup.sh --web    the browser page instead of the generator: CMake, Ninja, emscripten
#   tools/setup.sh --test   also GoogleTest, Google Benchmark, libpng, OpenEXR and nlohmann-json
#                           (the tests read PNG, TIFF, EXR and glTF files back with them and
#                           libtiff), clang with its sanitizer and fuzzer runtimes, valgrind, strace
#                           (tests trace system calls), and gdal-bin (the hillshade and the colour
#                           ramps are compared with gdaldem), emscripten and Chromium for the
#                           browser page's test, and, where npm is, the Khronos glTF validator
#                           (tools/gltf) that the mesh test runs
set -euo pipefail

packages=(g++ cmake ninja-build libfreeimage-dev libtiff-dev)
if [[ "${1:-}" == "--web" ]]; then
  packages=(cmake ninja-build emscripten)
elif [[ "${1:-}" == "--test" ]]; then
  packages+=(libgtest-dev libbenchmark-dev libpng-dev libopenexr-dev nlohmann-json3-dev
    clang libclang-rt-dev valgrind strace python3 emscripten chromium gdal-bin)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The glTF validator comes from the npm registry, at the version tools/gltf/package-lock.json pins.
if [[ "${1:-}" == "--test" ]] && command -v npm >/dev/null &&
  [[ ! -d "$(dirname "$0")/gltf/node_modules/gltf-validator" ]]; then
  npm ci --prefix "$(dirname "$0")/gltf" --no-audit --no-fund --loglevel=error
fi
