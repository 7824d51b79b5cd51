#include "render/colour.h"

#include "render/ramp.h"
#include "render/save_png.h"
#include "render/shading.h"

namespace zelvo {

namespace {

// A band of the ramp: heights from `low` up to, not including, `high`. The bounds are floats,
// and the band's width is taken in double from them: 0.5 - 0.05f is 0.44999999925494194.
struct Band {
  float low;
  float high;
  Colour start;
  Colour end;
};

constexpr Colour Rgb(uint8_t red, uint8_t green, uint8_t blue) { return Colour{blue, green, red}; }

constexpr Colour kNavy = Rgb(0, 0, 128);
constexpr Colour kWhite = Rgb(255, 255, 255);

constexpr Band kBands[] = {
    {-0.2f, 0.0f, kNavy, Rgb(32, 180, 160)},
    {0.0f, 0.05f, Rgb(180, 180, 0), Rgb(240, 220, 0)},
    {0.05f, 0.5f, Rgb(32, 128, 0), Rgb(32, 220, 0)},
    {0.5f, 0.8f, Rgb(64, 64, 64), Rgb(200, 200, 200)},
    {0.8f, 1.0f, Rgb(240, 240, 240), kWhite},
};

uint8_t LerpChannel(uint8_t a, uint8_t b, float t) {
  const int d = int{b} - int{a};
  const double x = a + static_cast<double>(t) * d;
  return static_cast<uint8_t>(static_cast<int>(x) & 0xFF);
}

}  // namespace

Colour LerpColour(Colour start, Colour end, float t) {
  return Colour{LerpChannel(start.blue, end.blue, t), LerpChannel(start.green, end.green, t),
                LerpChannel(start.red, end.red, t)};
}

Colour RampColour(float height) {
  if (height < kBands[0].low) return kNavy;
  for (const Band& band : kBands) {
    if (height < band.high) {
      const double low = band.low;
      const float t = static_cast<float>((height - low) / (band.high - low));
      return LerpColour(band.start, band.end, t);
    }
  }
  return kWhite;
}

namespace {

constexpr PictureText kColourText{"Colourising", kColourMapNote,
                                  "not enough memory for the colour map"};

bool SaveColourPng(const Raster<Colour>& pixels, const std::wstring& fileName, int compressionLevel,
                   std::string* error) {
  return SaveImage({pixels.Data(), pixels.Width(), pixels.Height(), PixelFormat::kBgr24},
                   FileFormat::kPng, compressionLevel, fileName, error);
}

}  // namespace

void Colourise(const HeightGrid& grid, Raster<Colour>& output, Progress& progress) {
  ConvertRows(grid, output, progress, kColourText.title,
              [](float height) { return RampColour(height); });
}

std::unique_ptr<Picture> MakeColourMap(const HeightGrid& grid, Progress& progress,
                                       std::string* error, const ColourOverlay& overlay) {
  return MakeColourMap(grid, ColourMapStyle{.overlay = overlay}, progress, error);
}

std::unique_ptr<Picture> MakeColourMap(const HeightGrid& grid, const ColourMapStyle& style,
                                       Progress& progress, std::string* error) {
  std::unique_ptr<RasterPicture<Colour>> picture = NewColourPicture(grid, error);
  if (picture != nullptr) PaintColourMap(grid, style, *picture, progress);
  return picture;
}

std::unique_ptr<RasterPicture<Colour>> NewColourPicture(const HeightGrid& grid,
                                                        std::string* error) {
  std::unique_ptr<RasterPicture<Colour>> picture(
      new (std::nothrow) RasterPicture<Colour>(grid.Width(), grid.Height(), SaveColourPng));
  if (picture == nullptr || picture->Pixels().Data() == nullptr) {
    *error = kColourText.noMemory;
    return nullptr;
  }
  return picture;
}

void PaintColours(const HeightGrid& grid, const ColourMapStyle& style, Raster<Colour>& pixels,
                  Progress& progress) {
  if (style.ramp == nullptr) {
    Colourise(grid, pixels, progress);
  } else {
    style.ramp->Colourise(grid, pixels, progress);
  }
  if (style.overlay) style.overlay(pixels);
  // A separate pass over the finished colours, so that what is drawn over the land is shaded too.
  if (style.hillshade != nullptr) ShadeColours(grid, *style.hillshade, pixels);
}

void PaintColourMap(const HeightGrid& grid, const ColourMapStyle& style,
                    RasterPicture<Colour>& picture, Progress& progress) {
  PaintColours(grid, style, picture.Pixels(), progress);
  progress.Note(kColourText.after);
}

bool WriteColourMap(const HeightGrid& grid, const std::wstring& fileName, Progress& progress,
                    std::string* error) {
  const std::unique_ptr<Picture> picture = MakeColourMap(grid, progress, error);
  return picture != nullptr && picture->Save(fileName, kDefaultCompressionLevel, error);
}

}  // namespace zelvo
