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
#include <utility>
#include <vector>

#include "core/progress.h"
#include "core/raster.h"
#include "render/image_file.h"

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

// A picture that is one raster of pixels, whatever holds them: what it shows (the page reads it).
template <typename Pixel>
class PixelPicture : public Picture {
 public:
  virtual const Raster<Pixel>& Pixels() const = 0;
  // The colours of a raster of bytes saved as indices; empty for grey levels and other pixels.
  virtual const std::vector<PaletteColour>& Palette() const = 0;
};

// A picture that is one raster of pixels, saved as a file of one format by SaveImage. A raster of
// bytes with a palette is saved as indices into it (PixelFormat::kIndex8), else as grey levels.
template <typename Pixel>
class RasterPicture final : public PixelPicture<Pixel> {
 public:
  // REQUIRES: the format takes pixels of PixelFormatOf<Pixel> (see WriteImage); a palette only
  // for bytes saved as PNG, of at most 256 colours.
  RasterPicture(uint32_t width, uint32_t height, FileFormat format,
                std::vector<PaletteColour> palette = {})
      : pixels_(width, height), format_(format), palette_(std::move(palette)) {}

  Raster<Pixel>& Pixels() { return pixels_; }
  const Raster<Pixel>& Pixels() const override { return pixels_; }
  const std::vector<PaletteColour>& Palette() const override { return palette_; }

  bool Save(const std::wstring& fileName, int compressionLevel, std::string* error) const override {
    return SaveImage(ImageOf(pixels_, palette_), format_, compressionLevel, fileName, error);
  }

  // The image of `pixels`: indices into `palette` when it has colours, else as PixelFormatOf.
  static Image ImageOf(const Raster<Pixel>& pixels, const std::vector<PaletteColour>& palette) {
    return {pixels.Data(),   pixels.Width(),
            pixels.Height(), palette.empty() ? PixelFormatOf<Pixel>::value : PixelFormat::kIndex8,
            palette.data(),  static_cast<uint32_t>(palette.size())};
  }

 private:
  Raster<Pixel> pixels_;
  FileFormat format_;
  std::vector<PaletteColour> palette_;
};

// A picture of a raster that others read too (a layer of a map's climate, which colours the
// colour map): it shares the raster, rather than copying it, and keeps it until it is saved, so
// the raster must not change while the picture lives. Saved as a RasterPicture of the same pixels.
template <typename Pixel>
class SharedRasterPicture final : public PixelPicture<Pixel> {
 public:
  // REQUIRES: pixels not null, with storage; the format and palette as for a RasterPicture.
  SharedRasterPicture(std::shared_ptr<const Raster<Pixel>> pixels, FileFormat format,
                      std::vector<PaletteColour> palette = {})
      : pixels_(std::move(pixels)), format_(format), palette_(std::move(palette)) {}

  const Raster<Pixel>& Pixels() const override { return *pixels_; }
  const std::vector<PaletteColour>& Palette() const override { return palette_; }

  bool Save(const std::wstring& fileName, int compressionLevel, std::string* error) const override {
    return SaveImage(RasterPicture<Pixel>::ImageOf(*pixels_, palette_), format_, compressionLevel,
                     fileName, error);
  }

 private:
  std::shared_ptr<const Raster<Pixel>> pixels_;
  FileFormat format_;
  std::vector<PaletteColour> palette_;
};

// An empty picture of width x height pixels, saved as `format`. Returns null, with `noMemory` in
// *error, when there is no memory for it.
template <typename Pixel>
std::unique_ptr<RasterPicture<Pixel>> NewRasterPicture(uint32_t width, uint32_t height,
                                                       FileFormat format, std::string_view noMemory,
                                                       std::string* error,
                                                       std::vector<PaletteColour> palette = {}) {
  std::unique_ptr<RasterPicture<Pixel>> picture(
      new (std::nothrow) RasterPicture<Pixel>(width, height, format, std::move(palette)));
  if (picture == nullptr || picture->Pixels().Data() == nullptr) {
    *error = noMemory;
    return nullptr;
  }
  return picture;
}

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

// The making step of the outputs that convert each height to a pixel: a raster of the grid's
// size, saved as `format`, filled by ConvertRows with text.title, then text.after noted. Returns
// null, with text.noMemory in *error and nothing reported, when there is no memory for it.
template <typename Pixel, typename Convert>
std::unique_ptr<Picture> MakeRasterPicture(const HeightGrid& grid, const PictureText& text,
                                           FileFormat format, Convert convert, Progress& progress,
                                           std::string* error) {
  std::unique_ptr<RasterPicture<Pixel>> picture =
      NewRasterPicture<Pixel>(grid.Width(), grid.Height(), format, text.noMemory, error);
  if (picture == nullptr) return nullptr;
  ConvertRows(grid, picture->Pixels(), progress, text.title, convert);
  if (!text.after.empty()) progress.Note(text.after);
  return picture;
}

}  // namespace zelvo

#endif  // ZELVO_RENDER_PICTURE_H_
