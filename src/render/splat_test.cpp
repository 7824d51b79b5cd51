#include "render/splat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "testing/climate_map.h"

namespace zelvo {
namespace {

using testing::ClimateMap;

int Sum(SplatWeights w) { return w.rock + w.grass + w.sand + w.snow; }

// Cumulative rounding, worked out by hand: the running totals 255 x rock, x (rock + snow), x (rock
// + snow + sand) rounded half up; a third each rounds 85, 170 and 255.
TEST(SplatTest, WeightsOfShares) {
  static const struct {
    double rock, snow, sand;
    int r, g, b, a;
  } cases[] = {
      {0, 0, 0, 0, 255, 0, 0},
      {1, 0, 0, 255, 0, 0, 0},
      {0, 1, 0, 0, 0, 0, 255},
      {0, 0, 1, 0, 0, 255, 0},
      {1.0 / 3, 1.0 / 3, 1.0 / 3, 85, 0, 85, 85},
      {0.5, 0.5, 0, 128, 0, 0, 127},        // 127.5 rounds up; the snow has the rest
      {0.002, 0.002, 0.002, 1, 253, 1, 0},  // 0.51, 1.02 and 1.53: 1, 1, 2
      {0.5, 0.25, 0.5, 128, 0, 64, 63},     // 127.5, 191.25, 318.75: held at 255
  };
  for (const auto& c : cases) {
    const SplatWeights w = WeightsOf(c.rock, c.snow, c.sand);
    const std::string name =
        std::to_string(c.rock) + " " + std::to_string(c.snow) + " " + std::to_string(c.sand);
    EXPECT_EQ(w.rock, c.r) << name;
    EXPECT_EQ(w.grass, c.g) << name;
    EXPECT_EQ(w.sand, c.b) << name;
    EXPECT_EQ(w.snow, c.a) << name;
  }
  // Every mixture of hundredths: the weights sum to 255, each within one of 255 x its share (the
  // difference of two roundings, each off by half at most).
  for (int rock = 0; rock <= 100; ++rock) {
    for (int snow = 0; rock + snow <= 100; ++snow) {
      for (int sand = 0; rock + snow + sand <= 100; ++sand) {
        const double shares[4] = {rock / 100.0, (100 - rock - snow - sand) / 100.0, sand / 100.0,
                                  snow / 100.0};
        const SplatWeights w = WeightsOf(shares[0], shares[3], shares[2]);
        const int weights[4] = {w.rock, w.grass, w.sand, w.snow};
        ASSERT_EQ(Sum(w), 255) << rock << " " << snow << " " << sand;
        for (int i = 0; i < 4; ++i) {
          ASSERT_LE(std::fabs(weights[i] - 255.0 * shares[i]), 1.0)
              << rock << " " << snow << " " << sand << " layer " << i;
        }
      }
    }
  }
}

// The ranks of `values`, ties sharing the mean of their ranks.
std::vector<double> Ranks(const std::vector<double>& values) {
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
  std::vector<double> ranks(values.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j < order.size() && values[order[j]] == values[order[i]]) ++j;
    for (size_t k = i; k < j; ++k) ranks[order[k]] = (i + j - 1) / 2.0;
    i = j;
  }
  return ranks;
}

// Spearman's rank correlation: Pearson's of the ranks.
double Spearman(const std::vector<double>& a, const std::vector<double>& b) {
  const std::vector<double> ra = Ranks(a), rb = Ranks(b);
  const double n = static_cast<double>(ra.size());
  const double mean = (n - 1) / 2;
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < ra.size(); ++i) {
    ab += (ra[i] - mean) * (rb[i] - mean);
    aa += (ra[i] - mean) * (ra[i] - mean);
    bb += (rb[i] - mean) * (rb[i] - mean);
  }
  return ab / std::sqrt(aa * bb);
}

// The largest rank correlation with a variable of distinct values that a variable 0 on a share
// 1 - p of the points can reach: 0 exactly on the lowest 1 - p of the other's ranks and in their
// order above. Its ranks are the conditional means of the other's, so the correlation is the
// square root of the share of the variance it keeps, 1 - (1 - p)^3.
double MostRank(double p) { return std::sqrt(1.0 - (1.0 - p) * (1.0 - p) * (1.0 - p)); }

