/*
 * Reads an EXR file's header and its Y channel through OpenEXR into a DecodedExr. The file's size
 * comes from the data window, followed by each channel's name and type, the compression name and
 * the line order, and then ok is set. Pixels are read only after that, and only when a Y channel
 * exists. Any exception from the library clears ok and keeps its message in error, but fields
 * filled before the exception stay as they were.
 */
#include "testing/exr_reader.h"

#if defined(ZELVO_HAVE_OPENEXR)
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfCompression.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#endif

#include <exception>

namespace zelvo::testing {

#if !defined(ZELVO_HAVE_OPENEXR)
// Without OpenEXR, every call returns ok false with this error.
DecodedExr ReadExr(const std::string&) { return {.error = "built without OpenEXR"}; }
#else
DecodedExr ReadExr(const std::string& path) {
  DecodedExr exr;
  try {
    Imf::InputFile file(path.c_str());
    const Imf::Header& header = file.header();
    const Imath::Box2i window = header.dataWindow();
    exr.width = static_cast<uint32_t>(window.max.x - window.min.x + 1);
    exr.height = static_cast<uint32_t>(window.max.y - window.min.y + 1);
    for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel) {
      const Imf::PixelType type = channel.channel().type;
      exr.channels.push_back(std::string(channel.name()) + (type == Imf::FLOAT  ? ":float"
                                                            : type == Imf::HALF ? ":half"
                                                                                : ":uint"));
    }
    static const char* const kNames[] = {"none",  "rle", "zips", "zip",  "piz",
                                         "pxr24", "b44", "b44a", "dwaa", "dwab"};
    const int compression = static_cast<int>(header.compression());
    // The compression enum's value indexes the name table, and any value outside the table reads
    // as unknown.
    exr.compression = compression >= 0 && compression < 10 ? kNames[compression] : "unknown";
    exr.increasingY = header.lineOrder() == Imf::INCREASING_Y;
    exr.ok = true;
    // A file without a Y channel still counts as read: ok stays true and values stays empty.
    if (header.channels().findChannel("Y") == nullptr) return exr;
    exr.values.resize(size_t{exr.width} * exr.height);
    Imf::FrameBuffer frame;
    // The slice is addressed by the data window's coordinates, which need not start at 0.
    char* origin = reinterpret_cast<char*>(exr.values.data()) -
                   (window.min.x + static_cast<ptrdiff_t>(window.min.y) * exr.width) *
                       static_cast<ptrdiff_t>(sizeof(float));
    // For example, a window starting at (2, 3) and 10 wide moves origin back (2 + 3 × 10) × 4 =
    // 128 bytes, so pixel (2, 3) lands in values[0]. The stride of one row of floats keeps the
    // rows packed.
    frame.insert("Y", Imf::Slice(Imf::FLOAT, origin, sizeof(float), sizeof(float) * exr.width));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
  } catch (const std::exception& e) {
    exr.ok = false;
    exr.error = e.what();
  }
  return exr;
}

#endif

}  // namespace zelvo::testing
