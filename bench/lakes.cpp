// The lakes of default maps (1025 x 1025, rivers from 300 points) with depressions filled only,
// as before breaching, and breached first, as /rivers makes them, seed by seed:
//   zelvo_lakes [max depth] [max length] [seed...]
// (default: the limits of /rivers, seeds 1 to 5 and 37). A lake is a set of lake points joined
// through their eight neighbours. Prints one line a seed: the lakes, those of 50 points or more and
// the largest, before and after, what is left after of the largest lake before (the largest lake
// after that overlaps it), the pits and those breached, and the time of the breaching alone (the
// least of three) and of the whole water.
#include "testing/lakes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/map_maker.h"
#include "app/run_options.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/raster.h"
#include "terrain/breach.h"
#include "terrain/drainage.h"

using zelvo::Drainage;
using zelvo::testing::FindLakes;
using zelvo::testing::LakeLeft;
using zelvo::testing::Lakes;

int main(int argc, char** argv) {
  zelvo::BreachLimits limits = zelvo::kDefaultBreach;
  if (argc > 1) limits.maxDepth = std::atof(argv[1]);
  if (argc > 2) limits.maxLength = static_cast<uint32_t>(std::atoi(argv[2]));
  std::vector<int> seeds;
  for (int i = 3; i < argc; ++i) seeds.push_back(std::atoi(argv[i]));
  if (seeds.empty()) seeds = {1, 2, 3, 4, 5, 37};

  zelvo::RunOptions options;
  options.riversEnabled = true;
  const zelvo::GridSize size = zelvo::GridSizeOf(options);
  const uint32_t w = static_cast<uint32_t>(size.width), h = static_cast<uint32_t>(size.height);
  zelvo::HeightGrid terrain(w, h), grid(w, h);
  zelvo::Random random;
  std::printf("limits: depth %g, length %u\n", limits.maxDepth, limits.maxLength);
  std::printf(
      "seed\tlakes\t>= 50\tlargest\tlakes\t>= 50\tlargest\tkept\tkept %%\tpits\tbreached\tbreach"
      "\twater\n");
  std::printf("\tbefore\tbefore\tbefore\tafter\tafter\tafter\t\t\t\t\tms\tms\n");
  double worstCount = 0, worstKept = 1;
  for (int seed : seeds) {
    zelvo::BuildTerrain(terrain, random, options, seed, zelvo::SilentProgress());
    Drainage before(w, h, {}, static_cast<uint32_t>(options.riverArea));
    before.breach = {};
    std::copy(terrain.Data(), terrain.Data() + terrain.Count(), grid.Data());
    zelvo::RouteWater(grid, before, 1, zelvo::SilentProgress());
    const Lakes old = FindLakes(before);

    Drainage after(w, h, {}, static_cast<uint32_t>(options.riverArea));
    after.breach = limits;
    std::copy(terrain.Data(), terrain.Data() + terrain.Count(), grid.Data());
    // The breaching alone, on a copy of the terrain: the least of three runs.
    using ms = std::chrono::duration<double, std::milli>;
    double breachMs = 1e30;
    zelvo::HeightGrid scratch(w, h);
    for (int round = 0; round < 3; ++round) {
      std::copy(terrain.Data(), terrain.Data() + terrain.Count(), scratch.Data());
      const auto start = std::chrono::steady_clock::now();
      zelvo::BreachDepressions(scratch, after.flood.grid, limits, 1, zelvo::SilentProgress(),
                               nullptr);
      breachMs = std::min(breachMs, ms(std::chrono::steady_clock::now() - start).count());
    }
    const auto breached = std::chrono::steady_clock::now();
    zelvo::RouteWater(grid, after, 1, zelvo::SilentProgress());
    const auto routed = std::chrono::steady_clock::now();
    const Lakes now = FindLakes(after);

    // The largest lake before, and what overlaps it after.
    const uint32_t kept = LakeLeft(old, old.LargestNumber(), now);
    const uint32_t oldLargest = old.Largest();
    const uint32_t newLargest = now.Largest();
    const auto large = [](const Lakes& lakes) {
      return std::count_if(lakes.sizes.begin(), lakes.sizes.end(),
                           [](uint32_t size) { return size >= 50; });
    };
    const double share = static_cast<double>(now.sizes.size()) / old.sizes.size();
    const double keptShare = static_cast<double>(kept) / oldLargest;
    worstCount = std::max(worstCount, share);
    worstKept = std::min(worstKept, keptShare);
    std::printf("%d\t%zu\t%td\t%u\t%zu\t%td\t%u\t%u\t%.0f\t%u\t%u\t%.1f\t%.1f\n", seed,
                old.sizes.size(), large(old), oldLargest, now.sizes.size(), large(now), newLargest,
                kept, 100.0 * keptShare, after.breached.pits, after.breached.breached, breachMs,
                ms(routed - breached).count());
  }
  std::printf("most lakes after: %.1f %% of before; least kept of the largest: %.0f %%\n",
              100.0 * worstCount, 100.0 * worstKept);
  return 0;
}
