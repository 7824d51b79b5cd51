// Olsen's erosion score of the land before and after /erode, seed by seed, for maps of n x n
// sections (default 4, as a default map):
//   zelvo_erosion_score [first seed] [seeds] [strength] [section sizes] [more seeds] [n]
// Section sizes are separated by commas (default 256), and so are the more seeds taken after the
// run from the first (none by default; "-" for none). Prints one line a section size and seed
// (score before, score after, rise in percent), then a line a section size: the mean, smallest and
// largest rise and, when 256 is among the sizes, the mean rise over that at 256 and the smallest
// and largest such ratio of a seed's rises.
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
  // rises[size][seed], in percent
  std::vector<std::vector<double>> rises(sizes.size());
  std::printf("section\tseed\tbefore\tafter\trise %%\n");
  for (size_t s = 0; s < sizes.size(); ++s) {
    const auto section = static_cast<uint32_t>(sizes[s]);
    zelvo::HeightGrid grid(n * section + 1, n * section + 1);
    zelvo::Random random;
    for (const int seed : seeds) {
      random.Reseed(static_cast<uint32_t>(seed));
      zelvo::SeedLattice(grid, random, n, n, section, 0.0f, true, true);
      zelvo::Generate(grid, random, section, 0.55f, 0.55f, {}, zelvo::SilentProgress());
      const double before = zelvo::ErosionScore(grid, {});
      zelvo::Erode(grid, strength, section, {}, 2, zelvo::SilentProgress());
      const double after = zelvo::ErosionScore(grid, {});
      rises[s].push_back(100.0 * (after / before - 1.0));
      std::printf("%u\t%d\t%.3f\t%.3f\t%+.1f\n", section, seed, before, after, rises[s].back());
      std::fflush(stdout);
    }
  }
  const auto mean = [](const std::vector<double>& values) {
    double sum = 0.0;
    for (const double v : values) sum += v;
    return sum / values.size();
  };
  const auto at256 = std::find(sizes.begin(), sizes.end(), 256);
  std::printf("\nsection\tmean %%\tleast %%\tmost %%");
  if (at256 != sizes.end()) std::printf("\tmean/256\tleast/256\tmost/256");
  std::printf("\n");
  for (size_t s = 0; s < sizes.size(); ++s) {
    const auto [least, most] = std::minmax_element(rises[s].begin(), rises[s].end());
    std::printf("%d\t%+.1f\t%+.1f\t%+.1f", sizes[s], mean(rises[s]), *least, *most);
    if (at256 != sizes.end()) {
      const std::vector<double>& base = rises[at256 - sizes.begin()];
      double low = 1e9, high = -1e9;
      for (size_t k = 0; k < seeds.size(); ++k) {
        low = std::min(low, rises[s][k] / base[k]);
        high = std::max(high, rises[s][k] / base[k]);
      }
      std::printf("\t%.2f\t%.2f\t%.2f", mean(rises[s]) / mean(base), low, high);
    }
    std::printf("\n");
  }
  return 0;
}
