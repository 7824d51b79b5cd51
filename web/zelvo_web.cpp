// The page's entry points: the map of the options in the page's address, made by the program's
// own option parser, terrain and pictures, handed to the page's script as pixels in memory.
// One map at a time; every pointer returned stays valid until the next call that makes a map or
// a picture. Text crosses as UTF-8, numbers as JSON, nothing is printed.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/arguments.h"
#include "app/description.h"
#include "app/map_maker.h"
#include "app/options.h"
#include "app/outputs.h"
#include "core/decimal.h"
#include "core/progress.h"
#include "core/raster.h"
#include "core/sha256.h"
#include "core/utf8.h"
#include "render/colour.h"
#include "render/picture.h"
#include "render/ramp.h"
#include "render/splat.h"

namespace zelvo {
namespace {

// The largest side the page draws: the program's default map, 4 sections of 256.
constexpr uint64_t kMaxPageSide = 1025;

struct Page {
  RunOptions options;
  std::string text;  // the last text handed out: a message, a command line, JSON, a hash
  // The map made last, by the program's own pipeline, from the options read then as the page
  // makes its pictures: on one thread (the same bits as on any number), heightmaps of 8 bits.
  RunOptions mapOptions;
  std::unique_ptr<MapMaker> maker;
  const MapData* map = nullptr;
  std::vector<uint8_t> rgba;         // the colour map, four bytes a pixel for the canvas
  std::vector<uint8_t> download;     // a picture for a download, four bytes a pixel
  std::unique_ptr<Picture> picture;  // the last picture made
};

Page& ThePage() {
  static Page page;
  return page;
}

const char* Hand(std::string text) {
  Page& page = ThePage();
  page.text = std::move(text);
  return page.text.c_str();
}

// The command line's arguments, one a line (UTF-8), as the page's script writes them from its
// address by the description of the options.
std::vector<std::wstring> ArgumentsOf(std::string_view lines) {
  std::vector<std::wstring> arguments;
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    if (!line.empty()) arguments.push_back(DecodeUtf8(line));
  }
  return arguments;
}

// A JSON string of the shortest decimal text that reads back as the same float: 0.55f is
// "0.55"; infinities are "inf" and "-inf", which the program's reader does not take back.
std::string JsonReal(float value) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return std::string("\"") + text + "\"";
}

// The names of the built-in colour ramps, as JSON strings.
std::string RampNames() {
  std::string names;
  for (const std::string_view name : BuiltInRampNames()) {
    names += (names.empty() ? "\"" : ",\"") + std::string(name) + "\"";
  }
  return names;
}

std::string OptionsJson(const RunOptions& o) {
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  const GridSize size = GridSizeOf(o);
  return std::string("{") + "\"seed\":" + std::to_string(o.seed) +
         ",\"roughness\":" + JsonReal(o.roughness) + ",\"waterlevel\":" + JsonReal(o.waterLevel) +
         ",\"width\":" + std::to_string(o.widthInSections) +
         ",\"height\":" + std::to_string(o.heightInSections) +
         ",\"sectionsize\":" + std::to_string(o.sectionSize) +
         ",\"hwrap\":" + flag(o.horizontalWrap) + ",\"vwrap\":" + flag(o.verticalWrap) +
         ",\"hsea\":" + flag(o.seaLeftRight) + ",\"vsea\":" + flag(o.seaTopBottom) +
         ",\"points\":[" + std::to_string(size.width) + "," + std::to_string(size.height) +
         "],\"rivers\":" + flag(o.riversEnabled) + ",\"riverarea\":" + std::to_string(o.riverArea) +
         ",\"erode\":" + JsonReal(o.erosionStrength) + ",\"island\":" + flag(o.island) +
         ",\"uplift\":" + flag(o.uplift) + ",\"hillshade\":" + flag(o.hillshadeEnabled) +
         ",\"shade\":" + flag(o.shade) +
         ",\"zfactor\":" + (o.zFactor > 0 ? JsonReal(o.zFactor) : "\"\"") +
         ",\"zfactorof\":" + JsonReal(static_cast<float>(ZFactorOf(o))) +
         ",\"azimuth\":" + JsonReal(o.azimuth) +
         ",\"multidirectional\":" + flag(o.multidirectional) +
         ",\"climate\":" + flag(o.climateEnabled) + ",\"biomes\":" + flag(o.biomesEnabled) +
         ",\"splat\":" + flag(o.splatEnabled) + ",\"latitude\":\"" +
         ShortestDecimal(o.topLatitude) + ":" + ShortestDecimal(o.bottomLatitude) +
         "\",\"wind\":" + JsonReal(o.windFrom) + ",\"ramps\":[" + RampNames() +
         "],\"description\":\"" + EncodeUtf8(DescribeMap(o, o.seed)) + "\"}";
}

