// The contact sheet: the colour maps of a run's maps side by side in a grid of about square
// shape, each exactly as its own colour map file would be, with its seed written under it in the
// built-in font, on a neutral grey; saved as one 24-bit PNG file.
#ifndef ZELVO_RENDER_SHEET_H_
#define ZELVO_RENDER_SHEET_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/progress.h"
#include "core/raster.h"
#include "render/colour.h"
#include "render/picture.h"

namespace zelvo {

inline constexpr Colour kSheetBackground{192, 192, 192};
inline constexpr Colour kSheetInk{32, 32, 32};

// Where everything goes on a sheet. Maps fill the grid row after row, the first seed at the top
// left. Each cell holds a map and, under it, its label; the margin is around the sheet and
// between cells. Sizes in pixels.
struct SheetLayout {
  uint32_t mapWidth;
  uint32_t mapHeight;
  uint32_t count;       // maps on the sheet
  uint32_t columns;     // what makes the maps' grid nearest a square; the wider of two as near
  uint32_t rows;        // count / columns, rounded up
  uint32_t scale;       // of the font: 1 + the map's shorter side / 256
  uint32_t margin;      // 4 x scale
  uint32_t labelGap;    // between a map and its label: 2 x scale
  uint32_t cellWidth;   // the map's width, or the widest label's if that is wider
  uint32_t cellHeight;  // the map, the gap and the label's height
  uint64_t width;       // of the whole sheet
  uint64_t height;
};

// REQUIRES: mapWidth, mapHeight and count >= 1.
SheetLayout LayOutSheet(uint32_t mapWidth, uint32_t mapHeight, uint32_t count, int32_t firstSeed);

struct SheetPoint {
  uint64_t x;
  uint64_t y;
};

// The top left corner of map `index` (0 for the first seed) and of its label.
// REQUIRES: index < layout.count.
SheetPoint MapCorner(const SheetLayout& layout, uint32_t index);
SheetPoint LabelCorner(const SheetLayout& layout, uint32_t index);

// A label's text: the seed in decimal, with a minus sign when negative.
std::string SeedLabel(int32_t seed);

// The seed `index` places after `first`, wrapping from INT32_MAX to INT32_MIN as a run does.
int32_t SeedAt(int32_t first, uint32_t index);

// A sheet being filled, one map at a time.
class Sheet {
 public:
  // An empty sheet of the layout's size, all background. Returns null, with the reason in
  // *error, when the sheet cannot be a PNG file or its pixels cannot be had: a run checks this
  // before it makes any map.
  static std::unique_ptr<Sheet> Make(const SheetLayout& layout, std::string* error);

  // Copies a map's colours into place `index` and writes `seed` under it.
  // REQUIRES: colours have the layout's map size, index < count, and TakePicture was not called.
  void AddMap(uint32_t index, int32_t seed, const Raster<Colour>& colours);

  // The sheet as a picture that saves as a 24-bit PNG file; the sheet is empty afterwards.
  std::unique_ptr<Picture> TakePicture();

 private:
  Sheet(const SheetLayout& layout, std::unique_ptr<RasterPicture<Colour>> picture);

  SheetLayout layout_;
  std::unique_ptr<RasterPicture<Colour>> picture_;
};

}  // namespace zelvo

#endif  // ZELVO_RENDER_SHEET_H_
