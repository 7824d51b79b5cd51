#include "render/save_png.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "core/live_status.h"
#include "core/output_file.h"
#include "core/utf8.h"

namespace zelvo {

namespace {

// The library reports its failures only through a message callback, on the thread whose call
// failed; each thread keeps its own last message, so saves running side by side do not mix them.
thread_local std::string t_library_message;

void DLL_CALLCONV KeepMessage(FREE_IMAGE_FORMAT, const char* message) {
  t_library_message = message != nullptr ? message : "";
}

// Installs the callback once, before the first call into the library, and clears this thread's
// message.
void StartLibraryCall() {
  static const bool installed = (FreeImage_SetOutputMessage(KeepMessage), true);
  (void)installed;
  t_library_message.clear();
}

// What the library's writes go through: the stream and the first error a write met.
struct Sink {
  FILE* stream;
  int error;
};

unsigned DLL_CALLCONV SinkRead(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<Sink*>(handle)->stream));
}

unsigned DLL_CALLCONV SinkWrite(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  Sink& sink = *static_cast<Sink*>(handle);
  if (sink.error != 0) return 0;
  errno = 0;
  const size_t written = std::fwrite(buffer, size, count, sink.stream);
  if (written != count) sink.error = errno != 0 ? errno : EIO;
  return static_cast<unsigned>(written);
}

int DLL_CALLCONV SinkSeek(fi_handle handle, long offset, int origin) {
  return std::fseek(static_cast<Sink*>(handle)->stream, offset, origin);
}

long DLL_CALLCONV SinkTell(fi_handle handle) {
  return std::ftell(static_cast<Sink*>(handle)->stream);
}

// What the library's writes go through when it encodes into memory: the bytes and the place of
// the next write, which a seek may move back but not beyond the end.
struct MemorySink {
  std::string* bytes;
  size_t position;
};

unsigned DLL_CALLCONV MemoryRead(void*, unsigned, unsigned, fi_handle) { return 0; }

unsigned DLL_CALLCONV MemoryWrite(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  MemorySink& sink = *static_cast<MemorySink*>(handle);
  const size_t length = size_t{size} * count;
  const char* data = static_cast<const char*>(buffer);
  if (sink.position == sink.bytes->size()) {
    sink.bytes->append(data, length);
  } else {
    const size_t over = std::min(length, sink.bytes->size() - sink.position);
    sink.bytes->replace(sink.position, over, data, over);
    sink.bytes->append(data + over, length - over);
  }
  sink.position += length;
  return count;
}

int DLL_CALLCONV MemorySeek(fi_handle handle, long offset, int origin) {
  MemorySink& sink = *static_cast<MemorySink*>(handle);
  const long base = origin == SEEK_SET   ? 0
                    : origin == SEEK_CUR ? static_cast<long>(sink.position)
                                         : static_cast<long>(sink.bytes->size());
  if (base + offset < 0 || base + offset > static_cast<long>(sink.bytes->size())) return -1;
  sink.position = static_cast<size_t>(base + offset);
  return 0;
}

long DLL_CALLCONV MemoryTell(fi_handle handle) {
  return static_cast<long>(static_cast<MemorySink*>(handle)->position);
}

// Owns a bitmap of the library for one save.
struct Bitmap {
  FIBITMAP* handle;
  ~Bitmap() {
    if (handle != nullptr) FreeImage_Unload(handle);
  }
};

std::string LibraryFailure(const char* what) {
  std::string reason = what;
  if (!t_library_message.empty()) reason += ": " + t_library_message;
  return reason;
}

// The library's pixel type and bits per pixel of each format.
struct LibraryType {
  FREE_IMAGE_TYPE type;
  unsigned bitsPerPixel;
};

LibraryType LibraryTypeOf(PixelFormat format) {
  switch (format) {
    case PixelFormat::kBgr24:
      return {FIT_BITMAP, 24};
    case PixelFormat::kGrey8:
      return {FIT_BITMAP, 8};
    case PixelFormat::kGrey16:
      return {FIT_UINT16, 16};
    case PixelFormat::kFloat32:
      return {FIT_FLOAT, 32};
  }
  return {FIT_UNKNOWN, 0};
}

}  // namespace

