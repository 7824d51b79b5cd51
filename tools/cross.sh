#!/usr/bin/env bash
# Cross-builds Zelvo's tests for other machine kinds with Debian's cross compilers and multiarch
# libraries, and runs the test binary under qemu-user: the unit tests, the golden grids and
# pictures, and the end-to-end tests (the binary started through qemu as well). Run by hand; too
# slow for every change. Installs what is missing (as root, or through sudo).
#   bash tools/cross.sh                 aarch64 and i386
#   bash tools/cross.sh aarch64         one of them
# Each kind builds in build-cross-<kind>/ and gets one closing line, "<kind>: N passed, M failed, K skipped";
# the script fails when any test failed or none ran.
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=("$@")
((${#kinds[@]})) || kinds=(aarch64 i386)

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"

# kind -> Debian architecture, GNU triplet of the cross compiler, qemu-user program
declare -A arch=([aarch64]=arm64 [i386]=i386)
declare -A triplet=([aarch64]=aarch64-linux-gnu [i386]=i686-linux-gnu)
declare -A qemu=([aarch64]=qemu-aarch64 [i386]=qemu-i386)

install() {
  local a=${arch[$1]} t=${triplet[$1]}
  local packages=(cmake ninja-build qemu-user nlohmann-json3-dev "g++-$t" "libfreeimage-dev:$a"
    "libgtest-dev:$a" "libpng-dev:$a" "libtiff-dev:$a")
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx "$a" || $sudo dpkg --add-architecture "$a"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

summary=()
all_passed=1
for kind in "${kinds[@]}"; do
  [[ -n "${arch[$kind]:-}" ]] || { echo "unknown kind: $kind (aarch64 or i386)"; exit 2; }
  install "$kind"
  dir=build-cross-$kind
  echo "== $kind: build"
  # The multiarch libraries are found through the compiler's library folder (lib/<triplet>).
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_BUILD_TESTS=ON \
    -DZELVO_BUILD_BENCHMARKS=OFF -DZELVO_BUILD_FUZZERS=OFF -DZELVO_SANITIZE=OFF \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$kind" \
    -DCMAKE_CXX_COMPILER="${triplet[$kind]}-g++" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v "${qemu[$kind]}")" >/dev/null
  cmake --build "$dir" -j2 --target zelvo zelvo_tests
  echo "== $kind: tests under ${qemu[$kind]}"
  # One process for all the tests: under the emulator each start costs a second.
  status=0
  "${qemu[$kind]}" "$dir/zelvo_tests" --gtest_brief=1 >"$dir/tests.log" 2>&1 || status=$?
  grep -E '^\[  (FAILED|PASSED|SKIPPED)|tests? ran' "$dir/tests.log" || true
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$dir/tests.log")
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\./\1/p' "$dir/tests.log")
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?\./\1/p' "$dir/tests.log")
  failed=$((${ran:-0} - ${passed:-0} - ${skipped:-0}))
  summary+=("$kind: ${passed:-0} passed, $failed failed, ${skipped:-0} skipped, exit status $status")
  ((status == 0 && ${ran:-0} > 0)) || all_passed=0
done
printf '%s\n' "${summary[@]}"
((all_passed))
