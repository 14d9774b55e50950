// Textures from image files in memory: surface sizes, the pool kinds, and
// the dropping of the top level of large DDS images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/TextureFromMemory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace ORV {
namespace {

using pl::gfx::Format;
using pl::gfx::kOk;

// Builds image files in memory, creates textures from them on a recording device and checks the
// level count, size and pool that come out. For a large 2d DDS with several levels, creation may
// skip the top level by writing a new header into the caller's own buffer, directly before level
// 1. The buffer is therefore both input and output, and tests that expect no change compare it
// with a copy taken beforehand. The threshold passed to Make decides whether a level is dropped,
// and Get32 reads the header fields back at unaligned offsets.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

// The check is an EXPECT because gtest's ASSERT macros need a function that returns void; after a
// failed write the file is returned as it is.
std::vector<uint8_t> Dds(pl::gfx::ResourceType type, Format format, unsigned w, unsigned h, unsigned levels) {
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, type, format, w, h, 1, levels);
  std::vector<uint8_t> file;
  EXPECT_EQ(kOk, pl::gfx::WriteDds(image, &file));
  return file;
}

class TextureMemory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kOk, pl::gfx::CreateRecordingDevice(pl::gfx::PresentParams{}, &device_)); }
  void TearDown() override { pl::gfx::SafeRelease(device_); }
  // Creates a 2d texture and answers its level count (0 on failure) and size.
  unsigned Make(std::vector<uint8_t>& file, unsigned threshold, unsigned* width = nullptr,
                eTEXTUREMEMPOOL pool = TEXMEMPOOL_MANAGED, pl::gfx::Result* result = nullptr) {
    pl::gfx::IBaseTexture* t = nullptr;
    pl::gfx::Result r =
        CreateTexture2dFromFileInMemory(device_, file.data(), static_cast<unsigned>(file.size()), &t, pool, threshold);
    // The code is stored before the early return, so a caller can tell why it got 0 levels.
    if (result) *result = r;
    if (r != kOk || !t) return 0;
    unsigned levels = t->GetLevelCount();
    pl::gfx::SurfaceDesc d;
    // The cast holds because Make creates 2d textures; cube and volume files go through other
    // functions.
    static_cast<pl::gfx::ITexture*>(t)->GetLevelDesc(0, &d);
    if (width) *width = d.width;
    // Read before the release below. After a failed call the field still holds the pool of an
    // earlier success.
    lastPool_ = t->GetPool();
    t->Release();
    return levels;
  }

  pl::gfx::IDevice* device_ = nullptr;
  pl::gfx::Pool lastPool_ = pl::gfx::Pool::Default;
};

TEST(SurfaceSize, FollowsTheFormatTable) {
  // For DXT formats pitch and rows count 4x4 blocks: 1024x1024 DXT5 has 256 blocks of 16 bytes
  // across, so pitch 4096, 256 rows and 1048576 bytes. An edge under 4 still takes one block,
  // while width 0 gives size 0. Uncompressed pitches are not padded: three R8G8B8 texels take 9
  // bytes.
  struct Case {
    unsigned w, h;
    Format f;
    unsigned size, pitch, rows;
  } cases[] = {
      {1024, 1024, Format::DXT5, 1048576, 4096, 256}, {4, 4, Format::DXT1, 8, 8, 1},
      {2, 2, Format::DXT3, 16, 16, 1},                {0, 8, Format::DXT1, 0, 0, 2},
      {512, 256, Format::A8R8G8B8, 524288, 2048, 256}, {3, 2, Format::R8G8B8, 18, 9, 2},
      {5, 1, Format::DXT1, 8, 8, 1},                   {7, 3, Format::A4L4, 21, 7, 3},
      {10, 10, Format::A32B32G32R32F, 1600, 160, 10},  {4, 4, Format::Multi2ARGB8, 0, 0, 4},
  };
  for (const Case& c : cases) {
    // The start value 99 occurs in no expected result, so a zero that was really written differs
    // from an output left untouched.
    unsigned size = 99, pitch = 99, rows = 99;
    ComputeSurfaceSize(c.w, c.h, c.f, &size, &pitch, &rows);
    EXPECT_EQ(c.size, size) << c.w << "x" << c.h;
    EXPECT_EQ(c.pitch, pitch) << c.w << "x" << c.h;
    EXPECT_EQ(c.rows, rows) << c.w << "x" << c.h;
  }
  ComputeSurfaceSize(8, 8, Format::L8, nullptr, nullptr, nullptr);  // null results are skipped
  EXPECT_EQ(12u, GetFormatBitsPerPixel(Format::YV12));
  // Dynamic has no pool of its own here and becomes managed, while the unknown kind 9 below falls
  // back to the default pool.
  EXPECT_EQ(pl::gfx::Pool::Managed, GetPoolForFileInMemory(TEXMEMPOOL_DYNAMIC));
  EXPECT_EQ(pl::gfx::Pool::Default, GetPoolForFileInMemory(TEXMEMPOOL_DEFAULT));
  EXPECT_EQ(pl::gfx::Pool::SystemMem, GetPoolForFileInMemory(TEXMEMPOOL_SYSTEMMEM));
  EXPECT_EQ(pl::gfx::Pool::Default, GetPoolForFileInMemory(static_cast<eTEXTUREMEMPOOL>(9)));
}

