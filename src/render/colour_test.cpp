#include "render/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "testing/png_reader.h"

namespace zelvo {
namespace {

using testing::Rgb;

Rgb AsRgb(Colour c) { return Rgb{c.red, c.green, c.blue}; }

TEST(RampColourTest, Table) {
  static const struct {
    float height;
    Rgb pixel;
  } cases[] = {
      {-1.0f, {0, 0, 128}},
      {-0.3f, {0, 0, 128}},
      {-0.2f, {0, 0, 128}},
      {-0.1f, {16, 90, 144}},
      {-0.000000001f, {32, 180, 160}},
      {-0.00000001f, {31, 179, 159}},
      {0.0f, {180, 180, 0}},
      {-0.0f, {180, 180, 0}},
      {0.025f, {210, 200, 0}},
      {0.05f, {32, 128, 0}},
      {0.275f, {32, 174, 0}},
      {0.5f, {64, 64, 64}},
      {0.65f, {131, 131, 131}},
      {0.8f, {240, 240, 240}},
      {0.9f, {247, 247, 247}},
      {1.0f, {255, 255, 255}},
      {2.0f, {255, 255, 255}},
      {std::numeric_limits<float>::infinity(), {255, 255, 255}},
      {-std::numeric_limits<float>::infinity(), {0, 0, 128}},
      {std::nanf(""), {255, 255, 255}},  // every test of the ramp fails
  };
  for (const auto& c : cases) {
    const Rgb got = AsRgb(RampColour(c.height));
    EXPECT_EQ(got, c.pixel) << c.height << " gave " << int{got.red} << "," << int{got.green} << ","
                            << int{got.blue};
  }
}

TEST(ColourTest, BlueFirstInMemoryAndMagentaByDefault) {
  const Colour navy = RampColour(-1.0f);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&navy);
  EXPECT_EQ(bytes[0], 128);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(AsRgb(Colour{}), (Rgb{255, 0, 255}));
}

TEST(LerpColourTest, TruncatesEachChannel) {
  const Colour start{0, 10, 100}, end{255, 11, 200};
  EXPECT_EQ(AsRgb(LerpColour(start, end, 0.0f)), AsRgb(start));
  EXPECT_EQ(AsRgb(LerpColour(start, end, 1.0f)), AsRgb(end));
  EXPECT_EQ(AsRgb(LerpColour(start, end, 0.5f)), (Rgb{150, 10, 127}));
}

}  // namespace
}  // namespace zelvo
