/*
 * Opens a TIFF with libtiff and reads its size and layout tags. It decodes values only when a
 * pixel holds one 32-bit IEEE float sample and a scanline is exactly width times 4 bytes;
 * otherwise `values` stays empty.
 */
#include "testing/tiff_reader.h"

#include <tiffio.h>

namespace zelvo::testing {

DecodedTiff ReadFloatTiff(const std::string& path) {
  TIFFSetWarningHandler(nullptr);
  DecodedTiff tiff;
  TIFF* file = TIFFOpen(path.c_str(), "r");
  if (file == nullptr) return tiff;
  tiff.ok = TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &tiff.width) == 1 &&
            TIFFGetField(file, TIFFTAG_IMAGELENGTH, &tiff.height) == 1;
  TIFFGetFieldDefaulted(file, TIFFTAG_SAMPLESPERPIXEL, &tiff.samplesPerPixel);
  TIFFGetFieldDefaulted(file, TIFFTAG_BITSPERSAMPLE, &tiff.bitsPerSample);
  TIFFGetFieldDefaulted(file, TIFFTAG_SAMPLEFORMAT, &tiff.sampleFormat);
  TIFFGetFieldDefaulted(file, TIFFTAG_COMPRESSION, &tiff.compression);
  if (tiff.ok && tiff.samplesPerPixel == 1 && tiff.bitsPerSample == 32 &&
      tiff.sampleFormat == SAMPLEFORMAT_IEEEFP &&
      TIFFScanlineSize(file) == static_cast<tmsize_t>(tiff.width) * 4) {
    tiff.values.resize(size_t{tiff.width} * tiff.height);
    for (uint32_t y = 0; y < tiff.height && tiff.ok; ++y) {
      // Each scanline is read straight into its row, at offset y times width. A failed read sets
      // ok to false and ends the loop, leaving later rows zero.
      tiff.ok = TIFFReadScanline(file, &tiff.values[size_t{y} * tiff.width], y) == 1;
    }
  }
  TIFFClose(file);
  return tiff;
}

}  // namespace zelvo::testing
