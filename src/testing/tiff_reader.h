// Reads a float TIFF file back for the tests through libtiff itself, not through the image
// library that wrote it: its layout tags and each value, row 0 at the top.
#ifndef ZELVO_TESTING_TIFF_READER_H_
#define ZELVO_TESTING_TIFF_READER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::testing {

struct DecodedTiff {
  bool ok = false;  // the file opened and its tags were read
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samplesPerPixel = 0;
  uint16_t bitsPerSample = 0;
  uint16_t sampleFormat = 0;  // 3 for IEEE floating point
  uint16_t compression = 0;
  std::vector<float> values;  // filled only for one 32-bit float sample a pixel; top row first
  float At(uint32_t x, uint32_t y) const { return values[x + size_t{y} * width]; }
};

DecodedTiff ReadFloatTiff(const std::string& path);

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_TIFF_READER_H_