// The row of the table of outputs of the file name ending `suffix` (L" Temperature.png"), or
// else the first that the option `suffix` (L"/colour") asks for.
const OutputKind* KindOf(std::wstring_view suffix) {
  for (const OutputKind& kind : OutputKinds()) {
    if (kind.suffix == suffix) return &kind;
  }
  for (const OutputKind& kind : OutputKinds()) {
    if (kind.option == suffix) return &kind;
  }
  return nullptr;
}

// The pixels of a picture that is a raster of `Pixel`, or null.
template <typename Pixel>
const Raster<Pixel>* PixelsOf(const Picture* picture) {
  const auto* raster = dynamic_cast<const PixelPicture<Pixel>*>(picture);
  return raster != nullptr ? &raster->Pixels() : nullptr;
}

// Makes the picture of `option` for the map made last, as the program makes its file.
const Picture* MakePicture(std::wstring_view option) {
  Page& page = ThePage();
  page.picture.reset();
  const OutputKind* kind = KindOf(option);
  if (kind == nullptr || kind->make == nullptr || page.map == nullptr) return nullptr;
  std::string error;
  page.picture = kind->make(*page.map, SilentProgress(), &error);
  return page.picture.get();
}

}  // namespace
}  // namespace zelvo

using namespace zelvo;

