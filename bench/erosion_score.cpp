// Olsen's erosion score of the land before and after /erode, seed by seed, for maps of n x n
// sections (default 4, as a default map):
//   zelvo_erosion_score [first seed] [seeds] [strength] [section sizes] [more seeds] [n]
// Section sizes are separated by commas (default 256), and so are the more seeds taken after the
// run from the first (none by default; "-" for none). Prints one line a seed and section size:
// the score before and after, its rise in percent and, when 256 is among the sizes, the height the
// land loses over what the map of sections of 256 loses at the same places (the points of the
// coarser grid: a map of smaller sections is the same land on a coarser grid). Then a line a
// section size: the mean, smallest and largest rise and, with 256 among the sizes, the mean rise
// over that at 256, the smallest and largest such ratio of a seed's rises, and the height lost
// over that at 256, all seeds together.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/progress.h"
#include "core/random.h"
#include "core/raster.h"
#include "terrain/erode.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"

namespace {

std::vector<int> Numbers(const char* text) {
  std::vector<int> numbers;
  for (const char* p = text; *p != '\0';) {
    numbers.push_back(std::atoi(p));
    const char* comma = std::strchr(p, ',');
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return numbers;
}

// A map of n x n sections of `section` points from `seed`, plain, as a run makes it.
void MakeMap(zelvo::HeightGrid& grid, int seed, uint32_t n, uint32_t section) {
  zelvo::Random random;
  random.Reseed(static_cast<uint32_t>(seed));
  zelvo::SeedLattice(grid, random, n, n, section, 0.0f, true, true);
  zelvo::Generate(grid, random, section, 0.55f, 0.55f, {}, zelvo::SilentProgress());
}

}  // namespace

int main(int argc, char** argv) {
  const int first = argc > 1 ? std::atoi(argv[1]) : 1;
  const int count = argc > 2 ? std::atoi(argv[2]) : 20;
  const float strength =
      argc > 3 ? static_cast<float>(std::atof(argv[3])) : zelvo::kDefaultErosionStrength;
  const std::vector<int> sizes = Numbers(argc > 4 ? argv[4] : "256");
  std::vector<int> seeds;
  for (int seed = first; seed < first + count; ++seed) seeds.push_back(seed);
  if (argc > 5 && std::strcmp(argv[5], "-") != 0) {
    for (const int seed : Numbers(argv[5])) seeds.push_back(seed);
  }
  const uint32_t n = argc > 6 ? static_cast<uint32_t>(std::atoi(argv[6])) : 4;
  const bool with256 = std::find(sizes.begin(), sizes.end(), 256) != sizes.end();
  // rises[size][seed] in percent; lost[size] and lost256[size], the height lost at the common
  // points, summed over seeds
  std::vector<std::vector<double>> rises(sizes.size());
  std::vector<double> lost(sizes.size()), lost256(sizes.size());
  std::printf("section\tseed\tbefore\tafter\trise %%%s\n", with256 ? "\tlost/256" : "");
  for (const int seed : seeds) {
    zelvo::HeightGrid plain256(with256 ? n * 256 + 1 : 1, with256 ? n * 256 + 1 : 1);
    zelvo::HeightGrid eroded256(plain256.Width(), plain256.Height());
    if (with256) {
      MakeMap(plain256, seed, n, 256);
      std::copy(plain256.Data(), plain256.Data() + plain256.Count(), eroded256.Data());
      zelvo::Erode(eroded256, strength, 256, {}, 2, zelvo::SilentProgress());
    }
    for (size_t s = 0; s < sizes.size(); ++s) {
      const auto section = static_cast<uint32_t>(sizes[s]);
      zelvo::HeightGrid plain(n * section + 1, n * section + 1);
      zelvo::HeightGrid grid(plain.Width(), plain.Height());
      MakeMap(plain, seed, n, section);
      std::copy(plain.Data(), plain.Data() + plain.Count(), grid.Data());
      const double before = zelvo::ErosionScore(grid, {});
      zelvo::Erode(grid, strength, section, {}, 2, zelvo::SilentProgress());
      const double after = zelvo::ErosionScore(grid, {});
      rises[s].push_back(100.0 * (after / before - 1.0));
      std::printf("%u\t%d\t%.3f\t%.3f\t%+.1f", section, seed, before, after, rises[s].back());
      if (with256) {
        // Every `step`-th point of this map and every `step256`-th of the map of 256 is the same
        // place of the same plain land.
        const uint32_t step = section > 256 ? section / 256 : 1;
        const uint32_t step256 = section < 256 ? 256 / section : 1;
        const uint32_t side = n * std::min(section, 256u) + 1;
        double here = 0.0, there = 0.0;
        for (uint32_t y = 0; y < side; ++y) {
          for (uint32_t x = 0; x < side; ++x) {
            const float h = plain.At(x * step, y * step);
            if (!(h >= 0.0f)) continue;
            here += h - grid.At(x * step, y * step);
            there += plain256.At(x * step256, y * step256) - eroded256.At(x * step256, y * step256);
          }
        }
        lost[s] += here;
        lost256[s] += there;
        std::printf("\t%.2f", here / there);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  const auto mean = [](const std::vector<double>& values) {
    double sum = 0.0;
    for (const double v : values) sum += v;
    return sum / values.size();
  };
  std::printf("\nsection\tmean %%\tleast %%\tmost %%");
  if (with256) std::printf("\tmean/256\tleast/256\tmost/256\tlost/256");
  std::printf("\n");
  for (size_t s = 0; s < sizes.size(); ++s) {
    const auto [least, most] = std::minmax_element(rises[s].begin(), rises[s].end());
    std::printf("%d\t%+.1f\t%+.1f\t%+.1f", sizes[s], mean(rises[s]), *least, *most);
    if (with256) {
      const std::vector<double>& base =
          rises[std::find(sizes.begin(), sizes.end(), 256) - sizes.begin()];
      double low = 1e9, high = -1e9;
      for (size_t k = 0; k < seeds.size(); ++k) {
        low = std::min(low, rises[s][k] / base[k]);
        high = std::max(high, rises[s][k] / base[k]);
      }
      std::printf("\t%.2f\t%.2f\t%.2f\t%.2f", mean(rises[s]) / mean(base), low, high,
                  lost[s] / lost256[s]);
    }
    std::printf("\n");
  }
  return 0;
}
