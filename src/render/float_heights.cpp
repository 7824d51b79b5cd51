#include "render/float_heights.h"

#include "render/save_png.h"

namespace zelvo {

namespace {

bool SaveFloatTiff(const HeightGrid& heights, const std::wstring& fileName, int,
                   std::string* error) {
  return SaveImage({heights.Data(), heights.Width(), heights.Height(), PixelFormat::kFloat32},
                   FileFormat::kTiff, 0, fileName, error);
}

}  // namespace

std::unique_ptr<Picture> MakeFloatHeights(const HeightGrid& grid, Progress& progress,
                                          std::string* error) {
  // A copy, so that the grid can take the next map while this one is saved.
  return MakeRasterPicture<float>(
      grid, {"Building float heights", "", "not enough memory for the float heights"},
      SaveFloatTiff, [](float height) { return height; }, progress, error);
}

}  // namespace zelvo
