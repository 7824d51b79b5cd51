#!/usr/bin/env bash
# Builds and runs every test of Zelvo: the unit and end-to-end tests in a release build, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer and under ThreadSanitizer,
# the option parser's fuzzer for a bounded time, one small run under valgrind's memcheck, the
# browser page against the program in headless Chromium, and a world's tiles made by a Slurm job
# array, xargs -P and GNU parallel. Installs what is missing.
# Every build tree is configured with all the options it depends on, so a tree left configured
# otherwise (say, without tests) is set right rather than reused as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --test
jobs=$(nproc)
passed=0
failed=0
skipped=0

# Configures DIR with the given options, builds it and runs its tests, then adds the test cases
# that ran to the totals. Environment for the tests (sanitizer options) goes in front of the
# call, and a command to run ctest under in ctest_wrapper. ctest fails when it finds no tests.
#   test_tree DIR "what it is" [cmake option...]
test_tree() {
  local dir=$1 what=$2
  shift 2
  echo "== $what"
  cmake -S . -B "$dir" -G Ninja -DZELVO_BUILD_TESTS=ON -DZELVO_BUILD_FUZZERS=OFF \
    -DZELVO_SANITIZE=OFF -DZELVO_THREAD_SANITIZER=OFF -DZELVO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  local status=0
  ${ctest_wrapper:-} ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" 2>&1 |
    tee "$dir/ctest.log" || status=$?
  # One line per test case: "  3/130 Test  #12: Suite.Name ....   Passed    0.01 sec".
  local p f s
  p=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec' "$dir/ctest.log" || true)
  f=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Exception|Timeout)' "$dir/ctest.log" || true)
  s=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Skipped|Not Run)' "$dir/ctest.log" || true)
  # A ctest that failed without a failed case (no tests found, a crash of ctest) counts as one.
  if ((status != 0 && f == 0)); then f=1; fi
  echo "$what: $p passed, $f failed$( ((s)) && echo ", $s skipped")"
  passed=$((passed + p))
  failed=$((failed + f))
  skipped=$((skipped + s))
}

test_tree build "release build and tests" -DCMAKE_BUILD_TYPE=Release -DZELVO_BUILD_BENCHMARKS=ON

# The tiles of a world, one a task, under the job runners people use (tools/runners-test.sh: a
# Slurm job array on a one-node cluster of this machine, xargs -P, GNU parallel), each runner's
# files against one process's, and their mosaics against the map made whole. A runner that cannot
# start here is skipped with the reason.
echo "== a world's tiles under job runners"
runners_status=0
ZELVO=build/zelvo bash tools/runners-test.sh >build/runners.log 2>&1 || runners_status=$?
grep -E '^(slurm|xargs|parallel): ' build/runners.log || true
if ((runners_status != 0)); then
  tail -n 20 build/runners.log
fi

ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  test_tree build-sanitize "tests under AddressSanitizer and UndefinedBehaviorSanitizer" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVO_SANITIZE=ON -DZELVO_BUILD_BENCHMARKS=OFF

# Files are written on several threads at once: the same tests look for data races there, and
# for threads left unjoined when a process exits. (A run ended by a signal leaves its writer
# threads running on purpose; it ends by the signal or by _exit, where no thread is looked for.)
# The sanitizer's fixed memory layout wants no address randomisation on kernels that randomise
# more bits than it expects; setarch turns it off for the tests where it is allowed.
tsan_wrapper=""
if setarch "$(uname -m)" -R true 2>/dev/null; then tsan_wrapper="setarch $(uname -m) -R"; fi
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=1 \
  ctest_wrapper=$tsan_wrapper test_tree build-tsan "tests under ThreadSanitizer" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVO_THREAD_SANITIZER=ON -DZELVO_BUILD_BENCHMARKS=OFF

