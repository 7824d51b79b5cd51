/*
 * Checks the image writers by what they leave on disk. A full disk must make WriteImage fail with
 * the system's reason. SaveImage must write under a wide name that holds a non-ASCII character and
 * replace an older file. On every failure it must leave no file behind. The PngSizeRefusal table
 * pins the limit of 1000000 pixels to each side on its own.
 */
#include "render/save_png.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

// Two rows of two pixels, blue byte first: red and green on top, blue and white below. Read as
// 8-bit grey, kGrey uses only the first four bytes.
const uint8_t kPixels[2 * 2 * 3] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
const Image kColour{kPixels, 2, 2, PixelFormat::kBgr24};
const Image kGrey{kPixels, 2, 2, PixelFormat::kGrey8};

TEST(WritePngTest, FullDiskIsAFailure) {
  // The library's own file writer would report success here and leave a truncated file.
  FILE* full = std::fopen("/dev/full", "wb");
  // Every write to /dev/full fails with ENOSPC, whose text is the expected error.
  ASSERT_NE(full, nullptr);
  std::string error;
  EXPECT_FALSE(WriteImage(kColour, FileFormat::kPng, kDefaultCompressionLevel, full, &error));
  EXPECT_EQ(error, "No space left on device");
  std::fclose(full);
}

class SavePngTest : public ::testing::Test {
 protected:
  // The number of entries in the folder shows whether a temporary or partial file was left behind.
  size_t Entries() const { return folder_.Names().size(); }
  testing::TempFolder folder_;
};

TEST_F(SavePngTest, WritesUnderAWideNameAndReplacesAnOldFile) {
  // DecodeUtf8 turns this into the wide name, which SaveImage encodes back to these same bytes
  // when it opens the file.
  const std::string path = (folder_ / "Karte \xC3\xA4 Render.png").string();  // UTF-8
  {
    // An older file under the same name, which the save must replace.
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

// Each side is limited on its own, so 1000000 by 1000000 passes even though its product is far
// larger.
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

  // A folder under the target name makes the save fail with "Is a directory".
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
