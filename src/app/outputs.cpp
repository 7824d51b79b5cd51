#include "app/outputs.h"

#include <algorithm>
#include <new>

#include "app/save_queue.h"
#include "core/decimal.h"
#include "core/utf8.h"
#include "render/biomes.h"
#include "render/colour.h"
#include "render/float_heights.h"
#include "render/heightmap.h"
#include "render/hillshade.h"
#include "render/image_file.h"
#include "render/mesh.h"
#include "render/ramp.h"
#include "render/raw_heightmap.h"
#include "render/sheet.h"
#include "render/water.h"

namespace zelvo {

namespace {

// The map's colours, shared with its other files when the run keeps them for the map.
std::shared_ptr<const ColourPng> MapColours(const MapData& map, Progress& progress,
                                            std::string* error) {
  LazyColourMap own(map);
  return (map.colours != nullptr ? *map.colours : own).Get(progress, error);
}

std::unique_ptr<Picture> ColourMap(const MapData& map, Progress& progress, std::string* error) {
  if (!map.options.meshEnabled) {
    // Without a mesh to share it with, the PNG is encoded straight into its file: a run pays
    // nothing for the sharing it does not use. The picture's memory is had first, so that a map
    // short of memory reports no step.
    std::unique_ptr<RasterPicture<Colour>> picture = NewColourPicture(map.grid, error);
    if (picture == nullptr || !PaintMapColours(map, picture->Pixels(), progress, error)) {
      return nullptr;
    }
    progress.Note(kColourMapNote);
    return picture;
  }
  std::shared_ptr<const ColourPng> colours = MapColours(map, progress, error);
  if (colours == nullptr) return nullptr;
  progress.Note(kColourMapNote);
  return ColourPngPicture(std::move(colours));
}

std::unique_ptr<Picture> Heightmap(const MapData& map, Progress& progress, std::string* error) {
  return MakeHeightmap(map.grid, map.options.sixteenBitHeightmap ? 16 : 8, map.levels, progress,
                       error);
}

std::unique_ptr<Picture> Hillshade(const MapData& map, Progress& progress, std::string* error) {
  std::unique_ptr<RasterPicture<uint8_t>> picture =
      NewHillshadePicture(map.grid.Width(), map.grid.Height(), error);
  if (picture == nullptr) return nullptr;
  LazyHillshade own(map.grid, map.options);
  const Raster<uint8_t>* shade =
      (map.hillshade != nullptr ? *map.hillshade : own).Get(progress, error);
  if (shade == nullptr) return nullptr;
  FillHillshadePicture(*shade, *picture, progress);
  return picture;
}

std::unique_ptr<Picture> RawHeightmap(const MapData& map, Progress& progress, std::string* error) {
  return MakeRawHeightmap(map.grid, map.levels, progress, error);
}

std::unique_ptr<Picture> WaterMask(const MapData& map, Progress& progress, std::string* error) {
  return MakeWaterMask(map.grid, *map.drainage, progress, error);
}

std::unique_ptr<Picture> FloatTiff(const MapData& map, Progress& progress, std::string* error) {
  return MakeFloatHeights(map.grid, FileFormat::kTiff, progress, error);
}

std::unique_ptr<Picture> FloatExr(const MapData& map, Progress& progress, std::string* error) {
  return MakeFloatHeights(map.grid, FileFormat::kExr, progress, error);
}

// The mesh's texture is the colour map, the very PNG file when the map has one.
std::unique_ptr<Picture> Mesh(const MapData& map, Progress& progress, std::string* error) {
  return MakeMesh(
      map.grid,
      {MeshVerticalScale(map.options), {map.options.horizontalWrap, map.options.verticalWrap}},
      [&](std::string* why) { return MapColours(map, progress, why); }, progress, error);
}

// One of the map's climate layers as a picture: the picture shares the layer, which no later map
// changes (the map maker makes the next map's layers anew), so it is saved while the next map is
// made.
template <typename Pixel>
std::unique_ptr<Picture> LayerPicture(const std::shared_ptr<const Raster<Pixel>>& layer,
                                      const PictureText& text, Progress& progress,
                                      std::string* error, std::vector<PaletteColour> palette = {}) {
  std::unique_ptr<Picture> picture(
      new (std::nothrow) SharedRasterPicture<Pixel>(layer, FileFormat::kPng, std::move(palette)));
  if (picture == nullptr) {
    *error = text.noMemory;
    return nullptr;
  }
  progress.Note(text.after);
  return picture;
}

std::unique_ptr<Picture> Moisture(const MapData& map, Progress& progress, std::string* error) {
  return LayerPicture(map.climate.moisture,
                      {"", "Compressing...", "not enough memory for the moisture map"}, progress,
                      error);
}

std::unique_ptr<Picture> Temperature(const MapData& map, Progress& progress, std::string* error) {
  return LayerPicture(map.climate.temperature,
                      {"", "Compressing...", "not enough memory for the temperature map"}, progress,
                      error);
}

std::unique_ptr<Picture> Biomes(const MapData& map, Progress& progress, std::string* error) {
  std::vector<PaletteColour> palette;
  try {
    palette = BiomePalette();
  } catch (const std::bad_alloc&) {
    *error = "not enough memory for the biome map";
    return nullptr;
  }
  return LayerPicture(map.climate.biomes,
                      {"", "Compressing...", "not enough memory for the biome map"}, progress,
                      error, std::move(palette));
}

std::unique_ptr<Picture> Splat(const MapData& map, Progress& progress, std::string* error) {
  return LayerPicture(map.climate.splat(),
                      {"", "Compressing...", "not enough memory for the splat map"}, progress,
                      error);
}

std::string PngRefusal(uint64_t width, uint64_t height) {
  const std::string refusal = PngSizeRefusal(width, height);
  return refusal.empty() ? "" : "PNG: " + refusal;
}

// The contact sheet, filled as the maps are made.
class SheetOutput final : public RunOutput {
 public:
  SheetOutput(std::unique_ptr<Sheet> sheet, std::unique_ptr<Raster<Colour>> colours)
      : sheet_(std::move(sheet)), colours_(std::move(colours)) {}
  // A map comes onto the sheet as its colour map shows it, with its ramp, water and shade. The
  // sheet's memory was had before the first map, but a hillshade that the map's other files did
  // not need may still find none.
  bool AddMap(const MapData& map, uint32_t index, int32_t seed, Progress& progress,
              std::string* error) override {
    if (!PaintMapColours(map, *colours_, progress, error)) return false;
    sheet_->AddMap(index, seed, *colours_);
    return true;
  }
  std::unique_ptr<Picture> Finish(Progress& progress) override {
    progress.Note("Compressing...");
    std::unique_ptr<Picture> picture = sheet_->TakePicture();
    sheet_.reset();
    return picture;
  }