int PngSaveFlags(int compressionLevel) {
  // Levels 1 to 9 go to zlib as they are; 0 has a flag of its own, since 0 asks for the default.
  return compressionLevel <= 0 ? PNG_Z_NO_COMPRESSION : compressionLevel;
}

namespace {

// Makes the library's bitmap of `image` and has the library encode it through `io`. Returns
// false, with the reason in *error, when the picture is too large for the format or the library,
// no bitmap was made or the library refused; whether the writes reached their end is the
// caller's to check.
bool Encode(const Image& image, FileFormat format, int compressionLevel, FreeImageIO& io,
            fi_handle handle, std::string* error) {
  if (format == FileFormat::kPng) {
    *error = PngSizeRefusal(image.width, image.height);
    if (!error->empty()) return false;
  }
  StartLibraryCall();
  const LibraryType type = LibraryTypeOf(image.format);
  const uint64_t pitch = uint64_t{image.width} * type.bitsPerPixel / 8;
  if (pitch > INT_MAX || image.height > INT_MAX) {
    *error = "the picture is too large for the image library";
    return false;
  }
  // The library copies the pixels into its own bitmap, whose rows run bottom-up; "top down"
  // tells it that row 0 of the buffer is the top. It does not write to the buffer.
  Bitmap bitmap{FreeImage_ConvertFromRawBitsEx(
      TRUE, static_cast<BYTE*>(const_cast<void*>(image.pixels)), type.type,
      static_cast<int>(image.width), static_cast<int>(image.height), static_cast<int>(pitch),
      type.bitsPerPixel, 0, 0, 0, TRUE)};
  if (bitmap.handle == nullptr) {
    *error = LibraryFailure("the image library could not make a bitmap");
    return false;
  }
  bool saved = false;
  switch (format) {
    case FileFormat::kPng:
      saved = FreeImage_SaveToHandle(FIF_PNG, bitmap.handle, &io, handle,
                                     PngSaveFlags(compressionLevel));
      break;
    case FileFormat::kTiff:
      saved = FreeImage_SaveToHandle(FIF_TIFF, bitmap.handle, &io, handle, TIFF_ADOBE_DEFLATE);
      break;
    case FileFormat::kExr:
      // Without EXR_FLOAT the library would store halves. The heights' low bits are noise to a
      // compressor: the library's lossless choices, zip and piz, save 3 % of the bytes of a
      // default map for 90 and 200 times the time of storing them as they are, and 3 to 7 times
      // what the whole float TIFF costs. A bitmap of floats gets the one channel Y.
      saved = FreeImage_SaveToHandle(FIF_EXR, bitmap.handle, &io, handle, EXR_FLOAT | EXR_NONE);
      break;
  }
  if (!saved) {
    *error = LibraryFailure("the image library could not encode the image");
    return false;
  }
  return true;
}

}  // namespace

bool WriteImage(const Image& image, FileFormat format, int compressionLevel, FILE* stream,
                std::string* error) {
  Sink sink{stream, 0};
  FreeImageIO io{SinkRead, SinkWrite, SinkSeek, SinkTell};
  std::string failure;
  const bool encoded = Encode(image, format, compressionLevel, io, &sink, &failure);
  if (sink.error == 0 && std::fflush(stream) != 0) sink.error = errno != 0 ? errno : EIO;
  // A failed write is the cause when there is one: the library's own message would follow from it.
  if (sink.error != 0) {
    *error = std::strerror(sink.error);
    return false;
  }
  if (!encoded) {
    *error = failure;
    return false;
  }
  return true;
}

bool EncodePng(const Image& image, int compressionLevel, std::string* bytes, std::string* error) {
  bytes->clear();
  MemorySink sink{bytes, 0};
  FreeImageIO io{MemoryRead, MemoryWrite, MemorySeek, MemoryTell};
  return Encode(image, FileFormat::kPng, compressionLevel, io, &sink, error);
}

bool SaveImage(const Image& image, FileFormat format, int compressionLevel,
               const std::wstring& fileName, std::string* error) {
  OutputFile file;
  if (!file.Open(EncodeUtf8(fileName), error)) return false;
  const LiveStatusScope status;  // a sign of life on a terminal while the library encodes
  if (!WriteImage(image, format, compressionLevel, file.Stream(), error)) return false;
  return file.Commit(error);
}

}  // namespace zelvo
