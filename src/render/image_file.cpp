#include "render/image_file.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/error_text.h"
#include "core/live_status.h"
#include "core/output_file.h"
#include "core/raster.h"
#include "core/utf8.h"

namespace zelvo {

namespace {

// What the image libraries said during one save: the first message, cut to fit. A library that
// says anything while it writes has met a failure, whatever its call returns: the libraries are
// known to report success over failed allocations and writes. Nothing here allocates, so that a
// library can report a lack of memory.
struct LibraryMessages {
  bool any = false;
  char first[200] = "";
};

// The one handler of every message of the libraries: kept for the save it belongs to, never
// printed. Messages outside a save are dropped.
void Keep(LibraryMessages* messages, const char* module, const char* format, va_list arguments) {
  if (messages == nullptr || messages->any) return;
  messages->any = true;
  int length = 0;
  if (module != nullptr && module[0] != '\0') {
    length = std::snprintf(messages->first, sizeof(messages->first), "%s: ", module);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(messages->first)) length = 0;
  }
  std::vsnprintf(messages->first + length, sizeof(messages->first) - length, format, arguments);
}

// The image library has one message callback for the process, without a context: it finds the
// save that the message belongs to through this thread's pointer to it, a plain pointer, which
// leaves the thread nothing to destroy at its end.
thread_local LibraryMessages* t_messages = nullptr;

void KeepFormatted(LibraryMessages* messages, const char* module, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Keep(messages, module, format, arguments);
  va_end(arguments);
}

void DLL_CALLCONV KeepImageLibraryMessage(FREE_IMAGE_FORMAT, const char* message) {
  KeepFormatted(t_messages, nullptr, "%s", message != nullptr ? message : "");
}

int KeepTiffMessage(TIFF*, void* messages, const char* module, const char* format,
                    va_list arguments) {
  Keep(static_cast<LibraryMessages*>(messages), module, format, arguments);
  return 1;  // handled: not passed on to the handlers that print
}

// Points this thread's messages at `messages` for the scope of one save.
class MessageScope {
 public:
  explicit MessageScope(LibraryMessages& messages) {
    static const bool installed = (FreeImage_SetOutputMessage(KeepImageLibraryMessage), true);
    (void)installed;
    t_messages = &messages;
  }
  ~MessageScope() { t_messages = nullptr; }
  MessageScope(const MessageScope&) = delete;
  MessageScope& operator=(const MessageScope&) = delete;
};

// Where the libraries' writes go: the stream, and the first write or seek that failed there.
// Each write and seek starts by clearing errno; an ENOMEM found there first is kept, as a sign
// that an allocation of the library failed since the last one.
struct Sink {
  FILE* stream;
  int error = 0;
  bool allocationFailed = false;
  void Failed() {
    if (error == 0) error = errno != 0 ? errno : EIO;
  }
  void NoteAllocation() {
    if (errno == ENOMEM) allocationFailed = true;
  }
};

Sink& SinkOf(void* handle) { return *static_cast<Sink*>(handle); }

size_t SinkWrite(Sink& sink, const void* data, size_t size) {
  sink.NoteAllocation();
  if (sink.error != 0) return 0;
  errno = 0;
  const size_t written = std::fwrite(data, 1, size, sink.stream);
  if (written != size) sink.Failed();
  return written;
}

bool SinkSeek(Sink& sink, int64_t offset, int origin) {
  sink.NoteAllocation();
  if (sink.error != 0) return false;
  errno = 0;
  if (fseeko(sink.stream, static_cast<off_t>(offset), origin) == 0) return true;
  sink.Failed();
  return false;
}

// The image library's view of the sink.
unsigned DLL_CALLCONV ImageRead(void*, unsigned, unsigned, fi_handle) { return 0; }

unsigned DLL_CALLCONV ImageWrite(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  if (size == 0) return count;
  return static_cast<unsigned>(SinkWrite(SinkOf(handle), buffer, size_t{size} * count) / size);
}

int DLL_CALLCONV ImageSeek(fi_handle handle, long offset, int origin) {
  return SinkSeek(SinkOf(handle), offset, origin) ? 0 : -1;
}

long DLL_CALLCONV ImageTell(fi_handle handle) {
  return static_cast<long>(ftello(SinkOf(handle).stream));
}

// The TIFF library's view of the sink.
tmsize_t TiffRead(thandle_t, void*, tmsize_t) { return -1; }

tmsize_t TiffWrite(thandle_t handle, void* data, tmsize_t size) {
  if (size <= 0) return 0;
  const size_t written = SinkWrite(SinkOf(handle), data, static_cast<size_t>(size));
  return written == static_cast<size_t>(size) ? size : -1;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int origin) {
  Sink& sink = SinkOf(handle);
  if (!SinkSeek(sink, static_cast<int64_t>(offset), origin)) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(sink.stream));
}

