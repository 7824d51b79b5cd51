#include "render/shading.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/hillshade.h"

namespace zelvo {
namespace {

TEST(ShadeChannelTest, Table) {
  static const struct {
    int channel, shade, expected;
  } cases[] = {
      {200, kFlatShade, 200},  // flat ground keeps its colour exactly
      {0, kFlatShade, 0},
      {255, kFlatShade, 255},
      {100, 255, 141},  // lit: 100 x 255 / 181 = 140.9
      {200, 255, 255},  // 281.8, clamped
      {100, 91, 50},    // half the flat level: 50.27
      {100, 1, 1},      // facing away: 0.55, rounded up
      {90, 1, 0},       // 0.497, rounded down
      {255, 1, 1},
      {0, 255, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShadeChannel(c.channel, c.shade), c.expected)
        << c.channel << " shaded by " << c.shade;
  }
}

// Land (a height of 0 or more) is shaded, each channel alone; the sea and NaN keep their colour.
TEST(ShadeColoursTest, LandShadedSeaUnchanged) {
  HeightGrid grid(3, 2);
  const float heights[] = {0.0f, 0.4f, 0.9f, -0.01f, -1.0f, std::nanf("")};
  const uint8_t levels[] = {kFlatShade, 255, 40, 255, 1, 1};
  Raster<uint8_t> shade(3, 2);
  Raster<Colour> pixels(3, 2);
  for (size_t i = 0; i < 6; ++i) {
    grid.Data()[i] = heights[i];
    shade.Data()[i] = levels[i];
    pixels.Data()[i] = Colour{.blue = 30, .green = 150, .red = 240};
  }
  ShadeColours(grid, shade, pixels);
  static const struct {
    int blue, green, red;
  } expected[] = {
      {30, 150, 240},                  // flat land
      {42, 211, 255},                  // lit: x 1.41, red clamped
      {7, 33, 53},                     // turned away: x 0.22
      {30, 150, 240},                  // the sea, however lit
      {30, 150, 240}, {30, 150, 240},  // NaN
  };
  for (size_t i = 0; i < 6; ++i) {
    const Colour c = pixels.Data()[i];
    EXPECT_EQ(c.blue, expected[i].blue) << "point " << i;
    EXPECT_EQ(c.green, expected[i].green) << "point " << i;
    EXPECT_EQ(c.red, expected[i].red) << "point " << i;
  }
}

}  // namespace
}  // namespace zelvo
