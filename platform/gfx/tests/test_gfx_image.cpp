// Image files (DDS, TGA and the stb formats), textures made from them, and
// the sprite batch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/image.h"
#include "pl/gfx/recording.h"
#include "pl/gfx/sprite.h"

using namespace pl::gfx;
using ::testing::ElementsAre;

namespace {

// Builds small images and hand-made files in memory, runs them through the image readers, writers
// and converters, and checks pixels, header fields and error codes; nothing here touches the disk.
// Patterned images are written to byte vectors and read back, while damaged files are made by
// cutting or patching good ones or by assembling bytes directly. Le32 looks at raw file bytes in
// little-endian order, and Word looks at decoded pixels. The last three tests share a fixture with
// a recording device, since they create textures or check which device calls a sprite batch makes.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The bytes are a ramp, not one colour: byte i of each surface is seed + 7 * i, cut to eight bits.
// The ramp restarts in each surface, so equal bytes across levels don't show which level they came
// from.
Image Solid(Format f, uint32_t w, uint32_t h, uint32_t levels, uint32_t seed) {
  Image img;
  InitImage(&img, ResourceType::Texture, f, w, h, 1, levels);
  for (auto& lv : img.surfaces)
    for (size_t i = 0; i < lv.data.size(); ++i) lv.data[i] = static_cast<uint8_t>(seed + i * 7);
  return img;
}

TEST(Dds, RoundTripsTwoDimensionalCubeAndVolumeImages) {
  // The sizes reach the awkward corners of the layout. The 16x16 DXT5 chain goes down to 2x2 and
  // 1x1, which still take a whole 4x4 block, and the 3x5 chain halves odd sizes to 1x2 and 1x1.
  struct Case {
    ResourceType type;
    Format format;
    uint32_t w, h, d, levels;
  } cases[] = {
      {ResourceType::Texture, Format::A8R8G8B8, 16, 8, 1, 5},   {ResourceType::Texture, Format::DXT5, 16, 16, 1, 5},
      {ResourceType::Texture, Format::R5G6B5, 6, 3, 1, 1},      {ResourceType::Texture, Format::A16B16G16R16F, 4, 4, 1, 3},
      {ResourceType::CubeTexture, Format::DXT1, 8, 8, 1, 4},    {ResourceType::VolumeTexture, Format::L8, 4, 4, 4, 3},
      {ResourceType::Texture, Format::X8R8G8B8, 3, 5, 1, 3},    {ResourceType::Texture, Format::A8L8, 2, 2, 1, 2},
  };
  for (const Case& c : cases) {
    Image in;
    InitImage(&in, c.type, c.format, c.w, c.h, c.d, c.levels);
    // k runs on across the surfaces instead of restarting, so most swapped faces, levels or slices
    // would show up as different data.
    uint32_t k = 0;
    for (auto& lv : in.surfaces)
      for (auto& b : lv.data) b = static_cast<uint8_t>(k++ * 13 + 1);
    std::vector<uint8_t> file;
    ASSERT_EQ(kOk, WriteDds(in, &file)) << static_cast<int>(c.format);
    ImageInfo info;
    ASSERT_EQ(kOk, GetImageInfoFromFileInMemory(file.data(), file.size(), &info));
    EXPECT_EQ(ImageFileFormat::Dds, info.imageFileFormat);
    EXPECT_EQ(c.type, info.resourceType);
    EXPECT_EQ(c.format, info.format);
    EXPECT_EQ(c.levels, info.mipLevels);
    EXPECT_EQ(c.d, info.depth);
    Image out;
    ASSERT_EQ(kOk, ReadDds(file.data(), file.size(), &out));
    ASSERT_EQ(in.surfaces.size(), out.surfaces.size());
    // Compares raw bytes, so row padding or a changed surface order would fail here even if the
    // header fields above were right.
    for (size_t i = 0; i < in.surfaces.size(); ++i) EXPECT_EQ(in.surfaces[i].data, out.surfaces[i].data) << i;
  }
}

// Offsets count from the start of the file, where a four-byte magic precedes the 124-byte header.
// Each is therefore four more than the field's place in the header.
TEST(Dds, HeaderCarriesPitchOrLinearSize) {
  std::vector<uint8_t> file;
  ASSERT_EQ(kOk, WriteDds(Solid(Format::A8R8G8B8, 512, 256, 2, 0), &file));
  EXPECT_EQ(124u, Le32(file, 4));
  EXPECT_TRUE(Le32(file, 8) & 0x8);        // pitch given
  EXPECT_EQ(256u, Le32(file, 12));         // height
  EXPECT_EQ(512u, Le32(file, 16));         // width
  // An uncompressed file gives the bytes in one row: 512 pixels * 4 bytes = 2048.
  EXPECT_EQ(2048u, Le32(file, 20));        // pitch
  EXPECT_EQ(2u, Le32(file, 28));           // mip count
  ASSERT_EQ(kOk, WriteDds(Solid(Format::DXT5, 1024, 1024, 1, 0), &file));
  EXPECT_TRUE(Le32(file, 8) & 0x80000);    // linear size given
  // A block format gives the size of the whole top level instead: 1024 / 4 = 256 blocks each way,
  // and 256 * 256 * 16 bytes = 1048576.
  EXPECT_EQ(1048576u, Le32(file, 20));
  EXPECT_EQ(0x35545844u, Le32(file, 84));  // "DXT5"
}

TEST(Dds, RefusesShortAndMalformedFiles) {
  std::vector<uint8_t> good;
  ASSERT_EQ(kOk, WriteDds(Solid(Format::A8R8G8B8, 8, 8, 4, 0), &good));
  Image img;
  ImageInfo info;
  // The cuts leave nothing, less than the magic, one byte less than magic and header together
  // (128), and a file whose smallest mip level lacks its last byte.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{127}, good.size() - 1}) {
    std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    // An empty file is passed as a null pointer with size zero. Only failure is required here, not
    // a particular code, because a file this short may not be recognised as DDS at all.
    EXPECT_NE(kOk, ReadImage(bad.empty() ? nullptr : bad.data(), bad.size(), &img, &info)) << cut;
  }
  // Overwrites one little-endian 32-bit field in a copy, so the good file stays intact for the
  // next patch.
  auto patched = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // In order: a wrong header size, a zero width, a width far beyond the data present, and a red
  // mask that fits no known pixel format.
  for (auto bad : {patched(4, 100), patched(16, 0), patched(16, 0x7FFFFFFF), patched(92, 0x12345)}) {
    EXPECT_EQ(kErrInvalidData, ReadDds(bad.data(), bad.size(), &img));
  }
  // A mip count beyond the full chain is clamped, not trusted.
  auto many = patched(28, 40);
  ASSERT_EQ(kOk, GetImageInfoFromFileInMemory(many.data(), many.size(), &info));
  // An 8x8 image has levels of 8, 4, 2 and 1, so a claimed count of 40 comes back as 4.
  EXPECT_EQ(4u, info.mipLevels);
}