int TiffClose(thandle_t) { return 0; }  // the stream belongs to the caller

toff_t TiffSize(thandle_t handle) {
  Sink& sink = SinkOf(handle);
  const off_t at = ftello(sink.stream);
  if (at < 0 || !SinkSeek(sink, 0, SEEK_END)) return 0;
  const off_t end = ftello(sink.stream);
  SinkSeek(sink, at, SEEK_SET);
  return end < 0 ? 0 : static_cast<toff_t>(end);
}

int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// What the image library's writes go through when it encodes into memory: the bytes, the place of
// the next write, which a seek may move back but not beyond the end, and whether memory ran out.
struct MemorySink {
  std::string* bytes;
  size_t position = 0;
  bool failed = false;
};

unsigned DLL_CALLCONV MemoryRead(void*, unsigned, unsigned, fi_handle) { return 0; }

unsigned DLL_CALLCONV MemoryWrite(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  MemorySink& sink = *static_cast<MemorySink*>(handle);
  const size_t length = size_t{size} * count;
  const char* data = static_cast<const char*>(buffer);
  if (sink.failed) return 0;
  try {  // nothing may be thrown through the library
    const size_t over = std::min(length, sink.bytes->size() - sink.position);
    sink.bytes->replace(sink.position, over, data, over);
    sink.bytes->append(data + over, length - over);
  } catch (...) {
    sink.failed = true;
    return 0;
  }
  sink.position += length;
  return count;
}

int DLL_CALLCONV MemorySeek(fi_handle handle, long offset, int origin) {
  MemorySink& sink = *static_cast<MemorySink*>(handle);
  const long base = origin == SEEK_CUR   ? static_cast<long>(sink.position)
                    : origin == SEEK_END ? static_cast<long>(sink.bytes->size())
                                         : 0;
  const long target = base + offset;
  if (target < 0 || static_cast<size_t>(target) > sink.bytes->size()) return -1;
  sink.position = static_cast<size_t>(target);
  return 0;
}

long DLL_CALLCONV MemoryTell(fi_handle handle) {
  return static_cast<long>(static_cast<MemorySink*>(handle)->position);
}

// The reason a save failed: a failed write names the system's reason, else the library's first
// message says what went wrong.
bool Failure(const Sink& sink, const LibraryMessages& messages, const char* what,
             std::string* error) {
  if (sink.error != 0) {
    *error = ErrorText(sink.error);
  } else {
    *error = what;
    if (messages.any) *error += std::string(": ") + messages.first;
  }
  return false;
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
    case PixelFormat::kRgba32:
      return {FIT_BITMAP, 32};
    case PixelFormat::kIndex8:
      return {FIT_BITMAP, 8};
  }
  return {FIT_UNKNOWN, 0};
}

// Owns a bitmap of the library for one save.
struct Bitmap {
  FIBITMAP* handle;
  ~Bitmap() {
    if (handle != nullptr) FreeImage_Unload(handle);
  }
};

constexpr char kNoBitmap[] = "the image library could not make a bitmap";
constexpr char kNotEncoded[] = "the image library could not encode the image";

