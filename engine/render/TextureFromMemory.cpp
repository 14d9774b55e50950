/*
 * Creates 2d, cube and volume textures from image files already held in memory. Each creation call
 * reads the image info first, then hands the bytes, the mip count and the translated pool to the
 * graphics library. The 2d path can first drop the largest level of a DDS image: a new header is
 * written inside the caller's buffer, and loading starts from there. The size helpers count bits,
 * blocks and rows per format.
 */
#include "engine/render/TextureFromMemory.h"

#include <cstring>

namespace ORV {

namespace {

using pl::gfx::Format;

// A DDS file opens with 4 bytes of magic and a 124-byte header, so its first level starts at byte
// 128.
constexpr unsigned kDdsMagicSize = 4;
constexpr unsigned kDdsHeaderSize = 124;
// Bits of the header's flags word. They tell whether the word at header offset 16 holds the pitch
// of a row or the size of the whole top level.
constexpr uint32_t kDdsPitchGiven = 0x8;
constexpr uint32_t kDdsLinearSizeGiven = 0x80000;

// Assembles the bytes low byte first, so neither the host's byte order nor the alignment of p
// matters: 00 01 00 00 reads as 256.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool IsDxt(Format f) {
  return f == Format::DXT1 || f == Format::DXT2 || f == Format::DXT3 || f == Format::DXT4 || f == Format::DXT5;
}

// The bytes a level really takes in a DDS file: compressed levels count
// partial blocks too. Wide enough for any header.
uint64_t StoredLevelSize(uint32_t width, uint32_t height, Format format, uint64_t* pitch) {
  if (IsDxt(format)) {
    // Rounds up to whole 4x4 blocks: a 5x5 DXT1 level has 2 by 2 blocks, a pitch of 16 and 32
    // bytes. Widening before adding 3 keeps a width near the 32-bit limit from wrapping to 0.
    uint64_t across = (static_cast<uint64_t>(width) + 3) / 4, down = (static_cast<uint64_t>(height) + 3) / 4;
    *pitch = across * (format == Format::DXT1 ? 8 : 16);
    return *pitch * down;
  }
  *pitch = (static_cast<uint64_t>(GetFormatBitsPerPixel(format)) * width + 7) / 8;
  return *pitch * height;
}

}  // namespace

// For block formats this is the average: DXT1 packs 16 pixels into 8 bytes, hence 4. The result 0
// marks a format not listed here, and DropDdsTopLevel leaves such images alone.
unsigned GetFormatBitsPerPixel(Format format) {
  switch (format) {
    case Format::A32B32G32R32F: return 128;
    case Format::A16B16G16R16:
    case Format::Q16W16V16U16:
    case Format::A16B16G16R16F:
    case Format::G32R32F: return 64;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::A2B10G10R10:
    case Format::A8B8G8R8:
    case Format::X8B8G8R8:
    case Format::G16R16:
    case Format::A2R10G10B10:
    case Format::X8L8V8U8:
    case Format::Q8W8V8U8:
    case Format::V16U16:
    case Format::A2W10V10U10:
    case Format::D32:
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4:
    case Format::D32FLockable:
    case Format::D24FS8:
    case Format::Index32:
    case Format::G16R16F:
    case Format::R32F: return 32;
    case Format::R8G8B8: return 24;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::A8R3G3B2:
    case Format::X4R4G4B4:
    case Format::A8P8:
    case Format::A8L8:
    case Format::V8U8:
    case Format::L6V5U5:
    case Format::D16Lockable:
    case Format::D15S1:
    case Format::D16:
    case Format::L16:
    case Format::Index16:
    case Format::R16F:
    case Format::CxV8U8:
    case Format::YUY2:
    case Format::UYVY:
    case Format::R8G8_B8G8:
    case Format::G8R8_G8B8: return 16;
    case Format::YV12: return 12;
    case Format::R3G3B2:
    case Format::A8:
    case Format::P8:
    case Format::L8:
    case Format::A4L4:
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5: return 8;
    case Format::DXT1: return 4;
    default: return 0;
  }
}

