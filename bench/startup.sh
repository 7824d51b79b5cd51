#!/usr/bin/env bash
# What starting zelvo costs before it does anything: `zelvo --version` against two programs that
# print the same line, one static and one dynamic with the C++ runtime alone, timed side by side
# with hyperfine. What zelvo takes above the dynamic one is loading and initialising the image
# library and its dependencies; above the static one, all of its dynamic loading. Run by hand.
#   bench/startup.sh [zelvo binary, default build/zelvo] [runs, default 500]
set -euo pipefail
cd "$(dirname "$0")/.."
zelvo=${1:-build/zelvo}
runs=${2:-500}
command -v hyperfine >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
line="$("$zelvo" --version)"
cat >"$work/version.cpp" <<CPP
#include <unistd.h>
int main() {
  static const char text[] = "$line\n";
  return write(1, text, sizeof(text) - 1) == sizeof(text) - 1 ? 0 : 1;
}
CPP
g++ -O2 -static -o "$work/static" "$work/version.cpp"
g++ -O2 -o "$work/dynamic" "$work/version.cpp" -Wl,--no-as-needed -lstdc++ -lm

hyperfine -N --warmup 30 --runs "$runs" --export-json "$work/times.json" \
  -n static "$work/static" -n "dynamic, C++ runtime only" "$work/dynamic" \
  -n "zelvo --version" "$zelvo --version" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(f"{'program':28} {'median':>9} {'CPU (user+system)':>18}")
for r in results:
    print(f"{r['command']:28} {r['median'] * 1000:7.2f} ms {(r['user'] + r['system']) * 1000:15.2f} ms")
zelvo, dynamic, static = results[2], results[1], results[0]
print(f"zelvo above the dynamic program: {(zelvo['median'] - dynamic['median']) * 1000:.2f} ms median, "
      f"{(zelvo['user'] + zelvo['system'] - dynamic['user'] - dynamic['system']) * 1000:.2f} ms CPU")
print(f"zelvo above the static program: {(zelvo['median'] - static['median']) * 1000:.2f} ms median, "
      f"{(zelvo['user'] + zelvo['system'] - static['user'] - static['system']) * 1000:.2f} ms CPU")
PY
