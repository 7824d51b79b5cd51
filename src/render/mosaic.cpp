/*
 * Builds a GDAL VRT document that places every tile file of a world at its offset, with one
 * SimpleSource per tile in each band, and saves it through an OutputFile whose Commit reports
 * whether it was written. Each tile is tileSize + 1 points a side and starts tileSize after its
 * neighbour, so neighbouring tiles overlap by one row or column. The band types and colour names
 * come from the mosaic's pixel kind.
 */
#include "render/mosaic.h"

#include <cinttypes>

#include "core/output_file.h"

namespace zelvo {

namespace {

// One band's GDAL data type and colour interpretation, written both into its VRTRasterBand and
// into each source's SourceProperties.
struct BandText {
  const char* dataType;
  const char* colour;
};

// The text of a name inside an XML element.
std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Turns the characters that would end an element or attribute into entities, so "a & <b>"
  // becomes "a &amp; &lt;b&gt;".
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

bool WriteMosaic(std::FILE* out, const Mosaic& mosaic) {
  static const BandText kGrey8[] = {{"Byte", "Gray"}};
  static const BandText kGrey16[] = {{"UInt16", "Gray"}};
  static const BandText kRgb8[] = {{"Byte", "Red"}, {"Byte", "Green"}, {"Byte", "Blue"}};
  static const BandText kFloat32[] = {{"Float32", "Gray"}};
  // One grey byte band is the default, so the kGrey8 case has nothing to change.
  const BandText* bands = kGrey8;
  int bandCount = 1;
  switch (mosaic.pixels) {
    case MosaicPixels::kGrey8:
      break;
    case MosaicPixels::kGrey16:
      bands = kGrey16;
      break;
    case MosaicPixels::kRgb8:
      // Only colour tiles have three bands; every other kind keeps one.
      bands = kRgb8, bandCount = 3;
      break;
    case MosaicPixels::kFloat32:
      bands = kFloat32;
      break;
  }
  // The sum is taken in 64 bits so a tileSize of UINT32_MAX cannot wrap to 0. With tileSize 4,
  // side is 5 and tile (2, 1) goes at (8, 4).
  const uint64_t side = uint64_t{mosaic.tileSize} + 1;
  // With 3 columns of tileSize 4 this gives 13 points across: the last tile's extra column closes
  // the world's edge.
  std::fprintf(out, "<VRTDataset rasterXSize=\"%" PRIu64 "\" rasterYSize=\"%" PRIu64 "\">\n",
               uint64_t{mosaic.columns} * mosaic.tileSize + 1,
               uint64_t{mosaic.rows} * mosaic.tileSize + 1);
  for (int band = 0; band < bandCount; ++band) {
    std::fprintf(out, "  <VRTRasterBand dataType=\"%s\" band=\"%d\">\n", bands[band].dataType,
                 band + 1);
    std::fprintf(out, "    <ColorInterp>%s</ColorInterp>\n", bands[band].colour);
    // Every band repeats the whole tile list in raster order, each source naming its own band
    // number.
    for (uint32_t y = 0; y < mosaic.rows; ++y) {
      for (uint32_t x = 0; x < mosaic.columns; ++x) {
        std::fprintf(out,
                     "    <SimpleSource>\n"
                     "      <SourceFilename relativeToVRT=\"1\">%s</SourceFilename>\n"
                     "      <SourceBand>%d</SourceBand>\n"
                     "      <SourceProperties RasterXSize=\"%" PRIu64 "\" RasterYSize=\"%" PRIu64
                     "\" DataType=\"%s\"/>\n"
                     "      <SrcRect xOff=\"0\" yOff=\"0\" xSize=\"%" PRIu64 "\" ySize=\"%" PRIu64
                     "\"/>\n"
                     "      <DstRect xOff=\"%" PRIu64 "\" yOff=\"%" PRIu64 "\" xSize=\"%" PRIu64
                     "\" ySize=\"%" PRIu64
                     "\"/>\n"
                     "    </SimpleSource>\n",
                     Escaped(mosaic.tileName(x, y)).c_str(), band + 1, side, side,
                     bands[band].dataType, side, side, uint64_t{x} * mosaic.tileSize,
                     uint64_t{y} * mosaic.tileSize, side, side);
      }
    }
    std::fprintf(out, "  </VRTRasterBand>\n");
  }
  std::fprintf(out, "</VRTDataset>\n");
  // The stream's error flag stays set after a failed write, so any fprintf above that failed shows
  // here.
  return std::ferror(out) == 0;
}

bool SaveMosaic(const std::string& path, const Mosaic& mosaic, std::string* error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  WriteMosaic(file.Stream(), mosaic);  // a failed write is kept for Commit to report
  return file.Commit(error);
}

}  // namespace zelvo
