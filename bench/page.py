"""The browser page's compute time against the native program's, for the same maps.

Builds the benchmarks (build-bench/) and the page (build-web/), then, round after round so that a
busy machine weighs on both alike, times the native terrain and colour map of a 513 x 513 and a
1025 x 1025 map (bench/map_bench.cpp, wall time, each map after a pause as the page makes them,
and one map after another) and the page's own compute time for the same maps in headless
Chromium: the time it shows after each redraw, the "next" seed each time, as a user clicks
through seeds. Prints the medians and the ratio of the page's to the native time after a pause.
Run by hand, not by the tests.

    python3 bench/page.py [rounds]
"""

import json
import os
import statistics
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "web"))
from headless import Browser  # noqa: E402

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 7
redraws = 10  # page redraws per round
# The side of each map in points, made of sections of 256 as in the native benchmark.
sides = (513, 1025)


def run(*command):
    subprocess.run(command, cwd=root, check=True, stdout=subprocess.DEVNULL)


run("cmake", "-S", ".", "-B", "build-bench", "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
    "-DZELVO_BUILD_TESTS=OFF", "-DZELVO_BUILD_BENCHMARKS=ON")
run("cmake", "--build", "build-bench", "--target", "zelvo_map_bench")
run("bash", "tools/web.sh")
native_bench = os.path.join(root, "build-bench", "bench", "zelvo_map_bench")
page = os.path.join(root, "build-web", "index.html")


def native_times(side):
    """Milliseconds per map, wall time, one figure per repetition of each benchmark: after a
    pause, one after another."""
    out = subprocess.run(
        [native_bench, f"--benchmark_filter=/{side}",
         "--benchmark_repetitions=3", "--benchmark_min_time=0.2",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    figures = {"BM_MapAfterPause": [], "BM_MapAndColourMap": []}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            figures[b["run_name"].split("/")[0]].append(b["real_time"])
    return figures["BM_MapAfterPause"], figures["BM_MapAndColourMap"]


native = {side: [] for side in sides}
busy = {side: [] for side in sides}
in_page = {side: [] for side in sides}
first = {side: [] for side in sides}
with Browser() as browser:
    for _ in range(rounds):
        for side in sides:
            paused, continuous = native_times(side)
            native[side] += paused
            busy[side] += continuous
            sections = (side - 1) // 256
            tab = browser.open(f"file://{page}?seed=37&width={sections}&height={sections}")
            shown = "document.getElementById('pixels-sha256').textContent && " \
                    "document.getElementById('compute-ms').textContent"
            first[side].append(float(tab.wait_for(shown)))
            for i in range(redraws):
                tab.eval("document.getElementById('pixels-sha256').textContent = ''; "
                         "document.getElementById('next').click()")
                in_page[side].append(float(tab.wait_for(shown)))
            tab.close()

print(f"{rounds} rounds; native: {len(native[sides[0]])} figures a size, "
      f"page: {len(in_page[sides[0]])} redraws a size (and {rounds} first draws)")
print(f"{'map':<12} {'native ms':>10} {'page ms':>8} {'page/native':>12} "
      f"{'native, no pause':>17} {'page, first draw':>17}")
for side in sides:
    n = statistics.median(native[side])
    p = statistics.median(in_page[side])
    print(f"{f'{side} x {side}':<12} {n:>10.2f} {p:>8.2f} {p / n:>12.2f} "
          f"{statistics.median(busy[side]):>17.2f} {statistics.median(first[side]):>17.2f}")
