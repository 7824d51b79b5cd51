// A world's tiles as one raster: a GDAL virtual mosaic (VRT), the XML file that names every tile
// file and its place in the world, so that GDAL and the tools built on it (QGIS, gdal_translate,
// rasterio) open the world as one picture without copying a pixel. Tiles share their edge rows
// and columns, as engines' tiles do; where two tiles hold the same point they hold the same value,
// so the order in which GDAL reads them does not matter. The mosaic lists every tile of the world
// whether or not its file exists yet.
#ifndef ZELVO_RENDER_MOSAIC_H_
#define ZELVO_RENDER_MOSAIC_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace zelvo {

// What each tile file holds, as GDAL reads it.
enum class MosaicPixels {
  kGrey8,    // an 8-bit grey PNG: one band of bytes
  kGrey16,   // a 16-bit grey PNG: one band of unsigned 16-bit levels
  kRgb8,     // a colour PNG: red, green and blue bands of bytes
  kFloat32,  // a float TIFF: one band of 32-bit floats
};

struct Mosaic {
  uint32_t columns = 1;   // tiles across
  uint32_t rows = 1;      // tiles down
  uint32_t tileSize = 1;  // steps per tile side: each tile is tileSize + 1 points a side
  MosaicPixels pixels = MosaicPixels::kGrey8;
  // The file name of tile (x, y), column and row from 0 at the top left, relative to the
  // mosaic's folder, in UTF-8.
  std::function<std::string(uint32_t x, uint32_t y)> tileName;
};

// Writes the mosaic's XML to `out`: the world of columns x tileSize + 1 by rows x tileSize + 1
// points, each band listing every tile in raster order. Returns false when a write failed.
bool WriteMosaic(std::FILE* out, const Mosaic& mosaic);

// Writes the mosaic to the file at `path` (in the file system's encoding), whole or not at all.
// Returns false, with the reason in *error, when it was not written.
bool SaveMosaic(const std::string& path, const Mosaic& mosaic, std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_MOSAIC_H_
