#include "render/heightmap.h"

#include "render/save_png.h"

namespace zelvo {

namespace {

// Both heightmaps print the same progress.
constexpr PictureText kHeightmapText{"Building heightmap", "Compressing...",
                                     "not enough memory for the heightmap"};

bool SaveGrey8Png(const Raster<uint8_t>& levels, const std::wstring& fileName, int compressionLevel,
                  std::string* error) {
  return SaveImage({levels.Data(), levels.Width(), levels.Height(), PixelFormat::kGrey8},
                   FileFormat::kPng, compressionLevel, fileName, error);
}

bool SaveGrey16Png(const Raster<uint16_t>& levels, const std::wstring& fileName,
                   int compressionLevel, std::string* error) {
  return SaveImage({levels.Data(), levels.Width(), levels.Height(), PixelFormat::kGrey16},
                   FileFormat::kPng, compressionLevel, fileName, error);
}

}  // namespace

uint8_t GreyLevel(float height, float floor) {
  // Both clamps are strict and the floor comes first. A NaN, which fails every comparison, goes to
  // the floor here, since a NaN cannot be converted to an integer.
  float c = height >= floor ? height : floor;
  c = c > 1.0f ? 1.0f : c;
  const float v = static_cast<float>((static_cast<double>(c) - floor) / (1.0 - floor));
  return static_cast<uint8_t>(static_cast<int>(v * 255.0) & 0xFF);
}

uint16_t Level16(float height) {
  // The clamps of GreyLevel over a floor of 0, where the scaling to [0, 1] changes nothing.
  float c = height >= 0.0f ? height : 0.0f;
  c = c > 1.0f ? 1.0f : c;
  return static_cast<uint16_t>(static_cast<double>(c) * 65535.0);
}

void BuildHeightmap(const HeightGrid& grid, Raster<uint8_t>& output, float floor,
                    Progress& progress) {
  ConvertRows(grid, output, progress, kHeightmapText.title,
              [floor](float height) { return GreyLevel(height, floor); });
}

std::unique_ptr<Picture> MakeHeightmap(const HeightGrid& grid, unsigned bits, Progress& progress,
                                       std::string* error) {
  if (bits == 16) {
    return MakeRasterPicture<uint16_t>(
        grid, kHeightmapText, SaveGrey16Png, [](float height) { return Level16(height); }, progress,
        error);
  }
  return MakeRasterPicture<uint8_t>(
      grid, kHeightmapText, SaveGrey8Png, [](float height) { return GreyLevel(height, 0.0f); },
      progress, error);
}

bool WriteHeightmap(const HeightGrid& grid, const std::wstring& fileName, Progress& progress,
                    std::string* error) {
  const std::unique_ptr<Picture> picture = MakeHeightmap(grid, 8, progress, error);
  return picture != nullptr && picture->Save(fileName, kDefaultCompressionLevel, error);
}

}  // namespace zelvo
