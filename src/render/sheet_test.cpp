#include "render/sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/font.h"

namespace zelvo {
namespace {

// The pixels of a sheet's picture.
const Raster<Colour>& PixelsOf(const Picture& picture) {
  return dynamic_cast<const RasterPicture<Colour>&>(picture).Pixels();
}

bool operator==(Colour a, Colour b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Heights across the ramp, different for every map and not symmetric, so that a map placed
// mirrored, shifted or in another map's cell shows at once.
void FillMap(HeightGrid& grid, int map) {
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    for (uint32_t x = 0; x < grid.Width(); ++x) {
      grid.At(x, y) = -0.4f + 0.09f * static_cast<float>(x + 2 * y + 3 * map);
    }
  }
}

TEST(SheetTest, LayoutHoldsEveryMapInAboutASquare) {
  static const struct {
    uint32_t mapWidth, mapHeight, count;
    int32_t firstSeed;
    uint32_t columns, rows;
  } cases[] = {
      {65, 65, 100, 1, 10, 10}, {65, 65, 1, 5, 1, 1},       {65, 65, 2, 5, 2, 1},
      {65, 65, 3, 5, 2, 2},     {65, 65, 10, 5, 4, 3},      {257, 129, 50, 1, 5, 10},
      {129, 257, 50, 1, 10, 5}, {3, 3, 7, INT32_MAX, 3, 3},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.mapWidth) + "x" + std::to_string(c.mapHeight) + " x" +
                             std::to_string(c.count);
    const SheetLayout l = LayOutSheet(c.mapWidth, c.mapHeight, c.count, c.firstSeed);
    EXPECT_EQ(l.columns, c.columns) << name;
    EXPECT_EQ(l.rows, c.rows) << name;
    // Cells do not overlap, maps and labels stay in their cells, the last cell ends a margin
    // before the sheet's edge.
    EXPECT_GE(l.cellWidth, l.mapWidth) << name;
    const SheetPoint last = MapCorner(l, c.count - 1);
    const SheetPoint lastOfRow = MapCorner(l, std::min(c.count, l.columns) - 1);
    EXPECT_EQ(lastOfRow.x + l.cellWidth + l.margin, l.width) << name;
    EXPECT_EQ(last.y + l.cellHeight + l.margin, l.height) << name;
    for (uint32_t i = 0; i < c.count; ++i) {
      const SheetPoint label = LabelCorner(l, i);
      const std::string text = SeedLabel(SeedAt(c.firstSeed, i));
      EXPECT_LE(label.x + TextWidth(text, l.scale), MapCorner(l, i).x + l.cellWidth) << name;
      EXPECT_EQ(label.y + kGlyphHeight * l.scale, MapCorner(l, i).y + l.cellHeight) << name;
    }
  }
}

// Every pixel of the sheet is accounted for: each map's colour map where the map goes, each
// seed's dots where its label goes, the background everywhere else.
TEST(SheetTest, EveryMapAndLabelInPlaceOnTheBackground) {
  HeightGrid grid(7, 5);
  const int32_t first = -2;  // labels "-2", "-1", "0", "1", "2"
  const uint32_t count = 5;
  const SheetLayout layout = LayOutSheet(grid.Width(), grid.Height(), count, first);
  std::string error;
  std::unique_ptr<Sheet> sheet = Sheet::Make(layout, &error);
  ASSERT_NE(sheet, nullptr) << error;
  Raster<Colour> colours(grid.Width(), grid.Height());
  for (uint32_t i = 0; i < count; ++i) {
    FillMap(grid, static_cast<int>(i));
    PaintColours(grid, {}, colours, SilentProgress());
    sheet->AddMap(i, SeedAt(first, i), colours);
  }
  const std::unique_ptr<Picture> picture = sheet->TakePicture();
  const Raster<Colour>& pixels = PixelsOf(*picture);
  ASSERT_EQ(pixels.Width(), layout.width);
  ASSERT_EQ(pixels.Height(), layout.height);

  std::vector<Colour> expected(pixels.Count(), kSheetBackground);
  const auto set = [&](uint64_t x, uint64_t y, Colour colour) {
    ASSERT_LT(x, layout.width);
    ASSERT_LT(y, layout.height);
    EXPECT_TRUE(expected[x + y * layout.width] == kSheetBackground)
        << "drawn twice: " << x << "," << y;
    expected[x + y * layout.width] = colour;
  };
  for (uint32_t i = 0; i < count; ++i) {
    FillMap(grid, static_cast<int>(i));
    const SheetPoint map = MapCorner(layout, i);
    for (uint32_t y = 0; y < grid.Height(); ++y) {
      for (uint32_t x = 0; x < grid.Width(); ++x)
        set(map.x + x, map.y + y, RampColour(grid.At(x, y)));
    }
    const SheetPoint label = LabelCorner(layout, i);
    ForEachTextPixel(SeedLabel(SeedAt(first, i)), layout.scale,
                     [&](uint32_t x, uint32_t y) { set(label.x + x, label.y + y, kSheetInk); });
  }
  size_t wrong = 0;
  for (uint32_t y = 0; y < pixels.Height(); ++y) {
    for (uint32_t x = 0; x < pixels.Width(); ++x) {
      if (!(pixels.At(x, y) == expected[x + size_t{y} * pixels.Width()]) && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// The labels read as their seeds: the minus sign is a bar in the middle row, and no two glyphs
// are alike.
TEST(SheetTest, FontWritesEverySeed) {
  const std::string characters = "0123456789-";
  for (size_t a = 0; a < characters.size(); ++a) {
    for (size_t b = a + 1; b < characters.size(); ++b) {
      bool differ = false;
      for (uint32_t y = 0; y < kGlyphHeight; ++y) {
        for (uint32_t x = 0; x < kGlyphWidth; ++x) {
          differ = differ || GlyphDot(characters[a], x, y) != GlyphDot(characters[b], x, y);
        }
      }
      EXPECT_TRUE(differ) << characters[a] << " " << characters[b];
    }
  }
  for (uint32_t y = 0; y < kGlyphHeight; ++y) {
    for (uint32_t x = 0; x < kGlyphWidth; ++x) EXPECT_EQ(GlyphDot('-', x, y), y == 3);
  }
  EXPECT_EQ(SeedLabel(INT32_MIN), "-2147483648");
  EXPECT_EQ(TextWidth("-2147483648", 2), (11 * 6 - 1) * 2u);
  // The widest label of a range that wraps around is INT32_MIN's, wherever the range ends.
  const SheetLayout wrapped = LayOutSheet(3, 3, 3, INT32_MAX);
  EXPECT_EQ(wrapped.cellWidth, TextWidth("-2147483648", 1));
}

TEST(SheetTest, TooLargeIsRefusedBeforeAnyPixel) {
  std::string error;
  // 2000 columns of 513-pixel maps: wider than a PNG file can be.
  const SheetLayout wide = LayOutSheet(513, 513, 4'000'000, 1);
  EXPECT_GT(wide.width, 1'000'000u);
  EXPECT_EQ(Sheet::Make(wide, &error), nullptr);
  EXPECT_NE(error.find("1000000 pixels on a side"), std::string::npos) << error;
  // Within the PNG limit, beyond the program's largest raster.
  const SheetLayout large = LayOutSheet(1025, 1025, 1600, 1);
  EXPECT_LE(large.width, 1'000'000u);
  EXPECT_EQ(Sheet::Make(large, &error), nullptr);
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
}  // namespace zelvo
