// Reads a PNG file back for the tests with libpng, taking each channel from its place in the
// file, so that the result is the same on every machine whatever its byte order: the size, the
// sample layout, each pixel as red, green, blue with row 0 at the top, and the decoded samples
// themselves, which a test can fingerprint without depending on how the file was compressed.
#ifndef ZELVO_TESTING_PNG_READER_H_
#define ZELVO_TESTING_PNG_READER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::testing {

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

struct DecodedPng {
  bool ok = false;
  unsigned width = 0;
  unsigned height = 0;
  unsigned bitDepth = 0;      // bits per sample: 8 or 16 (fewer are unpacked to 8)
  unsigned channels = 0;      // 1 grey or palette index, 2 grey and alpha, 3 RGB, 4 RGBA
  unsigned bitsPerPixel = 0;  // as stored: bitDepth x channels (8 for a palette image)
  // Every sample row after row, row 0 (the top) first, no padding; 16-bit samples most
  // significant byte first, as in the file. Palette images hold their indices.
  std::vector<uint8_t> samples;
  std::vector<Rgb> pixels;  // row 0 (the top) first; of 16-bit samples the upper 8 bits
  Rgb At(unsigned x, unsigned y) const { return pixels[x + size_t{y} * width]; }
};

// Decodes the file; `ok` is false when it cannot be read or is not a valid PNG.
DecodedPng ReadPng(const std::string& path);

// The same for a PNG file's bytes in memory.
DecodedPng ReadPngBytes(const std::string& bytes);

// The SHA-256 of `samples`, as lower-case hex: the same for every file that holds the same
// picture, however it was compressed.
std::string PixelsSha256(const DecodedPng& png);

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_PNG_READER_H_
