// Image export in the page, which writes no files: the pictures it offers for download are
// encoded by the browser. Stands in for render/image_file.cpp, the unit that calls the image
// library, which the page leaves out; every save fails and says why.
#include "render/image_file.h"

namespace zelvo {

namespace {
constexpr const char* kNoFiles = "the page writes no files";
}  // namespace

bool WriteImage(const Image&, FileFormat, int, FILE*, std::string* error) {
  *error = kNoFiles;
  return false;
}

bool EncodePng(const Image&, int, std::string*, std::string* error) {
  *error = kNoFiles;
  return false;
}

bool SaveImage(const Image&, FileFormat, int, const std::wstring&, std::string* error) {
  *error = kNoFiles;
  return false;
}

}  // namespace zelvo
