// The shape every output of a map shares, in two steps. Making a picture reads the height grid,
// fills the output's own raster row by row and reports its progress; saving writes that raster
// to a file, reads nothing else and reports nothing, so it may run on another thread while the
// next map is generated in the grid.
#ifndef ZELVO_RENDER_PICTURE_H_
#define ZELVO_RENDER_PICTURE_H_

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "core/progress.h"
#include "core/raster.h"

namespace zelvo {

// A finished output of one map, ready to be saved.
class Picture {
 public:
  virtual ~Picture() = default;

  // Writes the file `fileName`, whole or not at all, a PNG file with the zlib level
  // `compressionLevel` (0 to 9; other kinds of file do not use it). Returns false, with the
  // reason in *error, when it was not written. Reports no progress (a PNG's encoding shows only
  // in the live status on a terminal).
  virtual bool Save(const std::wstring& fileName, int compressionLevel,
                    std::string* error) const = 0;
};

// A picture that is one raster of pixels, saved by a function of its kind.
template <typename Pixel>
class RasterPicture final : public Picture {
 public:
  using SaveFunction = bool (*)(const Raster<Pixel>& pixels, const std::wstring& fileName,
                                int compressionLevel, std::string* error);

  RasterPicture(uint32_t width, uint32_t height, SaveFunction save)
      : pixels_(width, height), save_(save) {}

  Raster<Pixel>& Pixels() { return pixels_; }
  const Raster<Pixel>& Pixels() const { return pixels_; }

  bool Save(const std::wstring& fileName, int compressionLevel, std::string* error) const override {
    return save_(pixels_, fileName, compressionLevel, error);
  }

 private:
  Raster<Pixel> pixels_;
  SaveFunction save_;
};

// Fills `output` with convert(height) for every point of `grid`, reporting the step `title` with a
// unit per row, before the row. REQUIRES: output has the grid's width and height and storage.
template <typename Pixel, typename Convert>
void ConvertRows(const HeightGrid& grid, Raster<Pixel>& output, Progress& progress,
                 std::string_view title, Convert convert) {
  progress.Begin(title);
  const float* heights = grid.Data();
  Pixel* pixels = output.Data();
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    progress.Unit();
    const float* row = heights + size_t{y} * grid.Width();
    Pixel* out = pixels + size_t{y} * output.Width();
    for (uint32_t x = 0; x < grid.Width(); ++x) out[x] = convert(row[x]);
  }
  progress.End();
}

// What making one kind of picture reports.
struct PictureText {
  std::string_view title;     // the progress step's title
  std::string_view after;     // a note after the step ("Compressing..."); may be empty
  std::string_view noMemory;  // the reason when its raster cannot be had
};

// Leaves the pixels as they are.
struct KeepPixels {
  template <typename Pixel>
  void operator()(Raster<Pixel>&) const {}
};

// The making step of every output: a raster of the grid's size, filled by ConvertRows with
// text.title, then finished by finish(pixels) (which reports nothing), then text.after noted.
// Returns null, with text.noMemory in *error and nothing reported, when there is no memory for
// the raster.
template <typename Pixel, typename Convert, typename Finish = KeepPixels>
std::unique_ptr<Picture> MakeRasterPicture(const HeightGrid& grid, const PictureText& text,
                                           typename RasterPicture<Pixel>::SaveFunction save,
                                           Convert convert, Progress& progress, std::string* error,
                                           Finish finish = {}) {
  std::unique_ptr<RasterPicture<Pixel>> picture(
      new (std::nothrow) RasterPicture<Pixel>(grid.Width(), grid.Height(), save));
  if (picture == nullptr || picture->Pixels().Data() == nullptr) {
    *error = text.noMemory;
    return nullptr;
  }
  ConvertRows(grid, picture->Pixels(), progress, text.title, convert);
  finish(picture->Pixels());
  if (!text.after.empty()) progress.Note(text.after);
  return picture;
}

}  // namespace zelvo

#endif  // ZELVO_RENDER_PICTURE_H_
