#include "terrain/climate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "testing/climate_map.h"
#include "testing/recording_progress.h"

namespace zelvo {
namespace {

using testing::ClimateMap;

// A ridge running north to south across an island: sea in the 6 columns at each side, low land
// at 0.05 between, rising to 0.6 in the middle column over 12 columns on each side. The two sides
// are mirror images, so any difference between their moisture comes from the wind.
constexpr uint32_t kRidgeWidth = 97, kRidgeHeight = 33;
void MakeRidge(HeightGrid& grid) {
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    for (uint32_t x = 0; x < grid.Width(); ++x) {
      const double fromRidge = std::fabs(static_cast<double>(x) - 48.0);
      const double ridge = 0.6 * std::max(0.0, 1.0 - fromRidge / 12.0);
      grid.At(x, y) = x < 6 || x > 90 ? -0.3f : static_cast<float>(0.05 + ridge);
    }
  }
}

// The mean moisture level of the low land of columns [first, end).
double MeanMoisture(const Raster<uint8_t>& moisture, uint32_t first, uint32_t end) {
  double sum = 0;
  uint32_t count = 0;
  for (uint32_t y = 0; y < moisture.Height(); ++y) {
    for (uint32_t x = first; x < end; ++x, ++count) sum += moisture.At(x, y);
  }
  return sum / count;
}

// The rain shadow: air from the west rains out on the western slope, and the low land behind the
// ridge, in its lee, is dry; with the wind from the east the other way round. A wind along the
// ridge leaves the sides alike.
TEST(ClimateTest, RainShadowBehindARidge) {
  HeightGrid grid(kRidgeWidth, kRidgeHeight);
  MakeRidge(grid);
  static const struct {
    double windFrom;
    int wetterSide;  // -1 the west, 1 the east, 0 neither
  } cases[] = {
      {270, -1}, {240, -1}, {300, -1}, {90, 1}, {60, 1}, {120, 1}, {0, 0}, {180, 0},
  };
  for (const auto& c : cases) {
    ClimateSettings settings;
    settings.windFrom = c.windFrom;
    settings.sectionSize = 32;
    Raster<uint8_t> temperature(grid.Width(), grid.Height()), moisture(grid.Width(), grid.Height());
    ASSERT_TRUE(ComputeClimate(grid, settings, nullptr, temperature, moisture, SilentProgress()));
    const double west = MeanMoisture(moisture, 8, 30);
    const double east = MeanMoisture(moisture, 67, 89);
    if (c.wetterSide == 0) {
      EXPECT_NEAR(west, east, 2.0) << "wind from " << c.windFrom;
    } else {
      const double windward = c.wetterSide < 0 ? west : east;
      const double lee = c.wetterSide < 0 ? east : west;
      EXPECT_GT(windward, lee + 40.0) << "wind from " << c.windFrom;
      EXPECT_GT(windward, 2.0 * lee) << "wind from " << c.windFrom;
    }
  }
}

// Temperature: the sea-level temperature of the latitude, less the lapse rate. Worked out by hand
// from -29 + 56 cos(latitude) and 6.5 degrees a km of 3 km a height unit, 4.25 levels a degree from
// -30: 60 degrees is -1 C, level 123.25; 45 degrees 10.598 C, level 172.54; 30 degrees 19.497 C,
// level 210.36; the equator 27 C, level 242.25; the poles -29 C, level 4.25; a height of 0.4 is
// 7.8 degrees colder, 33.15 levels.
TEST(ClimateTest, TemperatureByLatitudeAndHeight) {
  static const struct {
    double top, bottom;
    bool verticalWrap;
    float height;
    int topLevel, middleLevel, bottomLevel;
  } cases[] = {
      {60, 30, false, 0.0f, 123, 173, 210},    // the default band at sea level
      {60, 30, false, -0.7f, 123, 173, 210},   // the sea counts at its surface
      {60, 30, false, 0.4f, 90, 139, 177},     // 33.15 levels colder
      {-60, -30, false, 0.0f, 123, 173, 210},  // the south alike
      {0, 0, false, 0.0f, 242, 242, 242},      // the equator throughout
      {90, -90, false, 0.0f, 4, 242, 4},       // pole to pole
      {60, 30, true, 0.0f, 123, 210, 123},     // wrapped: the band, and back to the top
  };
  for (const auto& c : cases) {
    HeightGrid grid(5, 9);
    std::fill(grid.Data(), grid.Data() + grid.Count(), c.height);
    ClimateSettings settings;
    settings.topLatitude = c.top;
    settings.bottomLatitude = c.bottom;
    settings.edges.verticalWrap = c.verticalWrap;
    settings.sectionSize = 4;
    Raster<uint8_t> temperature(5, 9), moisture(5, 9);
    ASSERT_TRUE(ComputeClimate(grid, settings, nullptr, temperature, moisture, SilentProgress()));
    const std::string name = std::to_string(c.top) + ":" + std::to_string(c.bottom) + " height " +
                             std::to_string(c.height);
    EXPECT_EQ(temperature.At(2, 0), c.topLevel) << name;
    EXPECT_EQ(temperature.At(2, 4), c.middleLevel) << name;
    EXPECT_EQ(temperature.At(2, 8), c.bottomLevel) << name;
  }
}

// On a generated map, every point is at least as cold as any lower point of its row (a row has one
// latitude), and a point 0.1 higher than another is colder by 1.95 degrees, 8 or 9 levels.
TEST(ClimateTest, TemperatureFallsWithHeight) {
  const ClimateMap map(37, 32);
  for (uint32_t y = 0; y < map.side; y += 7) {
    for (uint32_t a = 0; a < map.side; a += 3) {
      for (uint32_t b = 0; b < map.side; b += 5) {
        const float ha = std::max(0.0f, map.grid.At(a, y)), hb = std::max(0.0f, map.grid.At(b, y));
        const int ta = map.temperature.At(a, y), tb = map.temperature.At(b, y);
        if (ha > hb) {
          EXPECT_LE(ta, tb) << a << "," << y << " and " << b << "," << y;
        }
        if (ha >= hb + 0.1f) {
          EXPECT_LE(ta, tb - 8) << a << "," << y << " and " << b << "," << y;
        }
      }
    }
  }
}

// A map that wraps is seamless: the copied column and row equal the first, and the air that
// reaches the first line comes round from the last, so the seam does not show. Then where the ring
// starts does not matter: the map turned round its ring by some columns (rows) has the same
// moisture, turned alike, but for the last bits of where the air entered, forgotten after a lap.
TEST(ClimateTest, WrappedMapsAreSeamless) {
  static const struct {
    bool hwrap, vwrap;
    double windFrom;
  } cases[] = {
      {true, false, 270}, {true, false, 90}, {true, false, 250}, {false, true, 0},
      {false, true, 200}, {true, true, 270}, {true, true, 45},   {true, true, 160},
  };
  for (const auto& c : cases) {
    const ClimateMap map(37, 32, c.hwrap, c.vwrap, false, c.windFrom);
    const std::string name = std::string(c.hwrap ? "h" : "") + (c.vwrap ? "v" : "") + " wind " +
                             std::to_string(c.windFrom);
    const uint32_t last = map.side - 1;
    for (uint32_t i = 0; i < map.side; ++i) {
      if (c.hwrap) {
        EXPECT_EQ(map.moisture.At(last, i), map.moisture.At(0, i)) << name << " row " << i;
        EXPECT_EQ(map.temperature.At(last, i), map.temperature.At(0, i)) << name << " row " << i;
      }
      if (c.vwrap) {
        EXPECT_EQ(map.moisture.At(i, last), map.moisture.At(i, 0)) << name << " column " << i;
        EXPECT_EQ(map.temperature.At(i, last), map.temperature.At(i, 0)) << name << " column " << i;
      }
    }
    // Turned by 37 points along each axis that wraps: the ring of `last` points.
    const uint32_t dx = c.hwrap ? 37 : 0, dy = c.vwrap ? 37 : 0;
    HeightGrid turned(map.side, map.side);
    for (uint32_t y = 0; y < map.side; ++y) {
      for (uint32_t x = 0; x < map.side; ++x) {
        const uint32_t fromX = c.hwrap ? (x + dx) % last : x;
        const uint32_t fromY = c.vwrap ? (y + dy) % last : y;
        turned.At(x, y) = map.grid.At(fromX, fromY);
      }
    }
    Raster<uint8_t> t(map.side, map.side), m(map.side, map.side);
    ASSERT_TRUE(ComputeClimate(turned, map.settings, nullptr, t, m, SilentProgress()));
    int largest = 0;
    size_t differ = 0;
    for (uint32_t y = 0; y < map.side; ++y) {
      for (uint32_t x = 0; x < map.side; ++x) {
        const uint32_t fromX = c.hwrap ? (x + dx) % last : x;
        const uint32_t fromY = c.vwrap ? (y + dy) % last : y;
        const int step = std::abs(m.At(x, y) - map.moisture.At(fromX, fromY));
        largest = std::max(largest, step);
        differ += step != 0;
      }
    }
    EXPECT_LE(largest, 1) << name;
    EXPECT_LE(differ, map.grid.Count() / 1000) << name;
  }
}

// Rivers and lakes are wet, their banks wetter by kBankMoisture within NearWaterRadius points, and
// the rest as without water. A lake of one point on flat land, the wind from the north so that the
// air over the land is the same in every column.
TEST(ClimateTest, WaterWetsItsBanks) {
  const uint32_t section = 256;  // banks of 4 points
  HeightGrid grid(41, 30);
  std::fill(grid.Data(), grid.Data() + grid.Count(), 0.1f);
  for (uint32_t x = 0; x < 41; ++x) grid.At(x, 0) = -0.5f;
  Raster<uint8_t> water(41, 30);
  std::fill(water.Data(), water.Data() + water.Count(), 0);
  water.At(20, 15) = kMaskLake;
  ClimateSettings settings;
  settings.windFrom = 0;
  settings.sectionSize = section;
  Raster<uint8_t> t(41, 30), dry(41, 30), wet(41, 30);
  ASSERT_TRUE(ComputeClimate(grid, settings, nullptr, t, dry, SilentProgress()));
  ASSERT_TRUE(ComputeClimate(grid, settings, &water, t, wet, SilentProgress()));
  ASSERT_EQ(NearWaterRadius(section), 4u);
  for (uint32_t y = 0; y < 30; ++y) {
    for (uint32_t x = 0; x < 41; ++x) {
      const bool bank = std::max(std::abs(int(x) - 20), std::abs(int(y) - 15)) <= 4;
      const int expected = x == 20 && y == 15 ? 255
                           : bank             ? std::min(255, dry.At(x, y) + kBankMoisture)
                                              : dry.At(x, y);
      EXPECT_EQ(wet.At(x, y), expected) << x << "," << y;
    }
  }
}

// The banks are counted on the map's ring: across a wrapped edge they reach the other side, the
// copied column and row included; across an edge that does not wrap they stop.
TEST(ClimateTest, NearWaterAcrossEdges) {
  static const struct {
    bool hwrap, vwrap;
    std::vector<std::string> expected;  // '#' near water, rows top to bottom
  } cases[] = {
      {false, false, {"##....", "##....", "......", "......", "......"}},
      {true, false, {"##..##", "##..##", "......", "......", "......"}},
      {false, true, {"##....", "##....", "......", "##....", "##...."}},
      {true, true, {"##..##", "##..##", "......", "##..##", "##..##"}},
  };
  for (const auto& c : cases) {
    // 6 x 5 points, a ring of 5 x 4 when both wrap; water at (0, 0) only (and its copies).
    Raster<uint8_t> water(6, 5), near(6, 5);
    std::fill(water.Data(), water.Data() + water.Count(), 0);
    water.At(0, 0) = kMaskRiver;
    if (c.hwrap) water.At(5, 0) = kMaskRiver;
    if (c.vwrap) water.At(0, 4) = kMaskRiver;
    if (c.hwrap && c.vwrap) water.At(5, 4) = kMaskRiver;
    ASSERT_TRUE(MarkNearWater(water, 1, {c.hwrap, c.vwrap}, near));
    for (uint32_t y = 0; y < 5; ++y) {
      std::string row;
      for (uint32_t x = 0; x < 6; ++x) row += near.At(x, y) != 0 ? '#' : '.';
      EXPECT_EQ(row, c.expected[y]) << "wrap " << c.hwrap << c.vwrap << " row " << y;
    }
  }
}

// Small and odd grids: one point, one line, NaN and infinite heights; every level is written, with
// the step reported once with its eight units.
TEST(ClimateTest, SmallAndOddGrids) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  static const struct {
    uint32_t width, height;
    bool hwrap, vwrap;
    double windFrom;
  } cases[] = {
      {1, 1, false, false, 270}, {1, 1, true, true, 270}, {1, 7, false, false, 270},
      {7, 1, false, false, 0},   {2, 2, true, true, 45},  {9, 4, true, false, 100},
  };
  for (const auto& c : cases) {
    HeightGrid grid(c.width, c.height);
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < grid.Count(); ++i) {
      grid.Data()[i] = i % 3 == 0 ? nan : i % 5 == 1 ? inf : 0.3f - 0.2f * i;
    }
    ClimateSettings settings;
    settings.windFrom = c.windFrom;
    settings.edges = {c.hwrap, c.vwrap};
    settings.sectionSize = 1;
    // Each run starts from other levels: the same result shows that every level is written.
    std::vector<uint8_t> results[2];
    for (const uint8_t fill : {0, 77}) {
      Raster<uint8_t> t(c.width, c.height), m(c.width, c.height);
      std::fill(t.Data(), t.Data() + t.Count(), fill);
      std::fill(m.Data(), m.Data() + m.Count(), fill);
      RecordingProgress progress;
      ASSERT_TRUE(ComputeClimate(grid, settings, nullptr, t, m, progress));
      EXPECT_EQ(progress.text, "Computing the climate........\n");
      std::vector<uint8_t>& result = results[fill != 0];
      result.assign(t.Data(), t.Data() + t.Count());
      result.insert(result.end(), m.Data(), m.Data() + m.Count());
    }
    EXPECT_EQ(results[0], results[1]) << c.width << " x " << c.height;
  }
}

// The same bits as when first written, on every machine: a hash of the levels in raster order
// (h = h x 1099511628211 + level, modulo 2^64), for the default map of seed 37 at a small section
// size and for a map wrapped both ways under a wind from the north-east.
TEST(ClimateTest, GoldenLevels) {
  static const struct {
    bool hwrap, vwrap;
    double windFrom;
    uint64_t temperature, moisture;
  } cases[] = {
      {false, false, 270, 7104175144203796066u, 13476598253750596826u},
      {true, true, 45, 1840806713789224048u, 7652782914226734952u},
  };
  for (const auto& c : cases) {
    const ClimateMap map(37, 32, c.hwrap, c.vwrap, false, c.windFrom);
    uint64_t t = 0, m = 0;
    for (size_t i = 0; i < map.grid.Count(); ++i) {
      t = t * 1099511628211u + map.temperature.Data()[i];
      m = m * 1099511628211u + map.moisture.Data()[i];
    }
    EXPECT_EQ(t, c.temperature) << c.windFrom;
    EXPECT_EQ(m, c.moisture) << c.windFrom;
  }
}

}  // namespace
}  // namespace zelvo
