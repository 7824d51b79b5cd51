#include "render/float_heights.h"

namespace zelvo {

std::unique_ptr<Picture> MakeFloatHeights(const HeightGrid& grid, FileFormat format,
                                          Progress& progress, std::string* error) {
  constexpr PictureText kTiffText{"Building float heights", "",
                                  "not enough memory for the float heights"};
  constexpr PictureText kExrText{"Building EXR heights", "",
                                 "not enough memory for the EXR heights"};
  // A copy, so that the grid can take the next map while this one is saved.
  return MakeRasterPicture<float>(
      grid, format == FileFormat::kExr ? kExrText : kTiffText, format,
      [](float height) { return height; }, progress, error);
}

}  // namespace zelvo