extern "C" {

// The program's options as JSON, one object a row of its table (see DescribeRule), from which the
// page builds its controls and reads its address.
EMSCRIPTEN_KEEPALIVE const char* zelvo_options_description() {
  return Hand(DescribeProgramOptions());
}

// Reads the options from the command line's arguments, one a line (UTF-8). Returns null when the
// map can be made, or the reason it cannot: the first argument the program would refuse
// ("Invalid argument: /x=y"), a map larger than the page draws, or a world of tiles.
EMSCRIPTEN_KEEPALIVE const char* zelvo_set_options(const char* lines) {
  const std::vector<std::wstring> arguments = ArgumentsOf(lines);
  std::vector<const wchar_t*> argv{L"zelvo"};
  for (const std::wstring& argument : arguments) argv.push_back(argument.c_str());
  const ParseResult parsed = ParseArguments(static_cast<int>(argv.size()), argv.data());
  if (parsed.stop == ParseResult::Stop::kRejected) {
    std::string message = "Invalid argument: " + EncodeUtf8(parsed.rejected);
    if (!parsed.reason.empty()) message += " (" + parsed.reason + ")";
    return Hand(message);
  }
  if (parsed.stop != ParseResult::Stop::kNone) return Hand("not an option of a map");
  if (parsed.options.tileSize > 0) {
    return Hand("a world of tiles: the page draws whole maps; the program makes the tiles");
  }
  const GridSize size = GridSizeOf(parsed.options);
  if (size.width > kMaxPageSide || size.height > kMaxPageSide) {
    return Hand("a map of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                " points: the page draws at most " + std::to_string(kMaxPageSide) + " x " +
                std::to_string(kMaxPageSide) + "; the program makes it");
  }
  ThePage().options = parsed.options;
  return nullptr;
}

// The options read last, as JSON: the settings, the grid's size in points and the description.
EMSCRIPTEN_KEEPALIVE const char* zelvo_options_json() {
  return Hand(OptionsJson(ThePage().options));
}

// Makes the map of the options and its colour map, as the program's run and its Render.png do.
// Returns the colour map's pixels as red, green, blue, alpha bytes, row 0 first, or null when
// there is no memory for them.
EMSCRIPTEN_KEEPALIVE const uint8_t* zelvo_make_map() {
  Page& page = ThePage();
  page.picture.reset();
  page.map = nullptr;
  page.maker.reset();  // the last map's memory back first
  page.mapOptions = page.options;
  page.mapOptions.parallelSaves = 1;
  page.mapOptions.sixteenBitHeightmap = false;
  std::string error;
  page.maker = MapMaker::Create(page.mapOptions, &error);
  if (page.maker == nullptr) return nullptr;
  page.map = page.maker->Make(page.mapOptions.seed, SilentProgress(), &error);
  if (page.map == nullptr) return nullptr;
  const Raster<Colour>* colours = PixelsOf<Colour>(MakePicture(L"/colour"));
  if (colours == nullptr) return nullptr;
  const size_t count = colours->Count();
  page.rgba.resize(count * 4);
  const Colour* in = colours->Data();
  uint8_t* out = page.rgba.data();
  for (size_t i = 0; i < count; ++i, out += 4) {
    out[0] = in[i].red;
    out[1] = in[i].green;
    out[2] = in[i].blue;
    out[3] = 255;
  }
  page.picture.reset();
  return page.rgba.data();
}

// The SHA-256 (lower-case hex) of the colour map's pixels as red, green, blue bytes, row 0 first.
EMSCRIPTEN_KEEPALIVE const char* zelvo_pixels_sha256() {
  const std::vector<uint8_t>& rgba = ThePage().rgba;
  std::vector<uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
  return Hand(Sha256Hex(rgb.data(), rgb.size()));
}

// The picture of the kind of file `option` asks for (L"/colour", "/heightmap", "/rivers", ...), or
// of the file name ending it gives (" Temperature.png"), of
// the map made last, as the program's PNG file holds it, as red, green, blue, alpha bytes, row 0
// first; the heightmap with 8-bit levels, a biome map in its palette's colours, the splat map's
// weights as they are (snow the alpha). Null for a kind that is not one picture of the map in
// colours, grey levels or weights of 8 bits, or when there is no map or no memory.
EMSCRIPTEN_KEEPALIVE const uint8_t* zelvo_picture(const char* option) {
  Page& page = ThePage();
  const Picture* picture = MakePicture(DecodeUtf8(option));
  const size_t count = page.map != nullptr ? page.map->grid.Count() : 0;
  page.download.resize(count * 4);
  uint8_t* out = page.download.data();
  if (const Raster<Colour>* colours = PixelsOf<Colour>(picture); colours != nullptr) {
    for (size_t i = 0; i < count; ++i, out += 4) {
      const Colour c = colours->Data()[i];
      out[0] = c.red;
      out[1] = c.green;
      out[2] = c.blue;
      out[3] = 255;
    }
  } else if (const Raster<uint8_t>* levels = PixelsOf<uint8_t>(picture); levels != nullptr) {
    const std::vector<PaletteColour>& palette =
        dynamic_cast<const PixelPicture<uint8_t>*>(picture)->Palette();
    for (size_t i = 0; i < count; ++i, out += 4) {
      const uint8_t v = levels->Data()[i];
      if (palette.empty()) {
        out[0] = out[1] = out[2] = v;
      } else {
        const PaletteColour c = v < palette.size() ? palette[v] : PaletteColour{0, 0, 0};
        out[0] = c.red;
        out[1] = c.green;
        out[2] = c.blue;
      }
      out[3] = 255;
    }
  } else if (const Raster<SplatWeights>* weights = PixelsOf<SplatWeights>(picture);
             weights != nullptr) {
    for (size_t i = 0; i < count; ++i, out += 4) {
      const SplatWeights w = weights->Data()[i];
      out[0] = w.rock;
      out[1] = w.grass;
      out[2] = w.sand;
      out[3] = w.snow;
    }
  } else {
    return nullptr;
  }
  page.picture.reset();
  return page.download.data();
}

// The kinds of file that a map of the options read last is written as, in the table's order:
// [{"option": "/colour", "suffix": " Render.png", "name": " Render.png", "help": "the colour map",
// "png": true}, ...]: the kind's suffix, and what follows the description in its file's name
// (" Biomes Render.png" for a colour map coloured by biome).
EMSCRIPTEN_KEEPALIVE const char* zelvo_kinds_json() {
  std::string json = "[";
  for (const OutputKind& kind : OutputKinds()) {
    if (kind.make == nullptr || !(kind.byDefault || kind.wanted(ThePage().options))) continue;
    if (json.size() > 1) json += ",";
    json += "{\"option\":\"" + EncodeUtf8(std::wstring(kind.option)) + "\",\"suffix\":\"" +
            EncodeUtf8(std::wstring(kind.suffix)) + "\",\"name\":\"" +
            EncodeUtf8(OutputFileName(kind, ThePage().options, L"")) + "\",\"help\":\"" +
            std::string(kind.help) +
            "\",\"png\":" + (kind.suffix.ends_with(L".png") ? "true" : "false") + "}";
  }
  return Hand(json + "]");
}

// The RAW heightmap of the map made last, the bytes of the program's /raw file: 16-bit levels,
// little-endian as WebAssembly's memory is, row 0 first. Null when there is no map or no memory.
EMSCRIPTEN_KEEPALIVE const uint8_t* zelvo_raw() {
  const Raster<uint16_t>* levels = PixelsOf<uint16_t>(MakePicture(L"/raw"));
  return levels != nullptr ? reinterpret_cast<const uint8_t*>(levels->Data()) : nullptr;
}

}  // extern "C"
