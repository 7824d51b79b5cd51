// Olsen's erosion score of the land before and after /erode, seed by seed, for default maps:
//   zelvo_erosion_score [first seed] [seeds] [strength] [section size]
// prints one line a seed (seed, score before, score after, rise in percent) and the smallest rise.
#include <cstdio>
#include <cstdlib>

#include "core/progress.h"
#include "core/random.h"
#include "core/raster.h"
#include "terrain/erode.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"

int main(int argc, char** argv) {
  const int first = argc > 1 ? std::atoi(argv[1]) : 1;
  const int seeds = argc > 2 ? std::atoi(argv[2]) : 20;
  const float strength =
      argc > 3 ? static_cast<float>(std::atof(argv[3])) : zelvo::kDefaultErosionStrength;
  const uint32_t section = argc > 4 ? static_cast<uint32_t>(std::atoi(argv[4])) : 256;
  zelvo::HeightGrid grid(4 * section + 1, 4 * section + 1);
  zelvo::Random random;
  double smallest = 1e9;
  std::printf("seed\tbefore\tafter\trise %%\n");
  for (int seed = first; seed < first + seeds; ++seed) {
    random.Reseed(static_cast<uint32_t>(seed));
    zelvo::SeedLattice(grid, random, 4, 4, section, 0.0f, true, true);
    zelvo::Generate(grid, random, section, 0.55f, 0.55f, {}, zelvo::SilentProgress());
    const double before = zelvo::ErosionScore(grid, {});
    zelvo::Erode(grid, strength, section, {}, 2, zelvo::SilentProgress());
    const double after = zelvo::ErosionScore(grid, {});
    const double rise = 100.0 * (after / before - 1.0);
    if (rise < smallest) smallest = rise;
    std::printf("%d\t%.3f\t%.3f\t%+.1f\n", seed, before, after, rise);
  }
  std::printf("smallest rise: %+.1f %%\n", smallest);
  return 0;
}
