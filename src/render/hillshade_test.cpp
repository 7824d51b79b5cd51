#include "render/hillshade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "testing/recording_progress.h"

namespace zelvo {
namespace {

// A grid of the given heights, row after row.
struct Heights {
  uint32_t width, height;
  std::vector<float> values;
};

std::vector<int> Shade(const Heights& heights, const HillshadeLight& light) {
  HeightGrid grid(heights.width, heights.height);
  std::copy(heights.values.begin(), heights.values.end(), grid.Data());
  Raster<uint8_t> shade(grid.Width(), grid.Height());
  ComputeHillshade(grid, light, shade, SilentProgress());
  return std::vector<int>(shade.Data(), shade.Data() + shade.Count());
}

std::string Describe(const HillshadeLight& light) {
  std::ostringstream text;
  text << "z " << light.zFactor << " azimuth " << light.azimuth
       << (light.multidirectional ? " multidirectional" : "");
  return text.str();
}

// A plane rising 0.1 a column to the east and 0.05 a row to the north, 5 x 4 points: Horn's
// gradient is exact on it, and extrapolating a missing row or column keeps it exact, so every
// point has the plane's shade but the four corners, where the repeated column halves the
// east-west gradient. The slopes differ in size and sign, so a flipped row or column order, or a
// swapped azimuth, gives other levels. The expected levels are worked out by hand from
// 1 + 254 cos(incidence), with x = -z 0.1 (-z 0.05 at a corner) and y = -z (-0.05).
TEST(HillshadeTest, PlaneWithKnownSlopes) {
  std::vector<float> heights;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) heights.push_back(0.2f + 0.1f * x - 0.05f * y);
  }
  const Heights grid{5, 4, heights};
  static const struct {
    HillshadeLight light;
    int inside, corner;
  } cases[] = {
      {{.zFactor = 1}, 186, 180},
      {{.zFactor = 2}, 189, 179},
      {{.zFactor = 8}, 173, 157},
      {{.zFactor = 1, .azimuth = 90}, 162, 171},
      {{.zFactor = 8, .azimuth = 90}, 28, 95},
      {{.zFactor = 30, .azimuth = 90}, 1, 1},  // facing away from the light
      {{.zFactor = 8, .azimuth = 200}, 222, 237},
      {{.zFactor = 1, .multidirectional = true}, 195, 186},
      {{.zFactor = 8, .multidirectional = true}, 225, 202},
  };
  for (const auto& c : cases) {
    const std::vector<int> shade = Shade(grid, c.light);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) {
        const bool corner = (x == 0 || x == 4) && (y == 0 || y == 3);
        EXPECT_EQ(shade[x + 5 * y], corner ? c.corner : c.inside)
            << Describe(c.light) << " at " << x << "," << y;
      }
    }
  }
}

// Flat ground is 1 + 254 sin 45 = 180.6 for every light; the sea, NaN included, is raised to sea
// level first, so a sea floor of any depth next to a beach is shaded as if it were at 0.
TEST(HillshadeTest, FlatGroundAndTheSeaRaisedToSeaLevel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Heights sea{4, 3, {-1, -0.5f, 0.3f, 0.4f, nan, -0.2f, 0.2f, 0.5f, -3, 0, 0.1f, 0.6f}};
  const Heights raised{4, 3, {0, 0, 0.3f, 0.4f, 0, 0, 0.2f, 0.5f, 0, 0, 0.1f, 0.6f}};
  const Heights flat{3, 2, {-1, -0.25f, nan, 0, -0.5f, -1}};
  for (const HillshadeLight& light :
       {HillshadeLight{.zFactor = 25.6}, HillshadeLight{.zFactor = 3, .azimuth = 10},
        HillshadeLight{.zFactor = 5, .multidirectional = true}}) {
    EXPECT_EQ(Shade(sea, light), Shade(raised, light)) << Describe(light);
    EXPECT_EQ(Shade(flat, light), std::vector<int>(6, kFlatShade)) << Describe(light);
  }
}