 private:
  std::unique_ptr<Sheet> sheet_;
  std::unique_ptr<Raster<Colour>> colours_;  // one map's colours, on their way to the sheet
};

std::unique_ptr<RunOutput> BeginSheet(const RunOptions& options, uint32_t mapWidth,
                                      uint32_t mapHeight, std::string* error) {
  const SheetLayout layout =
      LayOutSheet(mapWidth, mapHeight, static_cast<uint32_t>(options.imageCount), options.seed);
  std::unique_ptr<Sheet> sheet = Sheet::Make(layout, error);
  if (sheet == nullptr) return nullptr;
  auto colours = std::make_unique<Raster<Colour>>(mapWidth, mapHeight);
  if (colours->Data() == nullptr) {
    *error = "not enough memory for the contact sheet";
    return nullptr;
  }
  return std::make_unique<SheetOutput>(std::move(sheet), std::move(colours));
}

// With /sheet, a map's own PNG files (the rivers mask with them) are written only when /colour or
// /heightmap chose one of them; each leaves the other off, so both on means neither was given.
bool SheetAlone(const RunOptions& o) { return o.sheet && o.colourMapEnabled && o.heightmapEnabled; }

MosaicPixels ColourTiles(const RunOptions&) { return MosaicPixels::kRgb8; }
MosaicPixels GreyTiles(const RunOptions&) { return MosaicPixels::kGrey8; }
MosaicPixels HeightmapTiles(const RunOptions& o) {
  return o.sixteenBitHeightmap ? MosaicPixels::kGrey16 : MosaicPixels::kGrey8;
}
MosaicPixels FloatTiles(const RunOptions&) { return MosaicPixels::kFloat32; }

constexpr OutputKind kOutputKinds[] = {
    {L"/colour", L" Render.png", "the colour map", true, PngRefusal,
     [](const RunOptions& o) { return o.colourMapEnabled && !SheetAlone(o); }, ColourMap, nullptr,
     false, ColourTiles, true},
    // The splat map, the climate's file that takes longest to encode, next: it is encoded beside
    // the colour map rather than after the others.
    {L"/splat", L" Splat.png", "RGBA weights: rock, grass, sand, snow", false, PngRefusal,
     [](const RunOptions& o) { return o.splatEnabled; }, Splat},
    {L"/heightmap", L" Heightmap.png", "the heightmap", true, PngRefusal,
     [](const RunOptions& o) { return o.heightmapEnabled && !SheetAlone(o); }, Heightmap, nullptr,
     false, HeightmapTiles, false, true},
    {L"/hillshade", L" Hillshade.png", "the hillshade", false, PngRefusal,
     [](const RunOptions& o) { return o.hillshadeEnabled; }, Hillshade, nullptr, false, GreyTiles},
    {L"/raw", L" Heightmap.raw", "the RAW heightmap", false, nullptr,
     [](const RunOptions& o) { return o.rawEnabled; }, RawHeightmap, nullptr, false, nullptr, false,
     true},
    {L"/float", L" Heights.tif", "the float heights", false, nullptr,
     [](const RunOptions& o) { return o.floatEnabled; }, FloatTiff, nullptr, false, FloatTiles,
     false, true},
    {L"/rivers", L" Rivers.png", "the water: 255 river, 128 lake, 0 else", false, PngRefusal,
     [](const RunOptions& o) { return o.riversEnabled && !SheetAlone(o); }, WaterMask, nullptr,
     false, nullptr, false, true},
    {L"/exr", L" Heights.exr", "the heights as EXR", false, nullptr,
     [](const RunOptions& o) { return o.exrEnabled; }, FloatExr, nullptr, false, nullptr, false,
     true},
    {L"/mesh", L" Terrain.glb", "the terrain mesh, glTF", false, MeshSizeRefusal,
     [](const RunOptions& o) { return o.meshEnabled; }, Mesh, nullptr, true, nullptr, true},
    // The climate's files, after the map's own.
    {L"/climate", L" Moisture.png", "the moisture: 0 dry to 255 wet", false, PngRefusal,
     [](const RunOptions& o) { return o.climateEnabled; }, Moisture},
    {L"/climate", L" Temperature.png", "the temperature: 0 (-30 C) to 255 (+30 C)", false,
     PngRefusal, [](const RunOptions& o) { return o.climateEnabled; }, Temperature},
    {L"/biomes", L" Biomes.png", "each point's biome as a palette index", false, PngRefusal,
     [](const RunOptions& o) { return o.biomesEnabled; }, Biomes},
    // One file for the run, after every map's own: the sheet's name has the run's seeds.
    {L"/sheet", L" Sheet.png", "every map's colour map, labelled with its seed", false, nullptr,
     [](const RunOptions& o) { return o.sheet; }, nullptr, BeginSheet, false, nullptr, true},
};

}  // namespace

bool PaintMapColours(const MapData& map, Raster<Colour>& pixels, Progress& progress,
                     std::string* error) {
  ColourMapStyle style;
  if (map.climate.biomes != nullptr) {
    // Every point in its biome's colour, rivers and lakes a class of their own, in place of the
    // ramp and the water.
    style.rows = [&map](Raster<Colour>& pixels, uint32_t first, uint32_t end) {
      PaintBiomeRows(*map.climate.biomes, pixels, first, end);
    };
  } else if (map.drainage != nullptr) {
    style.overlay = [&map](Raster<Colour>& pixels) { PaintWater(map.grid, *map.drainage, pixels); };
  }
  LazyHillshade own(map.grid, map.options);
  if (map.options.shade) {
    style.hillshade = (map.hillshade != nullptr ? *map.hillshade : own).Get(progress, error);
    if (style.hillshade == nullptr) return false;
  }
  if (!map.options.customRamp || style.rows) {
    PaintColours(map.grid, style, pixels, progress, WorkThreads(map.options));
    return true;
  }
  const MapRamp ramp(map.options.ramp, map.grid);
  style.ramp = &ramp;
  PaintColours(map.grid, style, pixels, progress, WorkThreads(map.options));
  return true;
}

unsigned WorkThreads(const RunOptions& options) {
  return options.parallelSaves > 0 ? static_cast<unsigned>(options.parallelSaves)
                                   : DefaultParallelSaves();
}

float MeshVerticalScale(const RunOptions& options) {
  // The hillshade's vertical exaggeration, a tenth of a section's side unless /zfactor= says:
  // 25.6 for the default map, whose 1024 units of width then carry peaks about 27 high.
  return static_cast<float>(ZFactorOf(options));
}

LevelRange MapLevels(const HeightGrid& grid, const RunOptions& options) {
  if (options.levelsFull) return FullLevelRange(grid);
  return LevelRange{options.levelsLow, options.levelsHigh};
}

std::string LevelsLine(const LevelRange& levels) {
  // Each bound as the option reads it back: the same doubles, so the same levels again.
  return "Levels: /levels=" + ShortestDecimal(levels.low) + ":" + ShortestDecimal(levels.high);
}

std::shared_ptr<const ColourPng> LazyColourMap::Get(Progress& progress, std::string* error) {
  if (png_ != nullptr) return png_;
  // The memory is had first, so that a map short of memory reports no step.
  std::shared_ptr<ColourPng> png(new (std::nothrow)
                                     ColourPng(map_.grid.Width(), map_.grid.Height()));
  if (png == nullptr || png->Pixels().Data() == nullptr) {
    *error = "not enough memory for the colour map";
    return nullptr;
  }
  if (!PaintMapColours(map_, png->Pixels(), progress, error)) return nullptr;
  // Kept for the mesh, the one other file that shows them; else their memory goes back as soon
  // as the colour map is written, as any picture's does.
  if (map_.options.meshEnabled) png_ = png;
  return png;
}

const Raster<uint8_t>* LazyHillshade::Get(Progress& progress, std::string* error) {
  if (shade_ != nullptr) return shade_.get();
  const auto noMemory = [error] {
    *error = "not enough memory for the hillshade";
    return nullptr;
  };
  std::unique_ptr<Raster<uint8_t>> shade(new (std::nothrow)
                                             Raster<uint8_t>(grid_.Width(), grid_.Height()));
  if (shade == nullptr || shade->Data() == nullptr) return noMemory();
  HillshadeLight light;
  light.zFactor = ZFactorOf(options_);
  light.azimuth = options_.azimuth;
  light.multidirectional = options_.multidirectional;
  if (relief_ == nullptr) {
    light.edges = {options_.horizontalWrap, options_.verticalWrap};
    ComputeHillshade(grid_, light, *shade, progress, WorkThreads(options_));
  } else {
    // A tile: the light over its heights and their neighbours, which stand in for the wrap too,
    // then the tile's own window of it.
    Raster<uint8_t> wide(relief_->Width(), relief_->Height());
    if (wide.Data() == nullptr) return noMemory();
    ComputeHillshade(*relief_, light, wide, progress, WorkThreads(options_));
    for (uint32_t y = 0; y < shade->Height(); ++y) {
      std::copy_n(&wide.At(reliefX_, reliefY_ + y), shade->Width(), &shade->At(0, y));
    }
  }
  shade_ = std::move(shade);
  return shade_.get();
}

std::span<const OutputKind> OutputKinds() { return kOutputKinds; }

std::wstring OutputFileName(const OutputKind& kind, const RunOptions& options,
                            const std::wstring& description) {
  const bool biomes = kind.showsColourMap && options.biomesEnabled;
  return description + (biomes ? L" Biomes" : L"") + std::wstring(kind.suffix);
}

std::wstring MosaicFileName(const OutputKind& kind, const RunOptions& options,
                            const std::wstring& description) {
  const std::wstring name = OutputFileName(kind, options, description);
  return name.substr(0, name.rfind(L'.')) + L".vrt";
}

std::wstring OutputPath(const RunOptions& options, const std::wstring& fileName) {
  if (options.outFolder.empty()) return fileName;
  if (options.outFolder.back() == L'/') return options.outFolder + fileName;
  return options.outFolder + L"/" + fileName;
}

std::vector<const OutputKind*> WantedOutputs(const RunOptions& options) {
  std::vector<const OutputKind*> kinds;
  for (const OutputKind& kind : kOutputKinds) {
    if (kind.wanted(options)) kinds.push_back(&kind);
  }
  return kinds;
}

std::string OutputRefusal(const OutputKind& kind, uint64_t width, uint64_t height) {
  return kind.refusal != nullptr ? kind.refusal(width, height) : "";
}

std::vector<std::string> OutputHelpLines() {
  // " "<description> Render.png"     the colour map": the names padded to one column.
  constexpr size_t kColumn = 32;
  std::vector<std::string> lines;
  for (const OutputKind& kind : kOutputKinds) {
    std::string line = kind.begin == nullptr ? " \"<description>" : " \"Seeds A-B <rest>";
    line += EncodeUtf8(std::wstring(kind.suffix)) + "\"";
    line.append(line.size() + 2 <= kColumn ? kColumn - line.size() : 2, ' ');
    line += kind.help;
    if (!kind.byDefault) line += ", with " + EncodeUtf8(std::wstring(kind.option));
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace zelvo
