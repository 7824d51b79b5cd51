"""What a world of tiles costs, whole process against whole process, in interleaved rounds.

  python3 bench/tiles.py [BUILD] [ROUNDS] [SEEDS]     (build, 15, "1 5 37" by default)

For each seed, one round runs each command once, in turn, in an empty folder:
  whole       zelvo /seed=S: the default map of 1025 x 1025 points, made whole
  tile        one 1025-point tile of a world of 4096 x 4096 sections of 256 (1,048,577 points a
              side, 1.1 x 10^12 points), in the middle of the world
  tiles 512   the default map as 2 x 2 tiles of 513 points
  tiles 256   the default map as 4 x 4 tiles of 257 points
  large       a map of 4097 x 4097 points (16 x 16 sections of 256), made whole
  large tiles the same map as 4 x 4 tiles of 1025 points, the size engines import
and the same with /shade /hillshade (a lit tile is made with the points around it).
Prints, for each command, the medians over every round and seed of the wall time, the processor
time and the peak memory of the process, and their ratios to the whole map's (the medians of the
ratios of each round, so that a slow moment of the machine weighs on both sides alike).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
seeds = (sys.argv[3] if len(sys.argv) > 3 else "1 5 37").split()
zelvo = os.path.abspath(os.path.join(build, "zelvo"))
work = tempfile.mkdtemp(prefix="zelvo-tiles-")
middle = 512 * 1024 + 512  # the tile at column 512, row 512 of 1024 x 1024 tiles

commands = {
    "whole": [],
    "tile": ["/width=4096", "/height=4096", "/tilesize=1024", f"/tile={middle}"],
    "tiles 512": ["/tilesize=512"],
    "tiles 256": ["/tilesize=256"],
    "large": ["/width=16", "/height=16"],
    "large tiles": ["/width=16", "/height=16", "/tilesize=1024"],
}


def run(arguments):
    """Wall seconds, processor seconds and peak memory in MiB of one run."""
    for name in os.listdir(work):
        os.unlink(os.path.join(work, name))
    start = time.perf_counter()
    process = subprocess.Popen([zelvo] + arguments + ["/quiet"], cwd=work)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    assert status == 0, arguments
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


for lit in ([], ["/shade", "/hillshade"]):
    results = {name: [] for name in commands}
    for _ in range(rounds):
        for seed in seeds:
            for name, more in commands.items():
                results[name].append(run([f"/seed={seed}"] + more + lit))
    print(f"{' '.join(lit) or 'plain'}: {rounds} rounds of seeds {', '.join(seeds)}")
    for name, runs in results.items():
        # Each against the map it makes or is part of, made whole.
        whole = results["large" if name.startswith("large") else "whole"]
        medians = [statistics.median(r[i] for r in runs) for i in range(3)]
        ratios = [statistics.median(r[i] / w[i] for r, w in zip(runs, whole)) for i in range(3)]
        print(f"  {name:10} wall {medians[0] * 1000:7.1f} ms ({ratios[0]:.3f} x)  "
              f"cpu {medians[1] * 1000:7.1f} ms ({ratios[1]:.3f} x)  "
              f"peak {medians[2]:6.1f} MiB ({ratios[2]:.3f} x)")