// Makes the library's bitmap of `image`, fills it and has the library encode it as `format`
// (kPng or kExr) through `io`. Returns false, with the reason in *error, when the picture is too
// large for the library, no bitmap was made, the library refused or said anything, or a write
// or seek of `sink` failed.
bool Encode(const Image& image, FileFormat format, int compressionLevel, FreeImageIO& io,
            fi_handle handle, const Sink& sink, LibraryMessages& messages, std::string* error) {
  const LibraryType type = LibraryTypeOf(image.format);
  const uint64_t rowBytes = uint64_t{image.width} * type.bitsPerPixel / 8;
  if (rowBytes > INT_MAX - 3 || image.height > INT_MAX) {
    *error = "the picture is too large for the image library";
    return false;
  }
  // The library's bitmap holds its rows bottom-up; they are copied in here, row 0 of the picture
  // last, rather than by the library's own flip, which carries on over a failed allocation. The
  // rows are kept in a raster that the bitmap only wraps: a bitmap of the library's own is zeroed
  // first, in fresh heap pages faulted in one at a time, which cost a default map's two files
  // about a tenth of the run. Where that raster cannot be had, the library makes its own.
  const uint64_t pitch = (rowBytes + 3) / 4 * 4;
  Raster<uint8_t> rows(static_cast<uint32_t>(pitch), image.height);  // pitch <= INT_MAX
  errno = 0;
  Bitmap bitmap{rows.Data() != nullptr
                    ? FreeImage_ConvertFromRawBitsEx(
                          FALSE, rows.Data(), type.type, static_cast<int>(image.width),
                          static_cast<int>(image.height), static_cast<int>(pitch),
                          type.bitsPerPixel, 0, 0, 0, FALSE)
                    : FreeImage_AllocateT(type.type, static_cast<int>(image.width),
                                          static_cast<int>(image.height), type.bitsPerPixel)};
  if (bitmap.handle != nullptr && errno == ENOMEM) {
    // A bitmap made although an allocation inside failed lacks its table of metadata, and every
    // later use, even its release, would crash: it is left unreleased, once, in a process that
    // is short of memory.
    bitmap.handle = nullptr;
    return Failure(sink, messages, kNoBitmap, error);
  }
  if (bitmap.handle == nullptr || messages.any) return Failure(sink, messages, kNoBitmap, error);
  if (image.format == PixelFormat::kGrey8) {
    // The linear grey palette: a stored value v shows as the grey (v, v, v).
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.handle);
    if (palette == nullptr) return Failure(sink, messages, kNoBitmap, error);
    for (unsigned v = 0; v < 256; ++v) {
      palette[v].rgbRed = palette[v].rgbGreen = palette[v].rgbBlue = static_cast<BYTE>(v);
    }
  }
  if (image.format == PixelFormat::kIndex8) {
    // The image's palette, the rest of the library's 256 entries black.
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.handle);
    if (palette == nullptr) return Failure(sink, messages, kNoBitmap, error);
    for (unsigned v = 0; v < 256; ++v) {
      const PaletteColour c = v < image.paletteSize ? image.palette[v] : PaletteColour{0, 0, 0};
      palette[v].rgbRed = c.red;
      palette[v].rgbGreen = c.green;
      palette[v].rgbBlue = c.blue;
      palette[v].rgbReserved = 0;
    }
  }
  const uint8_t* pixels = static_cast<const uint8_t*>(image.pixels);
  for (uint32_t y = 0; y < image.height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap.handle, static_cast<int>(image.height - 1 - y));
    const uint8_t* row = pixels + y * rowBytes;
    if (image.format == PixelFormat::kRgba32) {
      // The library's 32-bit pixels are in the machine's order of its RGBQUAD: blue, green, red,
      // alpha on a little-endian machine.
      for (uint32_t x = 0; x < image.width; ++x) {
        RGBQUAD& quad = reinterpret_cast<RGBQUAD*>(line)[x];
        quad.rgbRed = row[4 * x];
        quad.rgbGreen = row[4 * x + 1];
        quad.rgbBlue = row[4 * x + 2];
        quad.rgbReserved = row[4 * x + 3];
      }
    } else {
      std::memcpy(line, row, static_cast<size_t>(rowBytes));
    }
  }
  // Without EXR_FLOAT the library would store halves. The heights' low bits are noise to a
  // compressor: of the library's choices for floats, the lossless ones, zip and piz (it has no
  // rle or single-line zip; pxr24 and b44 would round the heights), save 3.5 % and 2 % of the
  // bytes of a default map, for 16 and 40 times the time of storing them as they are: 2.3 and 6
  // times what the whole float TIFF costs, whatever zlib's level (zelvo_stages_bench
  // --benchmark_filter=Encode). A bitmap of floats gets the one channel Y.
  errno = 0;
  const bool saved =
      format == FileFormat::kExr
          ? FreeImage_SaveToHandle(FIF_EXR, bitmap.handle, &io, handle, EXR_FLOAT | EXR_NONE)
          : FreeImage_SaveToHandle(FIF_PNG, bitmap.handle, &io, handle,
                                   PngSaveFlags(compressionLevel));
  if (!saved || sink.error != 0 || messages.any) {
    return Failure(sink, messages, kNotEncoded, error);
  }
  if (format == FileFormat::kExr && (sink.allocationFailed || errno == ENOMEM)) {
    // The library turns the rows over for EXR; a turn that finds no memory is skipped without a
    // word, and the file written upside down. Any allocation of the save that failed counts.
    return Failure(sink, messages, kNotEncoded, error);
  }
  return true;
}