// Across an edge that wraps, a point's neighbour is the point on the other side: the shade of a
// wrapped map is the shade of the same map with the neighbours across the edge written out as
// real columns or rows, and its first and last column (row) stay equal.
TEST(HillshadeTest, WrappedEdgesTakeTheirNeighboursAcrossTheSeam) {
  constexpr uint32_t kW = 6, kH = 5;
  // Uneven heights whose last column repeats the first and last row the first, as a map that
  // wraps both ways has.
  std::vector<float> heights(kW * kH);
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const uint32_t sx = x % (kW - 1), sy = y % (kH - 1);
      heights[x + kW * y] = 0.5f + 0.3f * std::sin(1.7f * sx + 0.9f * sy * sy) - 0.05f * sy;
    }
  }
  const Heights grid{kW, kH, heights};
  for (const bool columns : {false, true}) {
    for (const bool rows : {false, true}) {
      const HillshadeLight light{.zFactor = 4, .azimuth = 300, .edges = {columns, rows}};
      // The same heights with column kW - 2 put before the first and column 1 after the last,
      // and likewise for the rows, wherever the map wraps.
      const uint32_t padX = columns ? 1 : 0, padY = rows ? 1 : 0;
      const uint32_t pw = kW + 2 * padX, ph = kH + 2 * padY;
      std::vector<float> padded(pw * ph);
      for (uint32_t y = 0; y < ph; ++y) {
        for (uint32_t x = 0; x < pw; ++x) {
          const uint32_t sx = !columns ? x : x == 0 ? kW - 2 : x == pw - 1 ? 1 : x - 1;
          const uint32_t sy = !rows ? y : y == 0 ? kH - 2 : y == ph - 1 ? 1 : y - 1;
          padded[x + pw * y] = heights[sx + kW * sy];
        }
      }
      const std::vector<int> expected =
          Shade(Heights{pw, ph, padded}, HillshadeLight{.zFactor = 4, .azimuth = 300});
      const std::vector<int> shade = Shade(grid, light);
      for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
          EXPECT_EQ(shade[x + kW * y], expected[x + padX + pw * (y + padY)])
              << "wrap columns " << columns << " rows " << rows << " at " << x << "," << y;
        }
        if (columns) {
          EXPECT_EQ(shade[kW * y], shade[kW - 1 + kW * y]) << "row " << y;
        }
      }
      if (rows) {
        for (uint32_t x = 0; x < kW; ++x) EXPECT_EQ(shade[x], shade[x + kW * (kH - 1)]) << x;
      }
    }
  }
}

// Heights far beyond the map's range make infinite or NaN gradients; they give levels in range
// (the undefined conversion of NaN to an integer would be caught by the sanitizer build).
TEST(HillshadeTest, InfiniteHeightsStayInRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const Heights grid{3, 3, {inf, 0, 3e38f, 0, inf, 0, 1, 2, 3e38f}};
  for (const bool multidirectional : {false, true}) {
    for (const int level : Shade(grid, {.zFactor = 1e30, .multidirectional = multidirectional})) {
      EXPECT_GE(level, 1);
    }
  }
}

// Bands of rows shaded on several threads meet without a seam: every point, the first and last
// rows of each band and the wrapped edges included, is as one thread shades it.
TEST(HillshadeTest, SameLevelsOnAnyNumberOfThreads) {
  HeightGrid grid(37, 301);
  for (uint32_t i = 0; i < grid.Count(); ++i) {
    grid.Data()[i] = static_cast<float>(std::sin(i * 0.37) + std::cos(i * 0.011)) * 0.3f;
  }
  for (const bool wrap : {false, true}) {
    const HillshadeLight light{.zFactor = 8, .edges = {wrap, wrap}};
    Raster<uint8_t> one(grid.Width(), grid.Height()), many(grid.Width(), grid.Height());
    ComputeHillshade(grid, light, one, SilentProgress(), 1);
    for (const unsigned threads : {2u, 3u, 7u}) {
      std::fill(many.Data(), many.Data() + many.Count(), uint8_t{0});
      RecordingProgress progress;
      ComputeHillshade(grid, light, many, progress, threads);
      EXPECT_TRUE(std::equal(one.Data(), one.Data() + one.Count(), many.Data()))
          << threads << " threads, wrap " << wrap;
      EXPECT_EQ(progress.text, "Shading" + std::string(grid.Height(), '.') + "\n");
    }
  }
}

TEST(HillshadeTest, ReportsARowAtATime) {
  HeightGrid grid(2, 3);
  std::fill(grid.Data(), grid.Data() + 6, 0.0f);
  Raster<uint8_t> shade(2, 3);
  RecordingProgress progress;
  ComputeHillshade(grid, {}, shade, progress);
  EXPECT_EQ(progress.text, "Shading...\n");
}

}  // namespace
}  // namespace zelvo
