#include "render/raw_heightmap.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/output_file.h"
#include "core/utf8.h"

namespace zelvo {

namespace {

bool SaveRaw(const Raster<uint16_t>& levels, const std::wstring& fileName, int,
             std::string* error) {
  OutputFile file;
  if (!file.Open(EncodeUtf8(fileName), error)) return false;
  if (!WriteRawLevels(levels, file.Stream(), error)) return false;
  return file.Commit(error);
}

}  // namespace

std::unique_ptr<Picture> MakeRawHeightmap(const HeightGrid& grid, const LevelRange& range,
                                          Progress& progress, std::string* error) {
  constexpr PictureText kText{"Building RAW heightmap", "",
                              "not enough memory for the RAW heightmap"};
  // The default range keeps its own conversion, which skips the division.
  if (range == LevelRange{}) {
    return MakeRasterPicture<uint16_t>(
        grid, kText, SaveRaw, [](float height) { return Level16(height); }, progress, error);
  }
  return MakeRasterPicture<uint16_t>(
      grid, kText, SaveRaw, [range](float height) { return RangeLevel(height, range, 65535); },
      progress, error);
}

bool WriteRawLevels(const Raster<uint16_t>& levels, FILE* stream, std::string* error) {
  const size_t width = levels.Width();
  std::vector<uint16_t> swapped;  // one row in file order, on a big-endian machine only
  if constexpr (std::endian::native != std::endian::little) swapped.resize(width);
  errno = 0;
  for (uint32_t y = 0; y < levels.Height(); ++y) {
    const uint16_t* row = levels.Data() + y * width;
    if constexpr (std::endian::native != std::endian::little) {
      for (size_t x = 0; x < width; ++x) {
        swapped[x] = static_cast<uint16_t>((row[x] >> 8) | (row[x] << 8));
      }
      row = swapped.data();
    }
    if (std::fwrite(row, sizeof(uint16_t), width, stream) != width) break;
  }
  if (!std::ferror(stream) && std::fflush(stream) == 0) return true;
  *error = std::strerror(errno != 0 ? errno : EIO);
  return false;
}

}  // namespace zelvo
