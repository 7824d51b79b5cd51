#include "render/save_png.h"

#include <FreeImage.h>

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

bool WriteImage(const Image& image, FileFormat format, int compressionLevel, FILE* stream,
                std::string* error) {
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
  Sink sink{stream, 0};
  FreeImageIO io{SinkRead, SinkWrite, SinkSeek, SinkTell};
  const bool saved =
      format == FileFormat::kPng
          ? FreeImage_SaveToHandle(FIF_PNG, bitmap.handle, &io, &sink,
                                   PngSaveFlags(compressionLevel))
          : FreeImage_SaveToHandle(FIF_TIFF, bitmap.handle, &io, &sink, TIFF_ADOBE_DEFLATE);
  if (sink.error == 0 && std::fflush(stream) != 0) sink.error = errno != 0 ? errno : EIO;
  if (sink.error != 0) {
    *error = std::strerror(sink.error);
    return false;
  }
  if (!saved) {
    *error = LibraryFailure("the image library could not encode the image");
    return false;
  }
  return true;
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
