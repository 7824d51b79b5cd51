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

// A row wider than the pieces the pass works in, land and sea mixed: every channel of every point
// is as ShadeChannel gives it on land, and unchanged at sea.
TEST(ShadeColoursTest, EveryPointOfAWideRow) {
  const uint32_t width = 2500;
  HeightGrid grid(width, 2);
  Raster<uint8_t> shade(width, 2);
  Raster<Colour> pixels(width, 2);
  for (uint32_t i = 0; i < grid.Count(); ++i) {
    grid.Data()[i] = std::sin(i * 0.05f);
    shade.Data()[i] = static_cast<uint8_t>(i * 37 % 256);
    pixels.Data()[i] = Colour{static_cast<uint8_t>(i % 256), static_cast<uint8_t>(i * 7 % 256),
                              static_cast<uint8_t>(i * 13 % 256)};
  }
  ShadeRows(grid, shade, pixels, 1, 2);
  for (uint32_t i = 0; i < grid.Count(); ++i) {
    const bool shaded = i >= width && grid.Data()[i] >= 0.0f;
    const uint8_t s = shade.Data()[i];
    const Colour c = pixels.Data()[i];
    const auto expected = [&](uint8_t channel) {
      return shaded ? ShadeChannel(channel, s) : channel;
    };
    ASSERT_EQ(c.blue, expected(static_cast<uint8_t>(i % 256))) << "point " << i;
    ASSERT_EQ(c.green, expected(static_cast<uint8_t>(i * 7 % 256))) << "point " << i;
    ASSERT_EQ(c.red, expected(static_cast<uint8_t>(i * 13 % 256))) << "point " << i;
  }
}

}  // namespace
}  // namespace zelvo
