#include "app/outputs.h"

#include "core/utf8.h"
#include "render/colour.h"
#include "render/float_heights.h"
#include "render/heightmap.h"
#include "render/raw_heightmap.h"
#include "render/water.h"

namespace zelvo {

namespace {

std::unique_ptr<Picture> ColourMap(const MapData& map, Progress& progress, std::string* error) {
  if (map.drainage == nullptr) return MakeColourMap(map.grid, progress, error);
  return MakeColourMap(map.grid, progress, error, [&map](Raster<Colour>& pixels) {
    PaintWater(map.grid, *map.drainage, pixels);
  });
}

std::unique_ptr<Picture> Heightmap(const MapData& map, Progress& progress, std::string* error) {
  return MakeHeightmap(map.grid, map.options.sixteenBitHeightmap ? 16 : 8, progress, error);
}

std::unique_ptr<Picture> RawHeightmap(const MapData& map, Progress& progress, std::string* error) {
  return MakeRawHeightmap(map.grid, progress, error);
}

std::unique_ptr<Picture> WaterMask(const MapData& map, Progress& progress, std::string* error) {
  return MakeWaterMask(map.grid, *map.drainage, progress, error);
}

std::unique_ptr<Picture> FloatHeights(const MapData& map, Progress& progress, std::string* error) {
  return MakeFloatHeights(map.grid, progress, error);
}

constexpr OutputKind kOutputKinds[] = {
    {L"/colour", L" Render.png", "the colour map", true, true,
     [](const RunOptions& o) { return o.colourMapEnabled; }, ColourMap},
    {L"/heightmap", L" Heightmap.png", "the heightmap", true, true,
     [](const RunOptions& o) { return o.heightmapEnabled; }, Heightmap},
    {L"/raw", L" Heightmap.raw", "the RAW heightmap", false, false,
     [](const RunOptions& o) { return o.rawEnabled; }, RawHeightmap},
    {L"/float", L" Heights.tif", "the float heights", false, false,
     [](const RunOptions& o) { return o.floatEnabled; }, FloatHeights},
    {L"/rivers", L" Rivers.png", "the water: 255 river, 128 lake, 0 else", false, true,
     [](const RunOptions& o) { return o.riversEnabled; }, WaterMask},
};

}  // namespace

std::span<const OutputKind> OutputKinds() { return kOutputKinds; }

std::wstring OutputFileName(const OutputKind& kind, const std::wstring& description) {
  return description + std::wstring(kind.suffix);
}

std::vector<const OutputKind*> WantedOutputs(const RunOptions& options, bool withPngs) {
  std::vector<const OutputKind*> kinds;
  for (const OutputKind& kind : kOutputKinds) {
    if ((withPngs || !kind.png) && kind.wanted(options)) kinds.push_back(&kind);
  }
  return kinds;
}

std::vector<std::string> OutputHelpLines() {
  // " "<description> Render.png"     the colour map": the names padded to one column.
  constexpr size_t kColumn = 32;
  std::vector<std::string> lines;
  for (const OutputKind& kind : kOutputKinds) {
    std::string line = " \"<description>" + EncodeUtf8(std::wstring(kind.suffix)) + "\"";
    line.append(line.size() + 2 <= kColumn ? kColumn - line.size() : 2, ' ');
    line += kind.help;
    if (!kind.byDefault) line += ", with " + EncodeUtf8(std::wstring(kind.option));
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace zelvo
