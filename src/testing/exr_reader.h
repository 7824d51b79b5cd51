// Reads an EXR file back for the tests through the OpenEXR library itself, not through the image
// library that wrote it: its channels, compression and line order, and the values of its Y
// channel as 32-bit floats, row 0 at the top.
#ifndef ZELVO_TESTING_EXR_READER_H_
#define ZELVO_TESTING_EXR_READER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::testing {

struct DecodedExr {
  bool ok = false;  // the file opened and its header was read
  std::string error;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<std::string> channels;  // each channel's name, then ":float", ":half" or ":uint"
  std::string compression;            // "none", "rle", "zips", "zip", "piz" (all lossless), ...
  bool increasingY = false;           // the rows are stored top row first
  std::vector<float> values;          // the Y channel, top row first; empty without one
};

// Whether the tests were built with OpenEXR (a cross build may be without it); without it,
// ReadExr reads nothing.
#if defined(ZELVO_HAVE_OPENEXR)
inline constexpr bool kExrReader = true;
#else
inline constexpr bool kExrReader = false;
#endif

DecodedExr ReadExr(const std::string& path);

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_EXR_READER_H_
