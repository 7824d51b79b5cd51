#!/usr/bin/env bash
# Whole-run benchmark of zelvo, run by hand (not part of the tests). Builds this tree and the
# previous release in Release, then times both, interleaved in one session so that a noisy machine
# affects all alike: the default run (also with its syncs made free, to show what they cost; and
# shaded, /shade, coloured by the atlas ramp, /ramp=atlas, and with the mesh, the EXR and the
# float heights, /mesh, /exr and /float, against it), ten
# maps in one run, a 4097 x 4097 run, ImageMagick's plasma fractal of the same size, file sizes,
# peak memory, the image library's encode time by zlib level and the stage benchmarks. Prints
# medians and ratios to the previous release.
#   bench/run.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --test
# A stand-in "convert" may be on the PATH; the package is what counts.
dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q "install ok installed" ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick >/dev/null
[[ -x /usr/bin/time ]] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null

# The previous release: one thread, the image library's default zlib level 6.
base_rev=93902f3

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_BUILD_TESTS=OFF \
  -DZELVO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench >/dev/null

base_src=build-bench/base-src
if [[ ! -x build-bench/base/zelvo ]]; then
  rm -rf "$base_src" && mkdir -p "$base_src"
  git archive "$base_rev" | tar -x -C "$base_src"
  cmake -S "$base_src" -B build-bench/base -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZELVO_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench/base --target zelvo >/dev/null
fi
exec python3 bench/measure.py build-bench build-bench/base/zelvo "${1:-11}"