// For DXT formats pitch and rows count blocks, not pixels: 16x16 in DXT1 gives a pitch of 32, 4
// rows and 128 bytes. Each output may be null.
void ComputeSurfaceSize(unsigned width, unsigned height, Format format, unsigned* size, unsigned* pitch,
                        unsigned* rows) {
  unsigned p, r;
  if (IsDxt(format)) {
    // A side of 1 to 3 pixels still takes one block, while a side of 0 takes none.
    unsigned across = width == 0 ? 0 : (width / 4 ? width / 4 : 1);
    unsigned down = height == 0 ? 0 : (height / 4 ? height / 4 : 1);
    p = across * (format == Format::DXT1 ? 8 : 16);
    r = down;
  } else {
    // Rounds bits up to whole bytes: 5 pixels of 12 bits are 60 bits, so 8 bytes.
    p = (GetFormatBitsPerPixel(format) * width + 7) / 8;
    r = height;
  }
  if (size) *size = p * r;
  if (pitch) *pitch = p;
  if (rows) *rows = r;
}

// Dynamic requests become managed, and the creation calls in this file pass 0 as usage. Values
// outside the enumeration end up in the default pool.
pl::gfx::Pool GetPoolForFileInMemory(eTEXTUREMEMPOOL pool) {
  switch (pool) {
    case TEXMEMPOOL_MANAGED:
    case TEXMEMPOOL_DYNAMIC: return pl::gfx::Pool::Managed;
    case TEXMEMPOOL_SYSTEMMEM: return pl::gfx::Pool::SystemMem;
    default: return pl::gfx::Pool::Default;
  }
}

// Makes the file start at its second level without moving pixel data. kOk means the caller must
// load from *offset; kFalse is no failure and means the image stays as it is, with offset 0. The
// buffer has to be writable, because the new header overwrites the 128 bytes just before the
// second level. For 256x256 DXT1 the top level takes 32768 bytes, so the header goes to 32768 and
// ends at 32896, where the second level begins.
pl::gfx::Result DropDdsTopLevel(void* data, unsigned size, unsigned* offset) {
  if (offset) *offset = 0;
  if (!data || !offset) return pl::gfx::kErrInvalidCall;
  auto* bytes = static_cast<uint8_t*>(data);
  pl::gfx::ImageInfo info{};
  if (pl::gfx::Failed(pl::gfx::GetImageInfoFromFileInMemory(bytes, size, &info))) return pl::gfx::kErrInvalidData;
  if (info.imageFileFormat != pl::gfx::ImageFileFormat::Dds || info.resourceType != pl::gfx::ResourceType::Texture ||
      info.mipLevels <= 1 || GetFormatBitsPerPixel(info.format) == 0)
    return pl::gfx::kFalse;
  if (size < kDdsMagicSize + kDdsHeaderSize || std::memcmp(bytes, "DDS ", 4) != 0) return pl::gfx::kErrInvalidData;
  // Works on a copy because old and new header can overlap: an 8x8 DXT1 top level takes only 32
  // bytes, so the new header starts inside the old one.
  uint8_t header[kDdsHeaderSize];
  std::memcpy(header, bytes + kDdsMagicSize, kDdsHeaderSize);
  // Offsets count from behind the magic, and height comes before width.
  const uint32_t flags = Get32(header + 4);
  const uint32_t height = Get32(header + 8), width = Get32(header + 12), mips = Get32(header + 24);
  if (mips <= 1 || width == 0 || height == 0) return pl::gfx::kFalse;
  uint64_t pitch0, pitch1;
  const uint64_t size0 = StoredLevelSize(width, height, info.format, &pitch0);
  // Halves each side but never below 1, so 8x1 becomes 4x1.
  const uint32_t width1 = width / 2 ? width / 2 : 1, height1 = height / 2 ? height / 2 : 1;
  const uint64_t size1 = StoredLevelSize(width1, height1, info.format, &pitch1);
  // The header is rewritten size0 bytes in: the file must hold both top
  // levels behind its header, or the new header would land outside it.
  if (kDdsMagicSize + kDdsHeaderSize + size0 + size1 > size || size1 > 0xFFFFFFFFu) return pl::gfx::kErrInvalidData;
  Put32(header + 8, height1);
  Put32(header + 12, width1);
  if (flags & kDdsPitchGiven) Put32(header + 16, static_cast<uint32_t>(pitch1));
  // Shares offset 16 with the pitch, so the linear size wins when both bits are set.
  if (flags & kDdsLinearSizeGiven) Put32(header + 16, static_cast<uint32_t>(size1));
  Put32(header + 24, mips - 1);
  // First write into the caller's buffer; every check lies before it, so a failed call leaves the
  // file unchanged.
  std::memcpy(bytes + size0, "DDS ", kDdsMagicSize);
  std::memcpy(bytes + size0 + kDdsMagicSize, header, kDdsHeaderSize);
  *offset = static_cast<unsigned>(size0);
  return pl::gfx::kOk;
}

