/*
 * Tests of colouring heights: a table of heights against the pixel the built-in ramp must give,
 * the per-channel truncation of LerpColour, a PNG round trip that must keep every pixel in place,
 * and a check that painting on one thread or three gives the same pixels. Comparisons go through
 * AsRgb, so a channel mix-up shows as a wrong triple.
 */
#include "render/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "render/ramp.h"
#include "testing/png_reader.h"
#include "testing/temp_folder.h"

namespace zelvo {
namespace {

using testing::Rgb;

// Reorders a Colour into the test Rgb (red, green, blue), so results compare directly with table
// entries and with decoded PNG pixels.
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
    // Channels are printed through int, since uint8_t would stream as characters.
    EXPECT_EQ(got, c.pixel) << c.height << " gave " << int{got.red} << "," << int{got.green} << ","
                            << int{got.blue};
  }
}

TEST(LerpColourTest, TruncatesEachChannel) {
  const Colour start{0, 10, 100}, end{255, 11, 200};
  EXPECT_EQ(AsRgb(LerpColour(start, end, 0.0f)), AsRgb(start));
  EXPECT_EQ(AsRgb(LerpColour(start, end, 1.0f)), AsRgb(end));
  // The halfway pixel works out only if Colour's braces list blue, green, red. Red goes from 100
  // to 200 and gives 150. Green goes from 10 to 11 and gives 10.5, truncated to 10. Blue goes from
  // 0 to 255 and gives 127.5, truncated to 127.
  EXPECT_EQ(AsRgb(LerpColour(start, end, 0.5f)), (Rgb{150, 10, 127}));
}

class ColourMapFileTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
};

TEST_F(ColourMapFileTest, RoundTripKeepsEveryPixelInPlace) {
  // A 3 x 2 grid whose pixels all differ, so that a swapped channel, a flipped row order or a
  // mirrored column shows at once.
  HeightGrid grid(3, 2);
  const float heights[6] = {-1.0f, 0.0f, 0.05f, 0.5f, 0.8f, 1.0f};
  for (int i = 0; i < 6; ++i) grid.Data()[i] = heights[i];
  // The file is written through a wide path and read back through a narrow one, with a space in
  // its name.
  const std::wstring name = (folder_ / "map Render.png").wstring();
  std::string error;
  const std::unique_ptr<RasterPicture<Colour>> picture = NewColourPicture(grid, &error);
  ASSERT_NE(picture, nullptr) << error;
  // The pixels must be painted before Save, since the picture starts with nothing in it; the empty
  // style selects the built-in ramp.
  PaintColours(grid, {}, picture->Pixels(), SilentProgress());
  ASSERT_TRUE(picture->Save(name, kDefaultCompressionLevel, &error)) << error;
  const testing::DecodedPng png = testing::ReadPng((folder_ / "map Render.png").string());
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  // Three 8-bit channels and no alpha.
  EXPECT_EQ(png.bitsPerPixel, 24u);
  for (unsigned y = 0; y < 2; ++y) {
    for (unsigned x = 0; x < 3; ++x) {
      // Heights are laid out row by row, top row first, so point (x, y) is entry x + 3y.
      EXPECT_EQ(png.At(x, y), AsRgb(RampColour(heights[x + 3 * y]))) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// Bands of rows coloured and shaded on several threads give the one-thread pixels, with the
// built-in ramp or a ramp of entries, with or without shading, and with something painted over
// the colours before they are shaded.
TEST(PaintColoursTest, SamePixelsOnAnyNumberOfThreads) {
  // 257 rows do not divide by 3, so the bands cannot all be the same size.
  HeightGrid grid(29, 257);
  for (uint32_t i = 0; i < grid.Count(); ++i) {
    // The values stay within about -1.1 to 1.1, so the sea, the land and heights above 1 all
    // occur.
    grid.Data()[i] = static_cast<float>(std::sin(i * 0.31) * 0.7 + std::cos(i * 0.013) * 0.4);
  }
  Raster<uint8_t> shade(grid.Width(), grid.Height());
  // The cast wraps i x 7 modulo 256, giving a shade that changes from point to point.
  for (uint32_t i = 0; i < shade.Count(); ++i) shade.Data()[i] = static_cast<uint8_t>(i * 7);
  RampFile file;
  std::string error;
  ASSERT_TRUE(ParseRamp("-1 0 0 90\n0 10 200 10\n50% 120 90 30\n1 250 250 250\n", &file, &error))
      << error;
  const MapRamp ramp(file, grid);
  const ColourOverlay overlay = [](Raster<Colour>& pixels) {
    // Every third row gets one pixel reset to Colour{}, its column moving with y and wrapping at
    // the width.
    for (uint32_t y = 0; y < pixels.Height(); y += 3) pixels.At(y % pixels.Width(), y) = Colour{};
  };
  const MapRamp* const ramps[] = {nullptr, &ramp};
  const Raster<uint8_t>* const shades[] = {nullptr, &shade};
  for (const MapRamp* r : ramps) {
    for (const Raster<uint8_t>* s : shades) {
      for (const bool painted : {false, true}) {
        const ColourMapStyle style{r, painted ? overlay : nullptr, s};
        Raster<Colour> one(grid.Width(), grid.Height()), many(grid.Width(), grid.Height());
        PaintColours(grid, style, one, SilentProgress(), 1);
        PaintColours(grid, style, many, SilentProgress(), 3);
        size_t differ = 0;
        for (uint32_t i = 0; i < one.Count(); ++i) {
          const Colour a = one.Data()[i], b = many.Data()[i];
          // Each channel is compared, so a pixel counts once however many of its channels differ.
          differ += a.blue != b.blue || a.green != b.green || a.red != b.red;
        }
        EXPECT_EQ(differ, 0u) << "ramp " << (r != nullptr) << " shade " << (s != nullptr)
                              << " overlay " << painted;
      }
    }
  }
}

}  // namespace
}  // namespace zelvo