// On maps with rivers, wrapped or not: the weights sum to 255 at every point, the same on any
// number of threads, the copied column and row equal the first; the sea is all sand and no snow
// lies below the snow line. Rock follows the slope and snow the height over the land, by rank:
// most land has neither, so their rank correlations are measured against the most that a layer
// absent from so much land can reach (MostRank). Rock is the slope's own ramp but where rounding
// splits a tie, so it comes within 2 % of it (it reaches it on these maps); snow depends on the
// latitude too, so higher land at a warmer latitude may have less of it: it comes within a fifth
// (within 12 % on these maps).
TEST(SplatTest, Maps) {
  static const struct {
    int32_t seed;
    uint32_t section;
    bool hwrap, vwrap, rivers;
  } cases[] = {
      {37, 256, false, false, false},
      {37, 64, false, false, true},
      {2, 64, false, false, true},
      {37, 64, true, true, true},
  };
  for (const auto& c : cases) {
    const ClimateMap map(c.seed, c.section, c.hwrap, c.vwrap, c.rivers);
    const std::string name = "seed " + std::to_string(c.seed) + " section " +
                             std::to_string(c.section) + (c.hwrap ? " h" : "") +
                             (c.vwrap ? " v" : "") + (c.rivers ? " rivers" : "");
    Raster<SplatWeights> splat(map.side, map.side), threaded(map.side, map.side);
    ComputeSplat(map.cover, splat);
    ComputeSplat(map.cover, threaded, 3);
    std::vector<double> slope, rock, height, snow;
    size_t wrong = 0;
    for (uint32_t y = 0; y < map.side; ++y) {
      for (uint32_t x = 0; x < map.side; ++x) {
        const SplatWeights w = splat.At(x, y), t = threaded.At(x, y);
        const float h = map.grid.At(x, y);
        wrong += Sum(w) != 255 || w.rock != t.rock || w.grass != t.grass || w.sand != t.sand ||
                 w.snow != t.snow;
        wrong += h < 0.0f && w.sand != 255;
        wrong += w.snow > 0 && h < map.cover.snowLine;
        const uint32_t last = map.side - 1;
        if (c.hwrap && x == last) wrong += std::memcmp(&w, &splat.At(0, y), 4) != 0;
        if (c.vwrap && y == last) wrong += std::memcmp(&w, &splat.At(x, 0), 4) != 0;
        if (h >= 0.0f) {
          slope.push_back(map.slope.At(x, y));
          rock.push_back(w.rock);
          height.push_back(h);
          snow.push_back(w.snow);
        }
      }
    }
    EXPECT_EQ(wrong, 0u) << name;
    const auto share = [](const std::vector<double>& layer) {
      return std::count_if(layer.begin(), layer.end(), [](double w) { return w > 0; }) /
             static_cast<double>(layer.size());
    };
    const double rockRank = Spearman(slope, rock), snowRank = Spearman(height, snow);
    const double rockMost = MostRank(share(rock)), snowMost = MostRank(share(snow));
    EXPECT_GT(rockRank, 0.98 * rockMost) << name;
    EXPECT_GT(snowRank, 0.8 * snowMost) << name;
  }
}

// The same bits as when first written, on every machine: a hash of the weights in raster order,
// red, green, blue, alpha (h = h x 1099511628211 + weight, modulo 2^64), of seed 37 and of a map
// wrapped both ways. Without rivers, which have tests of their own.
TEST(SplatTest, GoldenWeights) {
  static const struct {
    bool wrap;
    uint64_t hash;
  } cases[] = {{false, 13313783416720547595u}, {true, 5702757227214130667u}};
  for (const auto& c : cases) {
    const ClimateMap map(37, 64, c.wrap, c.wrap);
    Raster<SplatWeights> splat(map.side, map.side);
    ComputeSplat(map.cover, splat, 2);
    uint64_t hash = 0;
    for (size_t i = 0; i < splat.Count(); ++i) {
      const SplatWeights w = splat.Data()[i];
      for (const uint8_t weight : {w.rock, w.grass, w.sand, w.snow}) {
        hash = hash * 1099511628211u + weight;
      }
    }
    EXPECT_EQ(hash, c.hash) << "wrap " << c.wrap;
  }
}

}  // namespace
}  // namespace zelvo
