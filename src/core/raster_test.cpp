#include "core/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "render/colour.h"

namespace zelvo {
namespace {

TEST(RasterTest, RowsFollowEachOtherWithoutGaps) {
  static const struct {
    uint32_t width, height;
  } shapes[] = {{2, 2}, {5, 3}, {1025, 3}, {1500, 1500}};  // the last is mapped in huge pages
  for (const auto& s : shapes) {
    Raster<float> raster(s.width, s.height);
    ASSERT_NE(raster.Data(), nullptr) << s.width << "x" << s.height;
    EXPECT_EQ(&raster.At(s.width - 1, s.height - 1), raster.Data() + s.width * s.height - 1);
    EXPECT_EQ(&raster.At(0, 1), &raster.At(s.width - 1, 0) + 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raster.Data()) % alignof(float), 0u);
    raster.At(s.width - 1, s.height - 1) = 1.5f;  // the whole block is usable
  }
}

TEST(RasterTest, ColourMapStartsMagenta) {
  Raster<Colour> raster(7, 3);
  ASSERT_NE(raster.Data(), nullptr);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(raster.Data());
  for (size_t i = 0; i < 7 * 3; ++i) {
    EXPECT_EQ(bytes[3 * i], 255) << i;
    EXPECT_EQ(bytes[3 * i + 1], 0) << i;
    EXPECT_EQ(bytes[3 * i + 2], 255) << i;
  }
}

TEST(RasterTest, ReleaseEmptiesOnce) {
  Raster<uint8_t> raster(4, 3);
  raster.Release();
  EXPECT_EQ(raster.Data(), nullptr);
  EXPECT_EQ(raster.Width(), 0u);
  EXPECT_EQ(raster.Height(), 0u);
  raster.Release();
  EXPECT_EQ(raster.Width(), 0u);
}

TEST(RasterTest, TooLargeIsEmptyAndKeepsItsSize) {
  // 65536 x 65536 floats is 16 GiB, beyond the 32-bit byte count.
  Raster<float> raster(65536, 65536);
  EXPECT_EQ(raster.Data(), nullptr);
  EXPECT_EQ(raster.Width(), 65536u);
  raster.Release();  // nothing to give back
  EXPECT_EQ(raster.Width(), 65536u);
  EXPECT_EQ(Raster<float>::ByteSize(UINT32_MAX, UINT32_MAX), UINT64_MAX);
}

// A released large block is kept and handed to the next raster that fits in it. Reused memory
// still holds the old pixels: a colour map made in it must start all magenta again, all of it
// must be usable, and it must never be handed out twice.
TEST(RasterTest, ReusedMemoryIsFreshAndNeverShared) {
  constexpr uint32_t kSide = 1024;  // 4 MiB of floats, 3 MiB of colours
  const void* kept;
  {
    Raster<float> heights(kSide, kSide);
    ASSERT_NE(heights.Data(), nullptr);
    std::memset(heights.Data(), 0x5A, heights.Count() * sizeof(float));
    kept = heights.Data();
  }
  Raster<Colour> colours(kSide, kSide);
  ASSERT_EQ(static_cast<const void*>(colours.Data()), kept) << "the released block is reused";
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(colours.Data());
  size_t notMagenta = 0;
  for (size_t i = 0; i < colours.Count(); ++i) {
    notMagenta += bytes[3 * i] != 255 || bytes[3 * i + 1] != 0 || bytes[3 * i + 2] != 255;
  }
  EXPECT_EQ(notMagenta, 0u);

  // The spare is in use now: the next raster gets memory of its own.
  Raster<Colour> other(kSide, kSide);
  ASSERT_NE(other.Data(), nullptr);
  const uint8_t* a = reinterpret_cast<const uint8_t*>(colours.Data());
  const uint8_t* b = reinterpret_cast<const uint8_t*>(other.Data());
  const size_t size = colours.Count() * sizeof(Colour);
  EXPECT_TRUE(a + size <= b || b + size <= a) << "two live rasters overlap";
  other.At(kSide - 1, kSide - 1).red = 7;
  EXPECT_EQ(colours.At(kSide - 1, kSide - 1).red, 255);
}

TEST(RasterTest, ReuseKeepsTheLargerBlockAndOnlyWhereItFits) {
  // Holds on to a block kept from earlier tests, if it is 4 MiB or more, so that this test
  // decides what is kept.
  Raster<float> holder(1024, 1024);
  Raster<float>* large = new Raster<float>(4096, 1024);  // 16 MiB
  Raster<float>* small = new Raster<float>(1024, 768);   // 3 MiB
  ASSERT_NE(large->Data(), nullptr);
  ASSERT_NE(small->Data(), nullptr);
  const void* largeBlock = large->Data();
  large->At(0, 0) = 1234.5f;  // fresh memory from the system reads zero: this marks the block
  delete large;
  delete small;  // released last, yet the larger block is the one kept

  {
    Raster<float> fits(4096, 768);  // 12 MiB
    EXPECT_EQ(static_cast<const void*>(fits.Data()), largeBlock);
    EXPECT_EQ(fits.At(0, 0), 1234.5f) << "the very block, not new memory at the same address";
  }
  {
    Raster<float> tooLarge(4096, 1025);  // 16 MiB and a row: must not take the 16 MiB block
    ASSERT_NE(tooLarge.Data(), nullptr);
    EXPECT_NE(static_cast<const void*>(tooLarge.Data()), largeBlock);
    tooLarge.At(4095, 1024) = 1.0f;  // the whole block is there
  }
}

}  // namespace
}  // namespace zelvo