TEST_F(TextureMemory, LargeDxtImagesLoseTheirTopLevel) {
  std::vector<uint8_t> file = Dds(pl::gfx::ResourceType::Texture, Format::DXT5, 1024, 1024, 11);
  const std::vector<uint8_t> original = file;
  unsigned width = 0;
  // Threshold 0 turns the dropping off, and 1024 lies below 2048. Both calls come before the
  // dropping one because that one changes the buffer.
  EXPECT_EQ(11u, Make(file, 0, &width));
  EXPECT_EQ(11u, Make(file, 2048, &width));
  EXPECT_EQ(1024u, width);
  EXPECT_EQ(original, file);
  // One level goes per call: 1024 becomes 512 and 11 levels become 10, although 512 still reaches
  // the threshold.
  EXPECT_EQ(10u, Make(file, 512, &width));
  EXPECT_EQ(512u, width);
  // The new header lies directly before level 1.
  ASSERT_EQ(0, std::memcmp(&file[1048576], "DDS ", 4));
  // Magic and header take 128 bytes, so level 1 starts at 128 + 1048576 and its new header at
  // 1048576, over the tail of level 0. The 4 skips the magic; the second number is the field's
  // place in the DDS header.
  EXPECT_EQ(512u, Get32(file, 1048576 + 4 + 8));   // height
  EXPECT_EQ(512u, Get32(file, 1048576 + 4 + 12));  // width
  EXPECT_EQ(10u, Get32(file, 1048576 + 4 + 24));   // levels
  ASSERT_NE(0u, Get32(original, 4 + 4) & 0x80000u);  // the linear size is given
  // Level 1 has 128 x 128 blocks of 16 bytes, which is 262144.
  EXPECT_EQ(262144u, Get32(file, 1048576 + 4 + 16));
}

TEST_F(TextureMemory, UncompressedImagesGetTheirNewPitch) {
  std::vector<uint8_t> file = Dds(pl::gfx::ResourceType::Texture, Format::A8R8G8B8, 512, 256, 10);
  // The header states the pitch.
  uint32_t flags = Get32(file, 8);
  // Clears the linear-size flag and sets the pitch flag, so the field at header offset 16 has to
  // be rewritten as bytes per row.
  flags = (flags & ~0x80000u) | 0x8u;
  std::memcpy(&file[8], &flags, 4);
  unsigned width = 0;
  // An edge equal to the threshold counts as large: width 512 at threshold 512 loses a level.
  EXPECT_EQ(9u, Make(file, 512, &width));
  EXPECT_EQ(256u, width);
  const size_t at = 512 * 256 * 4;
  EXPECT_EQ(128u, Get32(file, at + 4 + 8));
  EXPECT_EQ(256u, Get32(file, at + 4 + 12));
  // 256 texels of 4 bytes give the new pitch of 1024.
  EXPECT_EQ(1024u, Get32(file, at + 4 + 16));
}

