#include "app/outputs.h"

#include "core/utf8.h"
#include "render/colour.h"
#include "render/float_heights.h"
#include "render/heightmap.h"
#include "render/hillshade.h"
#include "render/ramp.h"
#include "render/raw_heightmap.h"

namespace zelvo {

namespace {

// The picture's memory is had first, so that a map short of memory reports no step.
std::unique_ptr<Picture> ColourMap(const MapData& map, Progress& progress, std::string* error) {
  std::unique_ptr<RasterPicture<Colour>> picture = NewColourPicture(map.grid, error);
  if (picture == nullptr) return nullptr;
  ColourMapStyle style;
  if (map.options.shade) {
    style.hillshade = map.hillshade.Get(progress, error);
    if (style.hillshade == nullptr) return nullptr;
  }
  if (!map.options.customRamp) {
    PaintColourMap(map.grid, style, *picture, progress);
    return picture;
  }
  const MapRamp ramp(map.options.ramp, map.grid);
  style.ramp = &ramp;
  PaintColourMap(map.grid, style, *picture, progress);
  return picture;
}

std::unique_ptr<Picture> Heightmap(const MapData& map, Progress& progress, std::string* error) {
  return MakeHeightmap(map.grid, map.options.sixteenBitHeightmap ? 16 : 8, progress, error);
}

std::unique_ptr<Picture> Hillshade(const MapData& map, Progress& progress, std::string* error) {
  std::unique_ptr<RasterPicture<uint8_t>> picture =
      NewHillshadePicture(map.grid.Width(), map.grid.Height(), error);
  if (picture == nullptr) return nullptr;
  const Raster<uint8_t>* shade = map.hillshade.Get(progress, error);
  if (shade == nullptr) return nullptr;
  FillHillshadePicture(*shade, *picture, progress);
  return picture;
}

std::unique_ptr<Picture> RawHeightmap(const MapData& map, Progress& progress, std::string* error) {
  return MakeRawHeightmap(map.grid, progress, error);
}

std::unique_ptr<Picture> FloatHeights(const MapData& map, Progress& progress, std::string* error) {
  return MakeFloatHeights(map.grid, progress, error);
}

constexpr OutputKind kOutputKinds[] = {
    {L"/colour", L" Render.png", "the colour map", true, true,
     [](const RunOptions& o) { return o.colourMapEnabled; }, ColourMap},
    {L"/heightmap", L" Heightmap.png", "the heightmap", true, true,
     [](const RunOptions& o) { return o.heightmapEnabled; }, Heightmap},
    {L"/hillshade", L" Hillshade.png", "the hillshade", false, true,
     [](const RunOptions& o) { return o.hillshadeEnabled; }, Hillshade},
    {L"/raw", L" Heightmap.raw", "the RAW heightmap", false, false,
     [](const RunOptions& o) { return o.rawEnabled; }, RawHeightmap},
    {L"/float", L" Heights.tif", "the float heights", false, false,
     [](const RunOptions& o) { return o.floatEnabled; }, FloatHeights},
};

}  // namespace

const Raster<uint8_t>* LazyHillshade::Get(Progress& progress, std::string* error) {
  if (shade_ != nullptr) return shade_.get();
  std::unique_ptr<Raster<uint8_t>> shade(new (std::nothrow)
                                             Raster<uint8_t>(grid_.Width(), grid_.Height()));
  if (shade == nullptr || shade->Data() == nullptr) {
    *error = "not enough memory for the hillshade";
    return nullptr;
  }
  HillshadeLight light;
  light.zFactor = ZFactorOf(options_);
  light.azimuth = options_.azimuth;
  light.multidirectional = options_.multidirectional;
  light.wrapColumns = options_.horizontalWrap;
  light.wrapRows = options_.verticalWrap;
  ComputeHillshade(grid_, light, *shade, progress);
  shade_ = std::move(shade);
  return shade_.get();
}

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
