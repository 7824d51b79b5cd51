"""Times zelvo against its previous release and ImageMagick; called by bench/run.sh."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

build, base, rounds = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
zelvo = os.path.abspath(os.path.join(build, "zelvo"))
floor = os.path.abspath(os.path.join(build, "bench", "zelvo_encode_floor"))
stages = os.path.abspath(os.path.join(build, "bench", "zelvo_stages_bench"))
no_sync_library = os.path.abspath(os.path.join(build, "bench", "zelvo_no_sync.so"))
assert os.path.exists(no_sync_library), no_sync_library
no_sync = dict(os.environ, LD_PRELOAD=no_sync_library)
work = tempfile.mkdtemp(prefix="zelvo-bench-")
# The syncs cost what the disk under the files makes them cost (on tmpfs, nothing).
disk = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", work], capture_output=True,
                      text=True, check=True).stdout.strip()


def clean():
    for name in os.listdir(work):
        os.unlink(os.path.join(work, name))


def timed(command, env=None):
    clean()
    start = time.perf_counter()
    subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, env=env, check=True)
    return (time.perf_counter() - start) * 1000.0


def bytes_written(command):
    clean()
    subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, check=True)
    return sum(os.path.getsize(os.path.join(work, name)) for name in os.listdir(work))


def peak_mib(command):
    clean()
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], cwd=work,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            check=True)
    return int(result.stderr.strip().splitlines()[-1]) / 1024


def median(values):
    return statistics.median(values)


default = ["/seed=37"]
ten = ["/seed=37", "/multiple=10"]
wide = ["/seed=37", "/width=16", "/height=16"]  # 4097 x 4097
plasma = ["convert", "-seed", "37", "-size", "1025x1025", "plasma:fractal", "out.png"]

# Interleaved rounds: each measure of a round runs once, so drifts of a shared machine touch all.
t = {k: [] for k in ("run", "nosync", "base", "one", "plasma", "ten", "tenbase", "wide",
                     "widebase", "shade", "ramp", "mesh", "exr", "float")}
for r in range(rounds):
    t["run"].append(timed([zelvo, *default]))
    t["nosync"].append(timed([zelvo, *default], no_sync))
    t["base"].append(timed([base, *default]))
    t["one"].append(timed([zelvo, *default, "/threads=1"]))
    t["shade"].append(timed([zelvo, *default, "/shade"]))
    t["ramp"].append(timed([zelvo, *default, "/ramp=atlas"]))
    t["mesh"].append(timed([zelvo, *default, "/mesh"]))
    t["exr"].append(timed([zelvo, *default, "/exr"]))
    t["float"].append(timed([zelvo, *default, "/float"]))
    t["plasma"].append(timed(plasma))
    if r % 2 == 0:
        t["ten"].append(timed([zelvo, *ten]))
        t["tenbase"].append(timed([base, *ten]))
    if r % 4 == 0:
        t["wide"].append(timed([zelvo, *wide]))
        t["widebase"].append(timed([base, *wide]))
m = {k: median(v) for k, v in t.items()}

size_run, size_base = bytes_written([zelvo, *default]), bytes_written([base, *default])
peak = {
    "default": peak_mib([zelvo, *default]),
    "base": peak_mib([base, *default]),
    "ten": peak_mib([zelvo, *ten]),
    "tenbase": peak_mib([base, *ten]),
}

# The image library's own encode of the default map's two pictures, by zlib level: one thread,
# warm, repeated in one process.
levels = {}
for level in range(10):
    out = subprocess.run([floor, "5", *default, f"/compression={level}"], cwd=work,
                         capture_output=True, text=True, check=True).stdout.split()
    levels[level] = (float(out[0]), int(out[1]))

bench = json.loads(subprocess.run(
    [stages, "--benchmark_filter=/1025", "--benchmark_repetitions=5",
     "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
    capture_output=True, text=True, check=True).stdout)
stage_ms = {b["run_name"].split("/")[0]: b["real_time"] for b in bench["benchmarks"]
            if b.get("aggregate_name") == "median"}
clean()
os.rmdir(work)

print(f"rounds: {rounds}; medians in milliseconds; 'previous' is the previous release "
      f"(one thread, zlib level 6)")
print(f"zelvo /seed=37                        {m['run']:8.1f}   previous {m['base']:8.1f}")
print(f"zelvo /seed=37, syncs made free       {m['nosync']:8.1f}")
print(f"zelvo /seed=37 /threads=1             {m['one']:8.1f}")
print(f"zelvo /seed=37 /multiple=10           {m['ten']:8.1f}   previous {m['tenbase']:8.1f}")
print(f"zelvo /seed=37 /width=16 /height=16   {m['wide']:8.1f}   previous {m['widebase']:8.1f}")
print(f"convert plasma:fractal 1025           {m['plasma']:8.1f}")
for name, ms in sorted(stage_ms.items()):
    print(f"stage {name:32s}{ms:8.2f}")
print()
print(f"default run / previous                {m['run'] / m['base']:6.3f}   (target <= 0.40)")
print(f"/multiple=10 / previous               {m['ten'] / m['tenbase']:6.3f}   (target <= 0.25)")
print(f"4097 x 4097 / previous                {m['wide'] / m['widebase']:6.3f}   (target <= 0.45)")
print(f"default run, one thread / previous    {m['one'] / m['base']:6.3f}")
print(f"/shade / default run                  {m['shade'] / m['run']:6.3f}   (target <= 1.15)")
print(f"/ramp=atlas / default run             {m['ramp'] / m['run']:6.3f}   (target: no measurable "
      f"extra)")
print(f"/mesh / default run                   {m['mesh'] / m['run']:6.3f}   (target < 2)")
print(f"/exr, /float: extra over default run  {m['exr'] - m['run']:6.1f} ms, "
      f"{m['float'] - m['run']:.1f} ms   (target: /exr <= /float)")
print(f"EXR encode / float TIFF encode        "
      f"{stage_ms['BM_EncodeExr'] / stage_ms['BM_EncodeFloatTiff']:6.3f}   (target <= 1)")
print(f"syncs of the default run               {m['run'] - m['nosync']:6.1f} ms   (files on {disk})")
print(f"bytes of the two default files        {size_run} / {size_base} = "
      f"{size_run / size_base:.3f}   (target <= 1.20)")
print(f"default run / plasma                  {m['run'] / m['plasma']:6.3f}   (target <= 0.25)")
print(f"peak memory, default run              {peak['default']:6.1f} MiB   previous "
      f"{peak['base']:.1f}   (target <= 24)")
print(f"peak memory, /multiple=10             {peak['ten']:6.1f} MiB   previous "
      f"{peak['tenbase']:.1f}   (target <= 32)")
print()
print("encode of the default map's two pictures by zlib level (one thread), relative to level 6")
for level, (ms, size) in levels.items():
    print(f"  level {level}: {ms:7.1f} ms  time {ms / levels[6][0]:5.2f}  "
          f"bytes {size:9d}  {100 * (size / levels[6][1] - 1):+6.1f} %")
