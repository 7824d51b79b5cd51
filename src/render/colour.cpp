#include "render/colour.h"

#include "core/row_bands.h"
#include "render/ramp.h"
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

}  // namespace

std::unique_ptr<RasterPicture<Colour>> NewColourPicture(const HeightGrid& grid,
                                                        std::string* error) {
  return NewRasterPicture<Colour>(grid.Width(), grid.Height(), FileFormat::kPng,
                                  kColourText.noMemory, error);
}

void PaintColours(const HeightGrid& grid, const ColourMapStyle& style, Raster<Colour>& pixels,
                  Progress& progress, unsigned threads) {
  const uint32_t width = grid.Width();
  const auto colourise = [&](uint32_t first, uint32_t end) {
    if (style.rows) {
      style.rows(pixels, first, end);
      return;
    }
    if (style.ramp != nullptr) {
      style.ramp->ColouriseRows(grid, pixels, first, end);
      return;
    }
    for (uint32_t y = first; y < end; ++y) {
      const float* row = grid.Data() + size_t{y} * width;
      Colour* out = pixels.Data() + size_t{y} * pixels.Width();
      for (uint32_t x = 0; x < width; ++x) out[x] = RampColour(row[x]);
    }
  };
  const auto shade = [&](uint32_t first, uint32_t end) {
    if (style.hillshade != nullptr) ShadeRows(grid, *style.hillshade, pixels, first, end);
  };
  // Each band colours and shades its own rows from the heights alone, so the pixels are the same
  // on any number of threads; the rows are reported once all are done, from this thread. What
  // is painted over the colours is shaded too: with an overlay, shading waits for it.
  progress.Begin(kColourText.title);
  ForRowBands(grid.Height(), threads, 64, [&](uint32_t first, uint32_t end) {
    colourise(first, end);
    if (!style.overlay) shade(first, end);
  });
  for (uint32_t y = 0; y < grid.Height(); ++y) progress.Unit();
  progress.End();
  if (style.overlay) {
    style.overlay(pixels);
    ForRowBands(grid.Height(), threads, 64, shade);
  }
}

}  // namespace zelvo