// A TGA file built byte by byte.
std::vector<uint8_t> Tga(uint8_t type, uint8_t bits, uint8_t descriptor, uint16_t w, uint16_t h,
                         const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& map = {}, uint8_t mapBits = 0) {
  // The three inserts up to the descriptor make the fixed 18-byte header: 3 + 9 + 6 bytes. The
  // colour map and then the pixels must follow in that order.
  std::vector<uint8_t> f = {0, static_cast<uint8_t>(map.empty() ? 0 : 1), type};
  // The header counts map entries, not bytes: 6 bytes at 24 bits make 2 entries. Without a map,
  // mapBits is zero and the division is skipped.
  uint16_t mapLen = mapBits ? static_cast<uint16_t>(map.size() / (mapBits / 8)) : 0;
  f.insert(f.end(), {0, 0, static_cast<uint8_t>(mapLen), static_cast<uint8_t>(mapLen >> 8), mapBits, 0, 0, 0, 0});
  f.insert(f.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h),
                     static_cast<uint8_t>(h >> 8), bits, descriptor});
  f.insert(f.end(), map.begin(), map.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// Reads a pixel of the first surface as a number, lowest byte first on a little-endian machine.
// Formats under 32 bits leave the upper bytes zero. It suits only uncompressed formats of one to
// four bytes per pixel, since v holds no more and blocks have no single-pixel address.
uint32_t Word(const Image& img, uint32_t x, uint32_t y) {
  const auto& lv = img.At(0, 0);
  uint32_t bpp = GetFormatInfo(img.format).bitsPerPixel / 8;
  uint32_t v = 0;
  std::memcpy(&v, &lv.data[y * lv.pitch + x * bpp], bpp);
  return v;
}

TEST(Tga, ReadsTrueColourGreyMappedAndRunLengthImages) {
  // 24-bit, bottom row first: the file's first pixel is the bottom-left one.
  auto t24 = Tga(2, 24, 0, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Image img;
  ImageInfo info;
  ASSERT_EQ(kOk, ReadImage(t24.data(), t24.size(), &img, &info));
  EXPECT_EQ(ImageFileFormat::Tga, info.imageFileFormat);
  EXPECT_EQ(Format::R8G8B8, img.format);
  // The file's fourth pixel (10, 11, 12) must land at the top right, and its first (1, 2, 3) at
  // the bottom left.
  EXPECT_EQ(0x0C0B0Au, Word(img, 1, 0));
  EXPECT_EQ(0x030201u, Word(img, 0, 1));
  // 32-bit RLE, top row first: a run of three, then one literal.
  auto rle = Tga(10, 32, 0x28, 2, 2, {0x82, 1, 2, 3, 4, 0x00, 5, 6, 7, 8});
  ASSERT_EQ(kOk, ReadImage(rle.data(), rle.size(), &img, &info));
  EXPECT_EQ(Format::A8R8G8B8, img.format);
  // Packet byte 0x82 has the run bit set and a count of 2 + 1 = 3. The run fills the top row and
  // goes on into the second, so a run may cross a row end. Packet 0x00 is one literal pixel.
  EXPECT_EQ(0x04030201u, Word(img, 0, 0));
  EXPECT_EQ(0x04030201u, Word(img, 0, 1));
  EXPECT_EQ(0x08070605u, Word(img, 1, 1));
  // Colour-mapped with a 24-bit map; an index outside the map reads black.
  auto mapped = Tga(1, 8, 0x20, 2, 1, {1, 7}, {10, 20, 30, 40, 50, 60}, 24);
  ASSERT_EQ(kOk, ReadImage(mapped.data(), mapped.size(), &img, &info));
  // Index 1 picks the second map entry, 40, 50, 60, which is 0x28, 0x32, 0x3C with blue lowest.
  // The mask leaves the fourth byte out of the check.
  EXPECT_EQ(0x3C3228u, Word(img, 0, 0) & 0xFFFFFF);
  EXPECT_EQ(0u, Word(img, 1, 0));
  auto grey = Tga(3, 8, 0x20, 1, 1, {200});
  ASSERT_EQ(kOk, ReadImage(grey.data(), grey.size(), &img, &info));
  EXPECT_EQ(Format::L8, img.format);
}

TEST(Tga, RefusesTruncatedAndOverrunningFiles) {
  Image img;
  auto shortMap = Tga(1, 8, 0, 2, 1, {0, 0}, {1, 2, 3}, 24);
  // Byte 5 is the low byte of the map length. Two entries need 6 bytes, but only 3 map bytes and 2
  // pixel bytes follow the header, so even reading pixels as map comes up short.
  shortMap[5] = 2;  // says two entries, holds one
  // The huge image matters for memory as well: 16384 * 16384 is 268435456 pixels, while one packet
  // yields at most 128, so the size claim can be refused from the file's length.
  std::vector<std::vector<uint8_t>> bad = {
      Tga(2, 24, 0, 2, 2, {1, 2, 3}),                   // pixels missing
      Tga(10, 32, 0, 2, 2, {0xFF, 1, 2, 3, 4}),         // a run longer than the image
      Tga(10, 32, 0, 2, 2, {0x83, 1, 2, 3}),            // a literal run cut short
      shortMap,                                         // the colour map is cut short
      Tga(2, 24, 0, 0, 2, {}),                          // empty
      Tga(5, 24, 0, 1, 1, {1, 2, 3}),                   // unknown type
      Tga(10, 32, 0, 16384, 16384, {0xFF, 1, 2, 3, 4}), // far more pixels than the runs can hold
      Tga(2, 8, 0, 1, 1, {1}),                          // 8-bit true colour does not exist
  };
  // Calls ReadTga directly, so the expected code comes from the TGA reader and doesn't depend on
  // how ReadImage recognises formats.
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(kErrInvalidData, ReadTga(bad[i].data(), bad[i].size(), &img)) << i;
}

TEST(ImageFiles, WritersProduceFilesTheReadersAccept) {
  Image img = Solid(Format::A8R8G8B8, 5, 3, 1, 0);
  for (auto& b : img.At(0, 0).data) b = 0x80;
  img.At(0, 0).data[0] = 0xFF;  // blue of the first pixel
  // exact marks the formats whose first pixel must come back bit for bit, alpha included. For the
  // others only the format and size are checked; JPEG, for one, is lossy.
  struct Case {
    ImageFileFormat format;
    bool exact;
  } cases[] = {{ImageFileFormat::Png, true}, {ImageFileFormat::Tga, true}, {ImageFileFormat::Bmp, false},
               {ImageFileFormat::Jpg, false}, {ImageFileFormat::Dds, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file;
    ASSERT_EQ(kOk, WriteImage(img, c.format, &file)) << static_cast<int>(c.format);
    Image back;
    ImageInfo info;
    ASSERT_EQ(kOk, ReadImage(file.data(), file.size(), &back, &info)) << static_cast<int>(c.format);
    EXPECT_EQ(c.format, info.imageFileFormat);
    EXPECT_EQ(5u, info.width);
    EXPECT_EQ(3u, info.height);
    if (c.exact) {
      // Bytes FF 80 80 80 read as 0x808080FF. Blue alone differs, so a red and blue swap would
      // give 0x80FF8080 and fail.
      EXPECT_EQ(0x808080FFu, Word(back, 0, 0)) << static_cast<int>(c.format);
    }
  }
  std::vector<uint8_t> file;
  // Formats that can't be written, and a value cast from a bare number, must both return an error
  // code.
  EXPECT_EQ(kErrNotImplemented, WriteImage(img, ImageFileFormat::Hdr, &file));
  EXPECT_EQ(kErrNotImplemented, WriteImage(img, static_cast<ImageFileFormat>(42), &file));
}

// The JPEG decoder builds each Huffman table into arrays of 256 symbols and
// trusts the table's sixteen counts: damaged tables are refused before it
// sees them, and a good file still reads.
TEST(ImageFiles, JpegWithDamagedHuffmanTablesIsRefused) {
  Image img = Solid(Format::A8R8G8B8, 8, 8, 1, 3);
  std::vector<uint8_t> good;
  ASSERT_EQ(kOk, WriteImage(img, ImageFileFormat::Jpg, &good));
  // A table of the unused DC slot 3 inserted after SOI: 'symbols' codes of
  // 16 bits, which the decoder would otherwise accept.
  auto withTable = [&](uint32_t symbols, uint32_t stored) {
    // The first byte holds the table class in its high half and the slot in its low half, so 0x03
    // is DC slot 3. Sixteen counts follow, for code lengths 1 to 16.
    std::vector<uint8_t> table = {0x03};
    for (int i = 0; i < 15; ++i) table.push_back(0);
    table.push_back(static_cast<uint8_t>(symbols & 0xFF));
    // A count is one byte, so anything above 255 spills into the count for 15-bit codes: 257
    // becomes 255 codes of 16 bits and 2 of 15.
    if (symbols > 255) table.back() = 0xFF, table[15] = static_cast<uint8_t>(symbols - 255);
    table.insert(table.end(), stored, 0);
    // The JPEG segment length includes its own two bytes but not the marker: 200 symbols give 17 +
    // 200 + 2 = 219, stored high byte first below.
    const size_t length = table.size() + 2;
    std::vector<uint8_t> file(good.begin(), good.begin() + 2);
    file.insert(file.end(), {0xFF, 0xC4, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    file.insert(file.end(), table.begin(), table.end());
    file.insert(file.end(), good.begin() + 2, good.end());
    return file;
  };
  Image back;
  ImageInfo info;
  std::vector<uint8_t> fine = withTable(200, 200);
  // A well-formed extra table must still read; otherwise the refusals below could come from the
  // insertion itself.
  EXPECT_EQ(kOk, ReadImage(fine.data(), fine.size(), &back, &info));
  // The first is nine bytes long but announces a segment of 0x2C2B = 11307. The second has a
  // consistent length, so only the 256-symbol limit can refuse it. The third stores 150 symbols
  // where its counts promise 200.
  const std::vector<uint8_t> bad[] = {
      {0xFF, 0xD8, 0xFF, 0xC4, 0x2C, 0x2B, 0x00, 0xD5, 0x80},  // counts past the end of the file
      withTable(257, 257),                                      // one symbol more than a table holds
      withTable(200, 150),                                      // symbols run past the segment
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    EXPECT_EQ(kErrInvalidData, ReadImage(bad[i].data(), bad[i].size(), &back, &info)) << i;
    // The info query must refuse the same files, so callers who only ask for the size are covered
    // too.
    EXPECT_EQ(kErrInvalidData, GetImageInfoFromFileInMemory(bad[i].data(), bad[i].size(), &info)) << i;
  }
}

TEST(ImageFiles, BlockCompressionKeepsSolidColours) {
  Image img = Solid(Format::A8R8G8B8, 8, 8, 1, 0);
  for (size_t i = 0; i < img.At(0, 0).data.size(); i += 4) {
    img.At(0, 0).data[i] = 0;        // blue
    img.At(0, 0).data[i + 1] = 0;    // green
    img.At(0, 0).data[i + 2] = 255;  // red
    // A row is 8 * 4 = 32 bytes, so the first 128 bytes are the opaque top four rows. The change
    // falls on a 4x4 block border, which gives each block a single alpha value.
    img.At(0, 0).data[i + 3] = i < 128 ? 255 : 0;
  }
  for (Format f : {Format::DXT1, Format::DXT3, Format::DXT5}) {
    Image packed, back;
    ASSERT_EQ(kOk, ConvertImage(img, f, &packed));
    ASSERT_EQ(kOk, ConvertImage(packed, Format::A8R8G8B8, &back));
    EXPECT_EQ(0x00FF0000u, Word(back, 3, 3) & 0x00FFFFFF) << static_cast<int>(f);
    // DXT1 is left out because it has at most one bit of alpha; the colour check above uses an
    // opaque pixel, so it holds for the three formats.
    if (f != Format::DXT1) {
      EXPECT_EQ(0xFFu, Word(back, 0, 0) >> 24);
      EXPECT_EQ(0x00u, Word(back, 0, 7) >> 24);
    }
  }
  Image chain = img;
  ASSERT_EQ(kOk, BuildMipChain(&chain, 0));
  EXPECT_EQ(4u, chain.levels);
  // 8 halves to 4, 2 and 1, so level 3 is the last and one pixel wide.
  EXPECT_EQ(1u, chain.At(0, 3).width);
}

// Each test gets a fresh recording device, which it must not release itself. If SetUp fails, the
// test body is skipped but TearDown still runs, which is why d_ starts as null.
class TextureFromFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kOk, CreateRecordingDevice(PresentParams{}, &d_)); }
  void TearDown() override { SafeRelease(d_); }
  IDevice* d_ = nullptr;
};

TEST_F(TextureFromFile, KeepsOrBuildsLevelsAsAsked) {
  std::vector<uint8_t> dds;
  ASSERT_EQ(kOk, WriteDds(Solid(Format::DXT5, 64, 32, 3, 1), &dds));
  ITexture* t = nullptr;
  ImageInfo info;
  ASSERT_EQ(kOk, CreateTextureFromFileInMemoryEx(d_, dds.data(), dds.size(), kDefault, kDefault, kFromFile, 0,
                                                 Format::Unknown, Pool::Managed, kDefault, kDefault, 0, &info, nullptr, &t));
  // kFromFile keeps just the levels stored in the file, three here, though a full chain for 64x32
  // would be longer.
  EXPECT_EQ(3u, t->GetLevelCount());
  SurfaceDesc desc;
  t->GetLevelDesc(0, &desc);
  EXPECT_EQ(Format::DXT5, desc.format);
  EXPECT_EQ(64u, desc.width);
  EXPECT_EQ(3u, info.mipLevels);
  t->Release();
  // A full chain is built from the file's levels.
  ASSERT_EQ(kOk, CreateTextureFromFileInMemoryEx(d_, dds.data(), dds.size(), 0, 0, 0, 0, Format::Unknown,
                                                 Pool::Managed, kDefault, kDefault, 0, nullptr, nullptr, &t));
  // Zero levels asks for the full chain: 64, 32, 16, 8, 4, 2, 1 makes seven, four more than the
  // file holds.
  EXPECT_EQ(7u, t->GetLevelCount());
  t->Release();
  // 24-bit colour becomes X8R8G8B8; the colour key clears matching pixels.
  auto tga = Tga(2, 24, 0x20, 2, 1, {0, 0, 255, 1, 2, 3});
  ASSERT_EQ(kOk, CreateTextureFromFileInMemoryEx(d_, tga.data(), tga.size(), kDefault, kDefault, 1, 0, Format::A8R8G8B8,
                                                 Pool::Managed, kDefault, kDefault, 0xFFFF0000u, &info, nullptr, &t));
  // info describes the file, not the texture, so it still says R8G8B8 although the texture was
  // asked for as A8R8G8B8.
  EXPECT_EQ(Format::R8G8B8, info.format);
  Image back;
  ASSERT_EQ(kOk, ReadTexture(t, &back));
  EXPECT_EQ(Format::A8R8G8B8, back.format);
  // The first pixel is pure red, which becomes 0xFFFF0000 once opaque alpha is added. That equals
  // the key, so the whole pixel turns to zero, alpha too; the second pixel only gains alpha.
  EXPECT_EQ(0u, Word(back, 0, 0));
  EXPECT_EQ(0xFF030201u, Word(back, 1, 0));
  t->Release();
  // Cube files make cube textures only.
  ICubeTexture* cube = nullptr;
  EXPECT_EQ(kErrInvalidData, CreateCubeTextureFromFileInMemoryEx(d_, dds.data(), dds.size(), kDefault, kDefault, 0,
                                                                 Format::Unknown, Pool::Managed, kDefault, kDefault, 0,
                                                                 nullptr, nullptr, &cube));
  Image cubeImg;
  InitImage(&cubeImg, ResourceType::CubeTexture, Format::A8R8G8B8, 4, 4, 1, 1);
  std::vector<uint8_t> cubeFile;
  WriteDds(cubeImg, &cubeFile);
  ASSERT_EQ(kOk, CreateCubeTextureFromFileInMemoryEx(d_, cubeFile.data(), cubeFile.size(), kDefault, kFromFile, 0,
                                                     Format::Unknown, Pool::Managed, kDefault, kDefault, 0, nullptr,
                                                     nullptr, &cube));
  cube->Release();
}

TEST_F(TextureFromFile, SavesTexturesInTheAskedFormat) {
  ITexture* t = nullptr;
  ASSERT_EQ(kOk, CreateTexture(d_, 4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  std::vector<uint8_t> out;
  for (ImageFileFormat f : {ImageFileFormat::Bmp, ImageFileFormat::Jpg, ImageFileFormat::Tga, ImageFileFormat::Png,
                            ImageFileFormat::Dds}) {
    // out is reused for each format, so a save must replace the old contents. If it appended, the
    // BMP from the first pass would still be at the front and be recognised instead.
    ASSERT_EQ(kOk, SaveTextureToFileInMemory(&out, f, t, nullptr));
    ImageInfo info;
    ASSERT_EQ(kOk, GetImageInfoFromFileInMemory(out.data(), out.size(), &info));
    EXPECT_EQ(f, info.imageFileFormat);
  }
  EXPECT_NE(kOk, SaveTextureToFileInMemory(&out, ImageFileFormat::Ppm, t, nullptr));
  t->Release();
}

TEST_F(TextureFromFile, SpriteBatchSetsItsStatesAndRestoresThem) {
  ITexture* t = nullptr;
  ASSERT_EQ(kOk, CreateTexture(d_, 16, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  ISprite* sprite = nullptr;
  ASSERT_EQ(kOk, CreateSprite(d_, &sprite));
  IRecorder* rec = d_->GetRecorder();
  // Drops the calls recorded while the texture and sprite were created, so the checks below see
  // only the batch's own.
  rec->Clear();
  ASSERT_EQ(kOk, sprite->Begin(kSpriteAlphaBlend | kSpriteBillboard));
  // State 27 is alpha blending. ElementsAre demands exactly one match, so setting it twice in
  // Begin would fail as well.
  EXPECT_THAT(rec->CallsStartingWith("SetRenderState(27"), ElementsAre("SetRenderState(27,1)"));
  d_->SetRenderState(RenderState::AlphaTestEnable, 0);  // callers may change states in between
  Matrix m = IdentityMatrix();
  sprite->SetTransform(m);
  float pos[3] = {0.5f, 0.0f, 0.0f};
  ASSERT_EQ(kOk, sprite->Draw(t, nullptr, nullptr, pos, 0xFFFFFFFFu));
  EXPECT_TRUE(rec->CallsStartingWith("DrawPrimitiveUP").empty());  // queued until End
  ASSERT_EQ(kOk, sprite->End());
  // One sprite becomes one draw of a triangle list (4) with two triangles, which together form its
  // rectangle.
  EXPECT_THAT(rec->CallsStartingWith("DrawPrimitiveUP"), ElementsAre("DrawPrimitiveUP(4,2,28)"));
  uint32_t v;
  d_->GetRenderState(RenderState::AlphaBlendEnable, &v);
  // The test never sets blending or culling itself, so 0 and 3 are the values the device had
  // before Begin, and End must put them back.
  EXPECT_EQ(0u, v);
  d_->GetRenderState(RenderState::CullMode, &v);
  EXPECT_EQ(3u, v);
  // End needs an open Begin; a second End must report an invalid call instead of drawing or
  // restoring again.
  EXPECT_EQ(kErrInvalidCall, sprite->End());
  sprite->Release();
  t->Release();
}

}  // namespace
