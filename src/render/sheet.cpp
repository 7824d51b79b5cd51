#include "render/sheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/font.h"
#include "render/image_file.h"

namespace zelvo {

namespace {

// a x b exactly, as its high and low 64 bits, which compare as pairs do: made from 32-bit
// pieces, for the machines whose compilers have no 128-bit integers.
std::pair<uint64_t, uint64_t> WideProduct(uint64_t a, uint64_t b) {
  const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const uint64_t low = aLow * bLow, cross1 = aLow * bHigh, cross2 = aHigh * bLow;
  const uint64_t middle = (low >> 32) + (cross1 & 0xFFFFFFFFu) + (cross2 & 0xFFFFFFFFu);
  return {aHigh * bHigh + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32),
          (middle << 32) | (low & 0xFFFFFFFFu)};
}

// The widest label of `count` seeds from `first`. Consecutive seeds are longest at the ends of
// the range, or at INT32_MIN when the range wraps around to it.
uint32_t WidestLabel(int32_t first, uint32_t count, uint32_t scale) {
  const int32_t last = SeedAt(first, count - 1);
  uint32_t widest = std::max(TextWidth(SeedLabel(first), scale), TextWidth(SeedLabel(last), scale));
  if (last < first) widest = std::max(widest, TextWidth(SeedLabel(INT32_MIN), scale));
  return widest;
}

}  // namespace

std::string SeedLabel(int32_t seed) { return std::to_string(seed); }

int32_t SeedAt(int32_t first, uint32_t index) {
  return static_cast<int32_t>(static_cast<uint32_t>(first) + index);
}

SheetLayout LayOutSheet(uint32_t mapWidth, uint32_t mapHeight, uint32_t count, int32_t firstSeed) {
  SheetLayout l{};
  l.mapWidth = mapWidth;
  l.mapHeight = mapHeight;
  l.count = count;
  // The number of columns that makes the maps' grid, columns x map width by rows x map height,
  // closest to a square; of two as close, the wider. Tried around the floating-point estimate
  // sqrt(count x height / width) and compared exactly in integers, so that every machine lays
  // the sheet out alike.
  const auto sides = [&](uint64_t c) {
    const uint64_t across = c * mapWidth;
    const uint64_t down = (count + c - 1) / c * mapHeight;
    return std::pair<uint64_t, uint64_t>{std::max(across, down), std::min(across, down)};
  };
  const uint64_t estimate = static_cast<uint64_t>(
      std::sqrt(static_cast<double>(count) * mapHeight / static_cast<double>(mapWidth)));
  uint64_t columns = 0;
  for (uint64_t c = estimate > 2 ? estimate - 2 : 1; c <= std::min<uint64_t>(count, estimate + 2);
       ++c) {
    // c is squarer than columns when its long side over its short side is not larger.
    if (columns == 0 || WideProduct(sides(c).first, sides(columns).second) <=
                            WideProduct(sides(columns).first, sides(c).second)) {
      columns = c;
    }
  }
  l.columns = static_cast<uint32_t>(columns);
  l.rows = static_cast<uint32_t>((uint64_t{count} + columns - 1) / columns);
  l.scale = 1 + std::min(mapWidth, mapHeight) / 256;
  l.margin = 4 * l.scale;
  l.labelGap = 2 * l.scale;
  l.cellWidth = std::max(mapWidth, WidestLabel(firstSeed, count, l.scale));
  l.cellHeight = mapHeight + l.labelGap + kGlyphHeight * l.scale;
  l.width = l.margin + uint64_t{l.columns} * (uint64_t{l.cellWidth} + l.margin);
  l.height = l.margin + uint64_t{l.rows} * (uint64_t{l.cellHeight} + l.margin);
  return l;
}

SheetPoint MapCorner(const SheetLayout& l, uint32_t index) {
  const uint64_t column = index % l.columns;
  const uint64_t row = index / l.columns;
  return {l.margin + column * (uint64_t{l.cellWidth} + l.margin),
          l.margin + row * (uint64_t{l.cellHeight} + l.margin)};
}

SheetPoint LabelCorner(const SheetLayout& l, uint32_t index) {
  const SheetPoint map = MapCorner(l, index);
  return {map.x, map.y + l.mapHeight + l.labelGap};
}

Sheet::Sheet(const SheetLayout& layout, std::unique_ptr<RasterPicture<Colour>> picture)
    : layout_(layout), picture_(std::move(picture)) {}

std::unique_ptr<Sheet> Sheet::Make(const SheetLayout& layout, std::string* error) {
  const std::string size = std::to_string(layout.width) + " x " + std::to_string(layout.height);
  if (const std::string refusal = PngSizeRefusal(layout.width, layout.height); !refusal.empty()) {
    *error = "a contact sheet of " + size + " pixels cannot be saved: " + refusal;
    return nullptr;
  }
  const uint32_t width = static_cast<uint32_t>(layout.width);
  const uint32_t height = static_cast<uint32_t>(layout.height);
  const uint64_t bytes = Raster<Colour>::ByteSize(width, height);
  if (bytes > kMaxRasterBytes) {
    *error = "a contact sheet of " + size + " pixels is too large: at most " +
             std::to_string(kMaxRasterBytes) + " bytes are supported";
    return nullptr;
  }
  std::unique_ptr<RasterPicture<Colour>> picture =
      NewRasterPicture<Colour>(width, height, FileFormat::kPng,
                               "not enough memory for a contact sheet of " + size + " pixels (" +
                                   std::to_string(bytes) + " bytes)",
                               error);
  if (picture == nullptr) return nullptr;
  Raster<Colour>& pixels = picture->Pixels();
  std::fill_n(pixels.Data(), pixels.Count(), kSheetBackground);
  return std::unique_ptr<Sheet>(new Sheet(layout, std::move(picture)));
}

void Sheet::AddMap(uint32_t index, int32_t seed, const Raster<Colour>& colours) {
  Raster<Colour>& pixels = picture_->Pixels();
  const SheetPoint corner = MapCorner(layout_, index);
  for (uint32_t y = 0; y < colours.Height(); ++y) {
    const Colour* row = colours.Data() + size_t{y} * colours.Width();
    std::copy(row, row + colours.Width(),
              &pixels.At(static_cast<uint32_t>(corner.x), static_cast<uint32_t>(corner.y + y)));
  }
  const SheetPoint label = LabelCorner(layout_, index);
  ForEachTextPixel(SeedLabel(seed), layout_.scale, [&](uint32_t x, uint32_t y) {
    pixels.At(static_cast<uint32_t>(label.x + x), static_cast<uint32_t>(label.y + y)) = kSheetInk;
  });
}

std::unique_ptr<Picture> Sheet::TakePicture() { return std::move(picture_); }

}  // namespace zelvo