# The inputs the fuzzer found are kept between runs in build-fuzz/corpus/, beside the seeds in
# fuzz/corpus/, so that each run starts where the last one stopped. The first runs take a minute;
# once a whole run adds no coverage to what it started with (build-fuzz/fuzz-flat records that),
# the default is a quarter of that, until a run finds something new. ZELVO_FUZZ_SECONDS sets
# the time whatever the state.
mkdir -p build-fuzz/corpus
if [[ -z ${ZELVO_FUZZ_SECONDS:-} ]]; then
  ZELVO_FUZZ_SECONDS=60
  if [[ -f build-fuzz/fuzz-flat ]]; then ZELVO_FUZZ_SECONDS=15; fi
fi
echo "== fuzzing the command line for $ZELVO_FUZZ_SECONDS seconds"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVO_BUILD_TESTS=OFF -DZELVO_BUILD_BENCHMARKS=OFF -DZELVO_SANITIZE=OFF \
  -DZELVO_THREAD_SANITIZER=OFF -DZELVO_WERROR=ON -DZELVO_BUILD_FUZZERS=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target options_fuzzer
# New inputs go to the kept corpus; a finding is written to build-fuzz/ and fails the run.
fuzz="no failure"
if ! build-fuzz/fuzz/options_fuzzer -max_total_time="$ZELVO_FUZZ_SECONDS" -max_len=512 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus \
    >build-fuzz/fuzz.log 2>&1; then
  tail -n 40 build-fuzz/fuzz.log
  fuzz="FAILED: the fuzzer found a failing input (saved in build-fuzz/)"
fi
counters=$(sed -n 's/^INFO: Loaded [0-9]* modules* *(\([0-9]*\) inline 8-bit counters.*/\1/p' \
  build-fuzz/fuzz.log | head -n 1)
coverage=$(grep -oE 'cov: [0-9]+' build-fuzz/fuzz.log | tail -n 1 | cut -d' ' -f2)
started=$(grep -E '#[0-9]+[[:space:]]+INITED' build-fuzz/fuzz.log | grep -oE 'cov: [0-9]+' |
  head -n 1 | cut -d' ' -f2 || true)
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' build-fuzz/fuzz.log)
if [[ $fuzz == "no failure" && -n $started && $coverage == "$started" ]]; then
  touch build-fuzz/fuzz-flat
else
  rm -f build-fuzz/fuzz-flat
fi

echo "== one small run under valgrind memcheck"
run=$(mktemp -d)
memcheck="no errors, no leaks"
if ! (cd "$run" && valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect "$OLDPWD/build/zelvo" /seed=1 /sectionsize=32 \
    /multiple=2 >/dev/null); then
  memcheck="FAILED"
fi
rm -rf "$run"

# The browser page, built with emscripten and opened in headless Chromium, against the program's
# own files (web/page_test.py), when both are installed.
echo "== the browser page against the program"
page="skipped: the page needs emscripten and Chromium (tools/setup.sh --test installs them)"
if command -v emcc >/dev/null && command -v chromium >/dev/null; then
  if ! bash tools/web.sh >build/web-build.log 2>&1; then
    tail -n 40 build/web-build.log
    page="FAILED: the page did not build (build/web-build.log)"
  elif python3 web/page_test.py build/zelvo build-web/index.html | tee build/page-test.log; then
    page=$(tail -n 1 build/page-test.log)
  else
    page="FAILED: $(tail -n 1 build/page-test.log)"
  fi
fi

# The closing lines: the fuzzing session and the memcheck run on their own, then the test cases
# that ran, over every tree. Any failure makes the command fail.
echo "fuzz: $ZELVO_FUZZ_SECONDS s, ${runs:-?} inputs, coverage ${coverage:-?} of ${counters:-?} counters, $fuzz"
echo "memcheck: /seed=1 /sectionsize=32 /multiple=2, $memcheck"
echo "page: $page"
grep -E '^(slurm|xargs|parallel): ' build/runners.log || echo "runners: FAILED (build/runners.log)"
echo "zelvo: $passed passed, $failed failed$( ((skipped)) && echo ", $skipped skipped")"
[[ $failed -eq 0 && $fuzz == "no failure" && $memcheck == "no errors, no leaks" && $page != FAILED* &&
  $runners_status -eq 0 ]]