TEST_F(TextureMemory, OtherImagesKeepEveryLevel) {
  // A single-level DDS.
  std::vector<uint8_t> single = Dds(pl::gfx::ResourceType::Texture, Format::A8R8G8B8, 1024, 4, 1);
  // Far above the threshold, but there is no level 1 to fall back to.
  EXPECT_EQ(1u, Make(single, 4));
  // A TGA, whatever its size.
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, Format::A8R8G8B8, 64, 64, 1, 1);
  std::vector<uint8_t> tga;
  ASSERT_EQ(kOk, pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Tga, &tga));
  const std::vector<uint8_t> before = tga;
  unsigned width = 0;
  EXPECT_EQ(1u, Make(tga, 1, &width, TEXMEMPOOL_DYNAMIC));
  EXPECT_EQ(64u, width);
  EXPECT_EQ(before, tga);
  EXPECT_EQ(pl::gfx::Pool::Managed, lastPool_);  // pool kind 3 is managed
  // A cube image is not a 2d image: nothing is dropped.
  std::vector<uint8_t> cube = Dds(pl::gfx::ResourceType::CubeTexture, Format::A8R8G8B8, 16, 16, 5);
  unsigned offset = 7;
  // Not dropping is answered with kFalse rather than an error code, and the offset is reset to 0
  // from the 7 set above.
  EXPECT_EQ(pl::gfx::kFalse, DropDdsTopLevel(cube.data(), static_cast<unsigned>(cube.size()), &offset));
  EXPECT_EQ(0u, offset);
}

TEST_F(TextureMemory, ShortFilesAreRefusedAndLeftAlone) {
  // Level 0 takes 64 x 64 blocks of 8 bytes, 32768 in all, after the 128 header bytes. The lengths
  // below end inside level 1, exactly at its start, inside level 0 twice, and inside the header.
  std::vector<uint8_t> file = Dds(pl::gfx::ResourceType::Texture, Format::DXT1, 256, 256, 9);
  // Cut inside level 1: the header promises more than the buffer holds.
  for (size_t keep : {size_t{128 + 32768 + 100}, size_t{128 + 32768}, size_t{128 + 10}, size_t{130}, size_t{20}}) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(keep));
    const std::vector<uint8_t> before = cut;
    pl::gfx::Result r = kOk;
    EXPECT_EQ(0u, Make(cut, 128, nullptr, TEXMEMPOOL_MANAGED, &r)) << keep;
    EXPECT_EQ(pl::gfx::kErrInvalidData, r) << keep;
    // The refusal has to come before the new header is written, or the caller's file would be
    // damaged by a failed call.
    EXPECT_EQ(before, cut) << keep;
  }
  // A header that claims a huge image over a small buffer.
  std::vector<uint8_t> big = file;
  // At this edge length the level size is 2^28 x 2^28 blocks of 8 bytes, or 2^59. Its low 32 bits
  // are zero, so a 32-bit product would seem to fit the buffer.
  const uint32_t huge = 0x40000000u;
  std::memcpy(&big[4 + 8], &huge, 4);
  std::memcpy(&big[4 + 12], &huge, 4);
  unsigned offset = 0;
  EXPECT_EQ(pl::gfx::kErrInvalidData, DropDdsTopLevel(big.data(), static_cast<unsigned>(big.size()), &offset));
}

TEST_F(TextureMemory, CubeAndVolumeImagesKeepTheirLevels) {
  std::vector<uint8_t> cube = Dds(pl::gfx::ResourceType::CubeTexture, Format::A8R8G8B8, 8, 8, 4);
  pl::gfx::IBaseTexture* t = nullptr;
  ASSERT_EQ(kOk, CreateCubeTextureFromFileInMemory(device_, cube.data(), static_cast<unsigned>(cube.size()), &t,
                                                   TEXMEMPOOL_SYSTEMMEM));
  EXPECT_EQ(pl::gfx::ResourceType::CubeTexture, t->GetType());
  EXPECT_EQ(4u, t->GetLevelCount());
  EXPECT_EQ(pl::gfx::Pool::SystemMem, t->GetPool());
  t->Release();
  pl::gfx::Image volume;
  pl::gfx::InitImage(&volume, pl::gfx::ResourceType::VolumeTexture, Format::A8R8G8B8, 8, 8, 4, 2);
  std::vector<uint8_t> file;
  ASSERT_EQ(kOk, pl::gfx::WriteDds(volume, &file));
  ASSERT_EQ(kOk, CreateVolumeTextureFromFileInMemory(device_, file.data(), static_cast<unsigned>(file.size()), &t,
                                                     TEXMEMPOOL_MANAGED));
  EXPECT_EQ(pl::gfx::ResourceType::VolumeTexture, t->GetType());
  EXPECT_EQ(2u, t->GetLevelCount());
  t->Release();
  // Ten bytes do not even cover the DDS header, so the length is refused whatever the content is.
  EXPECT_EQ(pl::gfx::kErrInvalidData,
            CreateCubeTextureFromFileInMemory(device_, file.data(), 10, &t, TEXMEMPOOL_MANAGED));
}

}  // namespace
}  // namespace ORV
