/*
 * Writes a colour map's shared PNG to disk. ColourPng::Bytes encodes the pixels under a mutex and
 * keeps the bytes for the last compression level it encoded. ColourPngFile holds a shared
 * reference to one ColourPng, so pictures sharing it reuse those bytes rather than encoding again
 * at the same level.
 */
#include "render/colour_png.h"

#include <cstdio>
#include <utility>

#include "core/live_status.h"
#include "core/output_file.h"
#include "core/utf8.h"
#include "render/image_file.h"

namespace zelvo {

namespace {

class ColourPngFile final : public Picture {
 public:
  explicit ColourPngFile(std::shared_ptr<const ColourPng> png) : png_(std::move(png)) {}

  bool Save(const std::wstring& fileName, int compressionLevel, std::string* error) const override {
    OutputFile file;
    // The file is opened before encoding, so a path that cannot be opened fails without paying for
    // the encoding.
    if (!file.Open(EncodeUtf8(fileName), error)) return false;
    const std::string* bytes;
    {
      const LiveStatusScope status;  // a sign of life on a terminal while the library encodes
      bytes = png_->Bytes(compressionLevel, error);
    }
    if (bytes == nullptr) return false;
    // A failed write is remembered by the file's stream and reported by Commit.
    std::fwrite(bytes->data(), 1, bytes->size(), file.Stream());
    return file.Commit(error);
  }

 private:
  std::shared_ptr<const ColourPng> png_;
};

}  // namespace

const std::string* ColourPng::Bytes(int compressionLevel, std::string* error) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (level_ == compressionLevel) return &bytes_;
  // The cache is marked empty before encoding, so if EncodePng fails or throws, a later call
  // encodes again.
  level_ = -1;
  if (!EncodePng({pixels_.Data(), pixels_.Width(), pixels_.Height(), PixelFormat::kBgr24},
                 compressionLevel, &bytes_, error)) {
    return nullptr;
  }
  level_ = compressionLevel;
  return &bytes_;
}

std::unique_ptr<Picture> ColourPngPicture(std::shared_ptr<const ColourPng> png) {
  return std::make_unique<ColourPngFile>(std::move(png));
}

}  // namespace zelvo