pl::gfx::Result CreateTexture2dFromFileInMemory(pl::gfx::IDevice* device, void* bytes, unsigned size,
                                                pl::gfx::IBaseTexture** out, eTEXTUREMEMPOOL pool,
                                                unsigned threshold) {
  if (!device || !bytes || !out) return pl::gfx::kErrInvalidCall;
  pl::gfx::ImageInfo info{};
  if (pl::gfx::Result r = pl::gfx::GetImageInfoFromFileInMemory(bytes, size, &info); pl::gfx::Failed(r)) return r;
  uint32_t levels = info.mipLevels;
  unsigned offset = 0;
  // A threshold of 0 turns the reduction off, and one side reaching it is enough. One level is
  // dropped per call: 4096x4096 with a threshold of 1024 loads at 2048x2048.
  if (levels > 1 && threshold != 0 && (info.width >= threshold || info.height >= threshold) &&
      info.imageFileFormat == pl::gfx::ImageFileFormat::Dds) {
    pl::gfx::Result r = DropDdsTopLevel(bytes, size, &offset);
    if (pl::gfx::Failed(r)) return r;
    // The level count was read before the header changed, so it has to follow; on kFalse it stays.
    if (r == pl::gfx::kOk) --levels;
  }
  pl::gfx::ITexture* texture = nullptr;
  pl::gfx::Result r = pl::gfx::CreateTextureFromFileInMemoryEx(
      device, static_cast<uint8_t*>(bytes) + offset, size - offset, pl::gfx::kDefault, pl::gfx::kDefault, levels, 0,
      Format::Unknown, GetPoolForFileInMemory(pool), pl::gfx::kDefault, pl::gfx::kDefault, 0, nullptr, nullptr,
      &texture);
  // On failure *out keeps its earlier value, so callers should go by the result.
  if (pl::gfx::Succeeded(r)) *out = texture;
  return r;
}

// Takes const bytes, unlike the 2d version, because no level is dropped and the buffer is not
// written to here.
pl::gfx::Result CreateCubeTextureFromFileInMemory(pl::gfx::IDevice* device, const void* bytes, unsigned size,
                                                  pl::gfx::IBaseTexture** out, eTEXTUREMEMPOOL pool) {
  if (!device || !bytes || !out) return pl::gfx::kErrInvalidCall;
  pl::gfx::ImageInfo info{};
  if (pl::gfx::Result r = pl::gfx::GetImageInfoFromFileInMemory(bytes, size, &info); pl::gfx::Failed(r)) return r;
  pl::gfx::ICubeTexture* texture = nullptr;
  pl::gfx::Result r = pl::gfx::CreateCubeTextureFromFileInMemoryEx(
      device, bytes, size, pl::gfx::kDefault, info.mipLevels, 0, Format::Unknown, GetPoolForFileInMemory(pool),
      pl::gfx::kDefault, pl::gfx::kDefault, 0, nullptr, nullptr, &texture);
  if (pl::gfx::Succeeded(r)) *out = texture;
  return r;
}

// Works like the cube version, with depth as a third size left to the library's default.
pl::gfx::Result CreateVolumeTextureFromFileInMemory(pl::gfx::IDevice* device, const void* bytes, unsigned size,
                                                    pl::gfx::IBaseTexture** out, eTEXTUREMEMPOOL pool) {
  if (!device || !bytes || !out) return pl::gfx::kErrInvalidCall;
  pl::gfx::ImageInfo info{};
  if (pl::gfx::Result r = pl::gfx::GetImageInfoFromFileInMemory(bytes, size, &info); pl::gfx::Failed(r)) return r;
  pl::gfx::IVolumeTexture* texture = nullptr;
  pl::gfx::Result r = pl::gfx::CreateVolumeTextureFromFileInMemoryEx(
      device, bytes, size, pl::gfx::kDefault, pl::gfx::kDefault, pl::gfx::kDefault, info.mipLevels, 0,
      Format::Unknown, GetPoolForFileInMemory(pool), pl::gfx::kDefault, pl::gfx::kDefault, 0, nullptr, nullptr,
      &texture);
  if (pl::gfx::Succeeded(r)) *out = texture;
  return r;
}

}  // namespace ORV
