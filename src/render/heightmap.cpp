#include "render/heightmap.h"

#include <cmath>
#include <limits>

namespace zelvo {

namespace {

// Both heightmaps print the same progress.
constexpr PictureText kHeightmapText{"Building heightmap", "Compressing...",
                                     "not enough memory for the heightmap"};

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

uint16_t RangeLevel(float height, const LevelRange& range, uint32_t top) {
  const double t = (static_cast<double>(height) - range.low) / (range.high - range.low);
  // A NaN fails the first test and goes to 0, since a NaN cannot be converted to an integer.
  const double clamped = t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
  return static_cast<uint16_t>(static_cast<uint32_t>(clamped * top));
}

LevelRange FullLevelRange(const HeightGrid& grid) {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  const float* heights = grid.Data();
  for (size_t i = 0; i < grid.Count(); ++i) {
    const float h = heights[i];
    if (!std::isfinite(h)) continue;
    low = h < low ? h : low;
    high = h > high ? h : high;
  }
  if (low > high) return LevelRange{};
  return LevelRange{low, high};
}

std::unique_ptr<Picture> MakeHeightmap(const HeightGrid& grid, unsigned bits,
                                       const LevelRange& range, Progress& progress,
                                       std::string* error) {
  // The default range keeps its own conversions, which skip the division.
  const bool byDefault = range == LevelRange{};
  if (bits == 16) {
    if (byDefault) {
      return MakeRasterPicture<uint16_t>(
          grid, kHeightmapText, FileFormat::kPng, [](float height) { return Level16(height); },
          progress, error);
    }
    return MakeRasterPicture<uint16_t>(
        grid, kHeightmapText, FileFormat::kPng,
        [range](float height) { return RangeLevel(height, range, 65535); }, progress, error);
  }
  if (byDefault) {
    return MakeRasterPicture<uint8_t>(
        grid, kHeightmapText, FileFormat::kPng,
        [](float height) { return GreyLevel(height, 0.0f); }, progress, error);
  }
  return MakeRasterPicture<uint8_t>(
      grid, kHeightmapText, FileFormat::kPng,
      [range](float height) { return static_cast<uint8_t>(RangeLevel(height, range, 255)); },
      progress, error);
}

}  // namespace zelvo
