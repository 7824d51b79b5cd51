/*
 * Builds the 16-bit RAW heightmap picture by giving MakeRasterPicture a conversion from each
 * height to a uint16_t level.
 */
#include "render/raw_heightmap.h"

namespace zelvo {

std::unique_ptr<Picture> MakeRawHeightmap(const HeightGrid& grid, const LevelRange& range,
                                          Progress& progress, std::string* error) {
  constexpr PictureText kText{"Building RAW heightmap", "",
                              "not enough memory for the RAW heightmap"};
  // The default range keeps its own conversion, which skips the division.
  if (range == LevelRange{}) {
    return MakeRasterPicture<uint16_t>(
        grid, kText, FileFormat::kRaw, [](float height) { return Level16(height); }, progress,
        error);
  }
  // Any other range is copied into the lambda by value, and RangeLevel spreads the heights over
  // the levels 0 to 65535.
  return MakeRasterPicture<uint16_t>(
      grid, kText, FileFormat::kRaw,
      [range](float height) { return RangeLevel(height, range, 65535); }, progress, error);
}

}  // namespace zelvo
