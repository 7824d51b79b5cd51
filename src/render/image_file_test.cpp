#include "render/image_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "testing/png_reader.h"
#include "testing/temp_folder.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

const uint8_t kPixels[2 * 2 * 3] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
const Image kColour{kPixels, 2, 2, PixelFormat::kBgr24};
const Image kGrey{kPixels, 2, 2, PixelFormat::kGrey8};

// A disk for the encoders: it takes `room` bytes, then fails every write with `writeError`;
// with `seekError`, every seek fails.
struct Disk {
  size_t room = SIZE_MAX;
  int writeError = 0;
  int seekError = 0;
  size_t at = 0;

  FILE* Open() {
    const cookie_io_functions_t functions{nullptr, Write, Seek, nullptr};
    return fopencookie(this, "wb", functions);
  }
  static ssize_t Write(void* cookie, const char*, size_t size) {
    Disk& disk = *static_cast<Disk*>(cookie);
    if (disk.at + size > disk.room) {
      errno = disk.writeError;
      return 0;
    }
    disk.at += size;
    return static_cast<ssize_t>(size);
  }
  static int Seek(void* cookie, off64_t* offset, int whence) {
    Disk& disk = *static_cast<Disk*>(cookie);
    if (disk.seekError != 0) {
      errno = disk.seekError;
      return -1;
    }
    disk.at = static_cast<size_t>(whence == SEEK_SET ? *offset : disk.at + *offset);
    *offset = static_cast<off64_t>(disk.at);
    return 0;
  }
};

// A write or seek that fails is a failure of the save, with the system's reason, whatever the
// image library makes of it; the libraries' own messages stay out of the reason then.
TEST(WriteImageTest, FailedWritesAndSeeks) {
  const float heights[4] = {0.5f, -1.0f, 2.0f, 0.25f};
  const uint16_t levels[4] = {1, 2, 3, 4};
  const struct {
    const char* kind;
    Image image;
    FileFormat format;
  } images[] = {
      {"colour", kColour, FileFormat::kPng},
      {"8-bit grey", kGrey, FileFormat::kPng},
      {"16-bit grey", {levels, 2, 2, PixelFormat::kGrey16}, FileFormat::kPng},
      {"float", {heights, 2, 2, PixelFormat::kFloat32}, FileFormat::kTiff},
  };
  static const struct {
    const char* disk;
    size_t room;
    int writeError;
    int seekError;
    const char* png;   // the reason for a PNG file, "" when it is written
    const char* tiff;  // the same for a TIFF file
  } disks[] = {
      {"full", 0, ENOSPC, 0, "No space left on device", "No space left on device"},
      {"past the file-size limit", 40, EFBIG, 0, "File too large", "File too large"},
      // A PNG file is written straight through; a TIFF file goes back for its directory.
      {"that cannot seek", SIZE_MAX, 0, EIO, "", "Input/output error"},
  };
  for (const auto& image : images) {
    for (const auto& d : disks) {
      Disk disk{d.room, d.writeError, d.seekError};
      FILE* stream = disk.Open();
      ASSERT_NE(stream, nullptr);
      std::string error;
      const bool written = WriteImage(image.image, image.format, 6, stream, &error);
      std::fclose(stream);
      const std::string reason = image.format == FileFormat::kPng ? d.png : d.tiff;
      EXPECT_EQ(written, reason.empty()) << image.kind << " on a disk " << d.disk;
      EXPECT_EQ(error, reason) << image.kind << " on a disk " << d.disk;
    }
  }
}

// PNG bytes made in memory are those of the file, at every zlib level and for each pixel format
// a texture could have.
TEST(EncodePngTest, SameBytesAsTheFile) {
  for (const Image& image : {kColour, kGrey}) {
    for (const int level : {0, 1, 9}) {
      FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      std::string error;
      ASSERT_TRUE(WriteImage(image, FileFormat::kPng, level, file, &error)) << error;
      std::string written(static_cast<size_t>(std::ftell(file)), '\0');
      std::rewind(file);
      ASSERT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
      std::fclose(file);
      std::string bytes = "old bytes, replaced";
      ASSERT_TRUE(EncodePng(image, level, &bytes, &error)) << error;
      EXPECT_EQ(bytes, written) << "level " << level;
    }
  }
  std::string bytes;
  std::string error;
  EXPECT_FALSE(EncodePng({kPixels, 1'000'001, 1, PixelFormat::kGrey8}, 1, &bytes, &error));
  EXPECT_EQ(error, "a PNG file holds at most 1000000 pixels on a side");
}

class SavePngTest : public ::testing::Test {
 protected:
  size_t Entries() const { return folder_.Names().size(); }
  testing::TempFolder folder_;
};

TEST_F(SavePngTest, WritesUnderAWideNameAndReplacesAnOldFile) {
  const std::string path = (folder_ / "Karte \xC3\xA4 Render.png").string();  // UTF-8
  {
    std::FILE* old = std::fopen(path.c_str(), "wb");
    std::fputs("old", old);
    std::fclose(old);
  }
  std::string error;
  ASSERT_TRUE(
      SaveImage(kColour, FileFormat::kPng, kDefaultCompressionLevel, DecodeUtf8(path), &error))
      << error;
  const testing::DecodedPng png = testing::ReadPng(path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.At(0, 0), (testing::Rgb{255, 0, 0}));  // blue-first bytes 0, 0, 255 are red
  EXPECT_EQ(png.At(1, 1), (testing::Rgb{255, 255, 255}));
  EXPECT_EQ(Entries(), 1u);
}

TEST(PngSizeRefusalTest, Table) {
  static const struct {
    uint64_t width, height;
    bool refused;
  } cases[] = {
      {1, 1, false},      {1000000, 1000000, false}, {1000001, 1, true},
      {1, 1000001, true}, {UINT32_MAX, 2, true},
  };
  for (const auto& c : cases) {
    const std::string reason = PngSizeRefusal(c.width, c.height);
    EXPECT_EQ(reason, c.refused ? "a PNG file holds at most 1000000 pixels on a side" : "")
        << c.width << " x " << c.height;
  }
}

TEST_F(SavePngTest, FailuresLeaveNoFileBehind) {
  std::string error;
  EXPECT_FALSE(SaveImage(kColour, FileFormat::kPng, kDefaultCompressionLevel,
                         (folder_ / "missing" / "a.png").wstring(), &error));
  EXPECT_EQ(error, "No such file or directory");

  fs::create_directory(folder_.Path() / "taken.png");
  EXPECT_FALSE(SaveImage(kGrey, FileFormat::kPng, kDefaultCompressionLevel,
                         (folder_ / "taken.png").wstring(), &error));
  EXPECT_EQ(error, "Is a directory");
  EXPECT_EQ(Entries(), 1u);  // only the folder: no temporary file

  // Refused before it reaches the encoder.
  const std::vector<uint8_t> wide(1000001);
  EXPECT_FALSE(SaveImage({wide.data(), 1000001, 1, PixelFormat::kGrey8}, FileFormat::kPng,
                         kDefaultCompressionLevel, (folder_ / "wide.png").wstring(), &error));
  EXPECT_EQ(error, "a PNG file holds at most 1000000 pixels on a side");
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace zelvo
