#include "render/exr.h"

#include "render/save_png.h"

namespace zelvo {

namespace {

bool SaveExr(const HeightGrid& heights, const std::wstring& fileName, int, std::string* error) {
  return SaveImage({heights.Data(), heights.Width(), heights.Height(), PixelFormat::kFloat32},
                   FileFormat::kExr, 0, fileName, error);
}

}  // namespace

std::unique_ptr<Picture> MakeExrHeights(const HeightGrid& grid, Progress& progress,
                                        std::string* error) {
  // A copy, so that the grid can take the next map while this one is saved.
  return MakeRasterPicture<float>(
      grid, {"Building EXR heights", "", "not enough memory for the EXR heights"}, SaveExr,
      [](float height) { return height; }, progress, error);
}

}  // namespace zelvo