// The float heights, written with the TIFF library itself: every call is checked.
bool WriteFloatTiff(const Image& image, FILE* stream, LibraryMessages& messages,
                    std::string* error) {
  Sink sink{stream};
  const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
  if (options == nullptr) return Failure(sink, messages, kNotEncoded, error);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepTiffMessage, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), KeepTiffMessage, &messages);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
      TIFFClientOpenExt("heights", "w", &sink, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                        TiffMap, TiffUnmap, options.get()),
      TIFFClose);
  const std::unique_ptr<float[]> row(new (std::nothrow) float[image.width]);
  // Each step counts only if the library says nothing: it reports some failures only by message.
  bool ok = tiff != nullptr && row != nullptr;
  const auto step = [&](bool done) { ok = ok && done && !messages.any && sink.error == 0; };
  // The layout: one 32-bit float sample a pixel, deflate-compressed strips, top row first.
  const auto set = [&](uint32_t tag, auto value) {
    if (ok) step(TIFFSetField(tiff.get(), tag, value) == 1);
  };
  set(TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  set(TIFFTAG_SUBFILETYPE, 0);
  set(TIFFTAG_IMAGEWIDTH, image.width);
  set(TIFFTAG_IMAGELENGTH, image.height);
  set(TIFFTAG_BITSPERSAMPLE, 32);
  set(TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  set(TIFFTAG_SAMPLESPERPIXEL, 1);
  set(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  set(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  set(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  set(TIFFTAG_XRESOLUTION, 72.0);
  set(TIFFTAG_YRESOLUTION, 72.0);
  set(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (ok) set(TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff.get(), UINT32_MAX));
  // Each row is copied first: the library may change what it is given.
  const float* heights = static_cast<const float*>(image.pixels);
  for (uint32_t y = 0; ok && y < image.height; ++y) {
    std::memcpy(row.get(), heights + size_t{y} * image.width, size_t{image.width} * sizeof(float));
    step(TIFFWriteScanline(tiff.get(), row.get(), y, 0) == 1);
  }
  if (ok) step(TIFFFlush(tiff.get()) == 1);
  if (tiff != nullptr) {
    // After a failure nothing more is written: closing would write the directory, which the
    // library cannot always do after a failed allocation (it crashes).
    if (!ok) TIFFSetMode(tiff.get(), O_RDONLY);
    TIFFClose(tiff.release());
  }
  if (ok && std::fflush(stream) != 0) sink.Failed();
  if (!ok || sink.error != 0 || messages.any) return Failure(sink, messages, kNotEncoded, error);
  return true;
}

// The RAW file: the 16-bit values as they are on a little-endian machine, swapped a row at a time
// on a big-endian one.
bool WriteRaw(const Image& image, FILE* stream, std::string* error) {
  const size_t width = image.width;
  std::vector<uint16_t> swapped;  // one row in file order, on a big-endian machine only
  if constexpr (std::endian::native != std::endian::little) swapped.resize(width);
  errno = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint16_t* row = static_cast<const uint16_t*>(image.pixels) + y * width;
    if constexpr (std::endian::native != std::endian::little) {
      for (size_t x = 0; x < width; ++x) {
        swapped[x] = static_cast<uint16_t>((row[x] >> 8) | (row[x] << 8));
      }
      row = swapped.data();
    }
    if (std::fwrite(row, sizeof(uint16_t), width, stream) != width) break;
  }
  if (!std::ferror(stream) && std::fflush(stream) == 0) return true;
  *error = ErrorText(errno != 0 ? errno : EIO);
  return false;
}

}  // namespace

int PngSaveFlags(int compressionLevel) {
  // Levels 1 to 9 go to zlib as they are; 0 has a flag of its own, since 0 asks for the default.
  return compressionLevel <= 0 ? PNG_Z_NO_COMPRESSION : compressionLevel;
}

bool WriteImage(const Image& image, FileFormat format, int compressionLevel, FILE* stream,
                std::string* error) {
  if (format == FileFormat::kRaw) return WriteRaw(image, stream, error);
  if (format == FileFormat::kPng) {
    *error = PngSizeRefusal(image.width, image.height);
    if (!error->empty()) return false;
  }
  LibraryMessages messages;
  const MessageScope scope(messages);
  if (format == FileFormat::kTiff) return WriteFloatTiff(image, stream, messages, error);
  Sink sink{stream};
  FreeImageIO io{ImageRead, ImageWrite, ImageSeek, ImageTell};
  if (!Encode(image, format, compressionLevel, io, &sink, sink, messages, error)) return false;
  if (std::fflush(stream) != 0) {
    sink.Failed();
    return Failure(sink, messages, kNotEncoded, error);
  }
  return true;
}

bool EncodePng(const Image& image, int compressionLevel, std::string* bytes, std::string* error) {
  *error = PngSizeRefusal(image.width, image.height);
  if (!error->empty()) return false;
  bytes->clear();
  LibraryMessages messages;
  const MessageScope scope(messages);
  MemorySink memory{bytes};
  FreeImageIO io{MemoryRead, MemoryWrite, MemorySeek, MemoryTell};
  const Sink noFile{nullptr};
  const bool encoded =
      Encode(image, FileFormat::kPng, compressionLevel, io, &memory, noFile, messages, error);
  if (memory.failed) throw std::bad_alloc();
  return encoded;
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
