// Image files: DDS and TGA of our own, PNG/JPG/BMP through stb, and the
// textures made from them.
#include "pl/gfx/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx_pixels.h"
#include "jpeg_tables.h"
#include "pl/file.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
// Same limit as kMaxDimension below, so the decoder itself turns down a picture that ParseStb
// would refuse anyway. Change the two together.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace pl::gfx {

using detail::DecodeSurface;
using detail::EncodeSurface;

namespace {

// Largest width or height taken from a file or asked for by a caller. At this limit a picture has
// 2^28 pixels. With four floats each that is 2^32 bytes, one more than 32 bits can count, which is
// why byte counts below are computed in size_t or uint64_t.
constexpr uint32_t kMaxDimension = 16384;

// Puts the value together byte by byte, lowest first, so p needs no alignment and the host's byte
// order does not matter. The caller must have checked that four bytes are there.
uint32_t Rd32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The counterpart of Rd32: appends the lowest byte first, so 124 goes out as 7C 00 00 00.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// ---------------------------------------------------------------- DDS
constexpr uint32_t kDdsCaps = 0x1, kDdsHeight = 0x2, kDdsWidth = 0x4, kDdsPitch = 0x8, kDdsPixelFormat = 0x1000,
                   kDdsMipMapCount = 0x20000, kDdsLinearSize = 0x80000, kDdsDepth = 0x800000;
// Flags of the pixel format block. They say which of its other fields count: the four-character
// code, or the bit count with the channel masks.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000,
                   kPfBumpDuDv = 0x80000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
// kCaps2AllFaces is six bits, 0x400 to 0x8000, one for each face of a cube.
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// One pixel layout as a DDS header describes it. DdsFormat searches these rows by masks to read a
// file and WriteDds searches them by format to write one, so a row added here works in both
// directions.
struct MaskFormat {
  Format format;
  uint32_t flags;  // kPfRgb, kPfLuminance, kPfAlpha or kPfBumpDuDv
  uint32_t bits, r, g, b, a;
};
// Masks alone do not tell the rows apart: G16R16 and V16U16 share both bit count and masks, as do
// A8B8G8R8 and Q8W8V8U8, and only the flags column separates them. Each format has one row, so
// WriteDds finds a single match.
constexpr MaskFormat kMaskFormats[] = {
    {Format::A8R8G8B8, kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {Format::X8R8G8B8, kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {Format::A8B8G8R8, kPfRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {Format::X8B8G8R8, kPfRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {Format::A2R10G10B10, kPfRgb, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
    {Format::A2B10G10R10, kPfRgb, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
    {Format::G16R16, kPfRgb, 32, 0xFFFF, 0xFFFF0000, 0, 0},
    {Format::R8G8B8, kPfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {Format::R5G6B5, kPfRgb, 16, 0xF800, 0x7E0, 0x1F, 0},
    {Format::A1R5G5B5, kPfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {Format::X1R5G5B5, kPfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {Format::A4R4G4B4, kPfRgb, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {Format::X4R4G4B4, kPfRgb, 16, 0xF00, 0xF0, 0xF, 0},
    {Format::A8R3G3B2, kPfRgb, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {Format::R3G3B2, kPfRgb, 8, 0xE0, 0x1C, 0x3, 0},
    {Format::L8, kPfLuminance, 8, 0xFF, 0, 0, 0},
    {Format::L16, kPfLuminance, 16, 0xFFFF, 0, 0, 0},
    {Format::A8L8, kPfLuminance, 16, 0xFF, 0, 0, 0xFF00},
    {Format::A4L4, kPfLuminance, 8, 0xF, 0, 0, 0xF0},
    {Format::A8, kPfAlpha, 8, 0, 0, 0, 0xFF},
    {Format::V8U8, kPfBumpDuDv, 16, 0xFF, 0xFF00, 0, 0},
    {Format::V16U16, kPfBumpDuDv, 32, 0xFFFF, 0xFFFF0000, 0, 0},
    {Format::Q8W8V8U8, kPfBumpDuDv, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
};

// Formats stored in a DDS file by code instead of by masks. The number of the enum value is itself
// the code in the file, so a format belongs here only if its value is the one that files carry.
bool IsFourCCFormat(Format f) {
  switch (f) {
    case Format::DXT1:
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5:
    case Format::A16B16G16R16:
    case Format::Q16W16V16U16:
    case Format::R16F:
    case Format::G16R16F:
    case Format::A16B16G16R16F:
    case Format::R32F:
    case Format::G32R32F:
    case Format::A32B32G32R32F:
    case Format::CxV8U8: return true;
    default: return false;
  }
}

// Reads the 32-byte pixel format block, with flags at byte 4, the code at 8, the bit count at 12
// and the four masks from 16 on. Gives Format::Unknown for a layout that is in neither table.
Format DdsFormat(const uint8_t* pf) {
  uint32_t flags = Rd32(pf + 4), fourcc = Rd32(pf + 8), bits = Rd32(pf + 12);
  uint32_t r = Rd32(pf + 16), g = Rd32(pf + 20), b = Rd32(pf + 24), a = Rd32(pf + 28);
  if (flags & kPfFourCC) {
    Format f = static_cast<Format>(fourcc);
    // The cast above accepts any number at all, so the list decides whether it is a format we
    // know.
    return IsFourCCFormat(f) ? f : Format::Unknown;
  }
  uint32_t kind = flags & (kPfRgb | kPfLuminance | kPfAlpha | kPfBumpDuDv);
  // Without an alpha flag the alpha mask has no meaning, whatever the file left in it. A 32-bit
  // file with the mask 0xFF000000 but no flag is read as X8R8G8B8, not A8R8G8B8.
  if (!(flags & (kPfAlphaPixels | kPfAlpha))) a = 0;
  for (const auto& m : kMaskFormats) {
    if (m.bits != bits) continue;
    // Alpha-only data must carry the alpha flag and no other kind. Its colour masks are not
    // compared, since they describe nothing.
    if (kind == kPfAlpha && m.flags == kPfAlpha && a == m.a) return m.format;
    if ((kind & m.flags) && m.flags != kPfAlpha && m.r == r && m.g == g && m.b == b && m.a == a) return m.format;
  }
  return Format::Unknown;
}

// Bytes of one level (all slices) of a format.
uint64_t LevelBytes(Format f, uint32_t w, uint32_t h, uint32_t d) {
  uint32_t pitch, rows;
  SurfaceLayout(f, w, h, &pitch, &rows);
  // Widened before multiplying: a 16384 x 16384 level at 16 bytes a pixel is 2^32 bytes, which
  // would wrap to 0 in 32 bits and pass the size check in ParseDds.
  return static_cast<uint64_t>(pitch) * rows * d;
}

// Checks the header, works out how many bytes the levels need and compares that with the file
// before writing to info or image. With withData false it stops there and image may be null;
// otherwise image must be valid.
Result ParseDds(const uint8_t* p, size_t size, Image* image, ImageInfo* info, bool withData) {
  // 128 is the 4-byte signature plus the 124-byte header. Passing this test also keeps the later
  // size - 128 from wrapping below zero.
  if (size < 128 || std::memcmp(p, "DDS ", 4) != 0) return kErrInvalidData;
  // Offsets from here on count from after the signature, so the pixel format at byte 72 of the
  // header is byte 76 of the file.
  const uint8_t* h = p + 4;
  if (Rd32(h) != 124) return kErrInvalidData;
  uint32_t flags = Rd32(h + 4);
  uint32_t height = Rd32(h + 8), width = Rd32(h + 12), depth = Rd32(h + 20), mips = Rd32(h + 24);
  uint32_t caps2 = Rd32(h + 108);
  Format format = DdsFormat(h + 72);
  if (format == Format::Unknown) return kErrInvalidData;
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return kErrInvalidData;
  ResourceType type = ResourceType::Texture;
  uint32_t faces = 1;
  if (caps2 & kCaps2Cube) {
    // A cube file may leave faces out, but Image holds six or one, so a partial cube is refused.
    // Faces must be square because a cube texture has a single edge length.
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height) return kErrInvalidData;
    type = ResourceType::CubeTexture;
    faces = 6;
  }
  // A volume needs both the caps bit and the depth flag. If either is missing the depth field is
  // ignored and the file is read as a flat texture. A file marked as cube and volume counts as a
  // cube.
  if ((caps2 & kCaps2Volume) && (flags & kDdsDepth) && type == ResourceType::Texture) {
    if (depth == 0 || depth > 2048) return kErrInvalidData;
    type = ResourceType::VolumeTexture;
  } else {
    depth = 1;
  }
  if (!(flags & kDdsMipMapCount) || mips == 0) mips = 1;
  // A header may claim any number of levels. Cutting it to the full chain bounds the loops below
  // and keeps the shifts by l within the width of the type.
  mips = std::min(mips, FullMipCount(width, height, depth));
  uint64_t total = 0;
  for (uint32_t l = 0; l < mips; ++l)
    total += LevelBytes(format, std::max(1u, width >> l), std::max(1u, height >> l), std::max(1u, depth >> l));
  total *= faces;
  // The sum uses the same level sizes as InitImage, so once it fits, none of the copies below can
  // run past the end of the file.
  if (total > size - 128) return kErrInvalidData;
  if (info) *info = {width, height, depth, mips, format, type, ImageFileFormat::Dds};
  if (!withData) return kOk;
  InitImage(image, type, format, width, height, depth, mips);
  size_t pos = 128;
  // The file holds all levels of the first face, largest first, then all levels of the next. A
  // volume level is stored with its slices together, and one copy takes them all.
  for (uint32_t f = 0; f < faces; ++f)
    for (uint32_t l = 0; l < mips; ++l) {
      Image::Level& lv = image->At(f, l);
      std::memcpy(lv.data.data(), p + pos, lv.data.size());
      pos += lv.data.size();
    }
  return kOk;
}

// ---------------------------------------------------------------- TGA
Result ParseTga(const uint8_t* p, size_t size, Image* image, ImageInfo* info, bool withData) {
  // The format has no signature at its start, so the 18-byte header is judged by whether its
  // fields make sense together. The checks that follow are what turns away files of other kinds.
  if (size < 18) return kErrInvalidData;
  uint32_t idLength = p[0], mapType = p[1], imageType = p[2];
  uint32_t mapStart = Rd16(p + 3), mapLength = Rd16(p + 5), mapBits = p[7];
  uint32_t width = Rd16(p + 12), height = Rd16(p + 14), bits = p[16], descriptor = p[17];
  // Types 1, 2 and 3 are palette, colour and grey pixels, and 9, 10 and 11 are the same three
  // run-length packed. Type 10 gives base 2 with rle set.
  bool rle = imageType >= 9;
  uint32_t base = rle ? imageType - 8 : imageType;
  if (base < 1 || base > 3 || (imageType > 3 && imageType < 9) || imageType > 11) return kErrInvalidData;
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension || mapType > 1)
    return kErrInvalidData;
  // Palette pictures must have a palette and one-byte indices. The listed entry sizes are the ones
  // that have a matching Format below.
  if (base == 1 && (mapType != 1 || bits != 8 || (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)))
    return kErrInvalidData;
  if (base == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return kErrInvalidData;
  if (base == 3 && bits != 8 && bits != 16) return kErrInvalidData;
  // The low four bits of the descriptor count the alpha bits in a pixel. With none, the spare bits
  // of 16- and 32-bit pixels are padding and an X format is chosen.
  uint32_t alphaBits = descriptor & 0xF;
  Format format;
  // A palette picture is expanded, so its format follows the palette entries and not the indices.
  if (base == 1) {
    format = mapBits == 32 ? Format::A8R8G8B8 : (mapBits == 24 ? Format::R8G8B8 : Format::A1R5G5B5);
    if (mapBits == 15) format = Format::X1R5G5B5;
  } else if (base == 3) {
    format = bits == 8 ? Format::L8 : Format::A8L8;
  } else if (bits == 32) {
    format = alphaBits ? Format::A8R8G8B8 : Format::X8R8G8B8;
  } else if (bits == 24) {
    format = Format::R8G8B8;
  } else {
    format = (bits == 16 && alphaBits) ? Format::A1R5G5B5 : Format::X1R5G5B5;
  }
  // Filled in before the palette and pixels have been checked, so the contents of info count only
  // when the result is kOk.
  if (info) *info = {width, height, 1, 1, format, ResourceType::Texture, ImageFileFormat::Tga};
  size_t pos = 18 + idLength;
  // Rounded up to whole bytes: a 15-bit entry takes (15 + 7) / 8 = 2.
  uint32_t mapEntryBytes = (mapBits + 7) / 8;
  const uint8_t* map = nullptr;
  // A colour or grey picture may carry a palette too. It is not used then, but pos still has to
  // step over it to reach the pixels.
  if (mapType == 1) {
    size_t mapBytes = static_cast<size_t>(mapLength) * mapEntryBytes;
    // The order matters: pos is compared first so that size - pos cannot wrap, and only then is
    // the palette measured against what is left.
    if (pos > size || mapBytes > size - pos) return kErrInvalidData;
    map = p + pos;
    pos += mapBytes;
  }
  if (pos > size) return kErrInvalidData;
  uint32_t pixelBytes = (bits + 7) / 8;
  size_t count = static_cast<size_t>(width) * height;
  // A packet of two bytes or more gives at most 128 pixels: a file cannot
  // hold more than that, whatever its header says.
  if (count / 128 > size - pos) return kErrInvalidData;
  // Unpacked pixels must all be there before anything is allocated for them.
  if (!rle && count * pixelBytes > size - pos) return kErrInvalidData;
  // Decode the stored pixels in file order.
  if (!rle && !withData) return kOk;
  // Holds the pixels in file order and file layout. Flipping and palette lookup wait until the
  // whole stream has been unpacked.
  std::vector<uint8_t> raw(count * pixelBytes);
  if (!rle) {
    std::memcpy(raw.data(), p + pos, raw.size());
  } else {
    // This runs for an information request as well: whether a packed stream is complete is known
    // only after walking through it, so a truncated file is refused in both cases. out counts
    // pixels, not bytes.
    size_t out = 0;
    while (out < count) {
      if (pos >= size) return kErrInvalidData;
      uint32_t header = p[pos++];
      // The low seven bits hold the length less one, and the top bit tells a repeated pixel from
      // plain ones. 0x83 means one stored pixel used four times; 0x03 means four stored pixels
      // follow.
      size_t run = (header & 0x7F) + 1;
      // A packet may run on from one row into the next, since out counts through the whole
      // picture, but not past its last pixel, where raw ends.
      if (run > count - out) return kErrInvalidData;
      if (header & 0x80) {
        if (pixelBytes > size - pos) return kErrInvalidData;
        for (size_t i = 0; i < run; ++i) std::memcpy(&raw[(out + i) * pixelBytes], p + pos, pixelBytes);
        pos += pixelBytes;
      } else {
        if (run * pixelBytes > size - pos) return kErrInvalidData;
        std::memcpy(&raw[out * pixelBytes], p + pos, run * pixelBytes);
        pos += run * pixelBytes;
      }
      out += run;
    }
    if (!withData) return kOk;
  }
  InitImage(image, ResourceType::Texture, format, width, height, 1, 1);
  Image::Level& lv = image->At(0, 0);
  // Equals mapEntryBytes for palette pictures and pixelBytes for the others, because the format
  // was chosen from those sizes. The copies below depend on this.
  uint32_t outBytes = GetFormatInfo(format).bitsPerPixel / 8;
  // Rows are stored bottom first unless bit 0x20 is set. In a picture four rows high without that
  // bit, file row 0 lands in row 3.
  bool topDown = (descriptor & 0x20) != 0, rightToLeft = (descriptor & 0x10) != 0;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t dy = topDown ? y : height - 1 - y;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t dx = rightToLeft ? width - 1 - x : x;
      const uint8_t* src = &raw[(static_cast<size_t>(y) * width + x) * pixelBytes];
      uint8_t* dst = &lv.data[static_cast<size_t>(dy) * lv.pitch + static_cast<size_t>(dx) * outBytes];
      if (base == 1) {
        uint32_t index = pixelBytes == 1 ? src[0] : Rd16(src);
        // The palette may start at an index above 0: with mapStart 16, index 20 is entry 4 of the
        // stored map. An index outside the stored range becomes a pixel of all zeros and does not
        // fail the file.
        if (index < mapStart || index - mapStart >= mapLength) {
          std::memset(dst, 0, outBytes);
        } else {
          std::memcpy(dst, map + static_cast<size_t>(index - mapStart) * mapEntryBytes, outBytes);
        }
      } else {
        std::memcpy(dst, src, outBytes);
      }
      // The unused byte may hold anything in the file. Setting it makes the pixel opaque for code
      // that reads it as alpha.
      if (format == Format::X8R8G8B8) dst[3] = 0xFF;
    }
  }
  return kOk;
}

// ---------------------------------------------------------------- stb formats
ImageFileFormat SniffOther(const uint8_t* p, size_t size, bool* known) {
  *known = true;
  if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFileFormat::Png;
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ImageFileFormat::Jpg;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return ImageFileFormat::Bmp;
  *known = false;
  // Only a filler value; the caller must look at known first. Parse then tries TGA, which has no
  // signature to test for.
  return ImageFileFormat::Tga;
}

// Decodes PNG, JPG and BMP to 8-bit pixels, blue first. Only the header is read when withData is
// false, so damage in the pixel data shows up only on a full read.
Result ParseStb(const uint8_t* p, size_t size, ImageFileFormat kind, Image* image, ImageInfo* info, bool withData) {
  // The decoder takes its length as an int, so a larger size would turn negative in the casts
  // below.
  if (size > 0x7FFFFFFF) return kErrInvalidData;
  // The decoder trusts the Huffman tables' counts: a damaged table is
  // refused here, before it is built into the decoder's arrays.
  if (kind == ImageFileFormat::Jpg && !detail::JpegHuffmanTablesValid(p, size)) return kErrInvalidData;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(p, static_cast<int>(size), &w, &h, &comp) || w <= 0 || h <= 0 ||
      static_cast<uint32_t>(w) > kMaxDimension || static_cast<uint32_t>(h) > kMaxDimension)
    return kErrInvalidData;
  // Two channels are grey with alpha and four are colour with alpha. One or three have no alpha
  // and get the X format.
  Format format = (comp == 2 || comp == 4) ? Format::A8R8G8B8 : Format::X8R8G8B8;
  if (info) *info = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, 1, format, ResourceType::Texture, kind};
  if (!withData) return kOk;
  // The final 4 asks for four channels whatever the file has, while comp still reports the file's
  // own count. px belongs to the decoder and is freed with stbi_image_free.
  stbi_uc* px = stbi_load_from_memory(p, static_cast<int>(size), &w, &h, &comp, 4);
  if (!px) return kErrInvalidData;
  InitImage(image, ResourceType::Texture, format, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, 1);
  uint8_t* dst = image->At(0, 0).data.data();
  // The decoder gives red, green, blue, alpha; A8R8G8B8 and X8R8G8B8 have blue in the lowest byte,
  // so red and blue change places. The loop runs over the level as one block, which relies on a
  // pitch of exactly w * 4.
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
    dst[i * 4 + 0] = px[i * 4 + 2];
    dst[i * 4 + 1] = px[i * 4 + 1];
    dst[i * 4 + 2] = px[i * 4 + 0];
    dst[i * 4 + 3] = format == Format::X8R8G8B8 ? 0xFF : px[i * 4 + 3];
  }
  stbi_image_free(px);
  return kOk;
}

// Chooses the reader by the first bytes, not by a file name. Missing or empty input is the
// caller's mistake and gives kErrInvalidCall; bytes that cannot be read give kErrInvalidData.
Result Parse(const void* data, size_t size, Image* image, ImageInfo* info, bool withData) {
  if (!data || size == 0) return kErrInvalidCall;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0) return ParseDds(p, size, image, info, withData);
  bool known;
  ImageFileFormat kind = SniffOther(p, size, &known);
  if (known) return ParseStb(p, size, kind, image, info, withData);
  // TGA must come last: with no signature, it can only be assumed once the others are ruled out.
  return ParseTga(p, size, image, info, withData);
}

// ---------------------------------------------------------------- conversions
bool DecodeLevel(const Image& img, uint32_t face, uint32_t level, std::vector<float>* rgba) {
  const Image::Level& lv = img.At(face, level);
  return DecodeSurface(img.format, lv.data.data(), lv.data.size(), lv.pitch, lv.width, lv.height * lv.depth, rgba);
}

void EncodeLevel(Image* img, uint32_t face, uint32_t level, const std::vector<float>& rgba) {
  Image::Level& lv = img->At(face, level);
  if (GetFormatInfo(img->format).compressed && lv.depth > 1) {
    // Blocks never span slices: encode each slice on its own.
    uint32_t pitch, rows;
    SurfaceLayout(img->format, lv.width, lv.height, &pitch, &rows);
    for (uint32_t z = 0; z < lv.depth; ++z)
      EncodeSurface(img->format, rgba.data() + static_cast<size_t>(z) * lv.width * lv.height * 4, lv.width, lv.height,
                    lv.data.data() + static_cast<size_t>(z) * pitch * rows, lv.pitch);
    return;
  }
  // Slices lie one after another with the same pitch, so a volume level is written as one tall
  // surface: 16 x 16 x 4 is handled as 16 x 64.
  EncodeSurface(img->format, rgba.data(), lv.width, lv.height * lv.depth, lv.data.data(), lv.pitch);
}

bool Decodable(Format f) { return detail::CanDecode(f) || GetFormatInfo(f).compressed; }
bool Encodable(Format f) { return detail::CanEncode(f) || GetFormatInfo(f).compressed; }

// Bilinear scaling that lines up pixel centres. Going from 4 wide to 2, x = 0 maps to 0.5 * 4 / 2
// - 0.5 = 0.5, halfway between source pixels 0 and 1. Four source pixels are read per result
// however strong the reduction. sw and sh must be at least 1, and dst must not be src because it
// is cleared first.
void Resample(const std::vector<float>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, std::vector<float>* dst) {
  dst->assign(static_cast<size_t>(dw) * dh * 4, 0.0f);
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw; ++x) {
      // Clamping matters when enlarging: from 2 wide to 4, x = 0 gives -0.25 and would reach left
      // of the first pixel.
      float fx = std::clamp((static_cast<float>(x) + 0.5f) * static_cast<float>(sw) / static_cast<float>(dw) - 0.5f, 0.0f, static_cast<float>(sw - 1));
      float fy = std::clamp((static_cast<float>(y) + 0.5f) * static_cast<float>(sh) / static_cast<float>(dh) - 0.5f, 0.0f, static_cast<float>(sh - 1));
      // The coordinates are not negative after the clamp, so the cast rounds down.
      uint32_t x0 = static_cast<uint32_t>(fx), y0 = static_cast<uint32_t>(fy);
      // At the last column or row the neighbour is the pixel itself, which keeps the reads inside
      // src.
      uint32_t x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
      float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](uint32_t xx, uint32_t yy) { return src[(static_cast<size_t>(yy) * sw + xx) * 4 + c]; };
        (*dst)[(static_cast<size_t>(y) * dw + x) * 4 + c] =
            (at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) + (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay;
      }
    }
}

// Turns a file image into the image a texture of the wanted shape gets.
Result Prepare(Image* img, IDevice* device, uint32_t width, uint32_t height, uint32_t mipLevels, Format format,
               Color colorKey) {
  // These values mean "take the size from the file" for a width or height. Cube and volume callers
  // check their sizes before coming here, because only flat textures are resized below.
  auto fromFile = [](uint32_t v) { return v == 0 || v == kDefault || v == kDefaultNonPow2 || v == kFromFile; };
  uint32_t w = fromFile(width) ? img->width : width;
  uint32_t h = fromFile(height) ? img->height : height;
  if (w > kMaxDimension || h > kMaxDimension) return kErrInvalidCall;
  Format target = format == Format::Unknown || static_cast<uint32_t>(format) == kFromFile ? img->format : format;
  // 24-bit pixels are a file layout; textures get the 32-bit form with an unused byte.
  if (target == Format::R8G8B8) target = Format::X8R8G8B8;
  // If the device refuses the format, A8R8G8B8 is used in its place and the call goes on. With a
  // null device the wanted format stands.
  if (device && Failed(device->CheckDeviceFormat(0, img->type, target))) target = Format::A8R8G8B8;
  bool resize = (w != img->width || h != img->height) && img->type == ResourceType::Texture;
  // Resizing and colour keying share one pass through four floats per pixel. When neither is
  // needed the pixels are not decoded here, and compressed data whose format already suits is kept
  // as it is.
  if (resize || colorKey != 0) {
    if (!Decodable(img->format)) return kErrInvalidData;
    Image next;
    // After a resize only the top level is kept, since the file's smaller levels belong to the old
    // size; BuildMipChain makes new ones at the end. Keying alone goes through every level.
    InitImage(&next, img->type, Format::A32B32G32R32F, resize ? w : img->width, resize ? h : img->height, img->depth,
              resize ? 1 : img->levels);
    std::vector<float> a, b;
    for (uint32_t f = 0; f < img->faces; ++f)
      for (uint32_t l = 0; l < next.levels; ++l) {
        if (!DecodeLevel(*img, f, l, &a)) return kErrInvalidData;
        if (resize) {
          Resample(a, img->width, img->height, w, h, &b);
          a.swap(b);
        }
        if (colorKey != 0) {
          // The key is packed as alpha, red, green, blue from the top byte down and is put into
          // the order of the decoded pixels. 0xFF00FF00, opaque green, becomes 0, 255, 0, 255.
          float key[4] = {static_cast<float>((colorKey >> 16) & 255), static_cast<float>((colorKey >> 8) & 255),
                          static_cast<float>(colorKey & 255), static_cast<float>(colorKey >> 24)};
          for (size_t i = 0; i + 3 < a.size(); i += 4) {
            bool match = true;
            // Compared as rounded 8-bit values, so float error does not spoil a match. Alpha has
            // to agree as well: a key with alpha 0 leaves fully opaque pixels alone. A matching
            // pixel becomes transparent black.
            for (int c = 0; c < 4; ++c) match = match && std::lround(std::clamp(a[i + c], 0.0f, 1.0f) * 255.0f) == std::lround(key[c]);
            if (match) a[i] = a[i + 1] = a[i + 2] = a[i + 3] = 0.0f;
          }
        }
        // The new image is in the float format the pixels are already in, so the level is filled
        // with a plain copy.
        std::memcpy(next.At(f, l).data.data(), a.data(), a.size() * sizeof(float));
      }
    *img = std::move(next);
  }
  // Counted here and not earlier because a resize may have changed the dimensions.
  uint32_t full = FullMipCount(img->width, img->height, img->depth);
  uint32_t levels;
  // 0 and kDefault ask for the whole chain, and the two values below keep what the image has now,
  // which is a single level after a resize. Any other number is cut to the full chain.
  if (mipLevels == 0 || mipLevels == kDefault)
    levels = full;
  else if (mipLevels == kFromFile || mipLevels == kDefaultNonPow2)
    levels = img->levels;
  else
    levels = std::min(mipLevels, full);
  if (img->format != target) {
    Image converted;
    if (Failed(ConvertImage(*img, target, &converted))) return kErrInvalidData;
    *img = std::move(converted);
  }
  // Runs last so that the added levels are made in the final format. It also drops levels beyond
  // the wanted count.
  return BuildMipChain(img, levels);
}

// Copies each level into a texture that must have the same format and shape and at least as many
// levels as img. On failure the levels already copied stay, and the caller releases the texture.
Result FillTexture(IBaseTexture* base, const Image& img) {
  for (uint32_t f = 0; f < img.faces; ++f)
    for (uint32_t l = 0; l < img.levels; ++l) {
      const Image::Level& lv = img.At(f, l);
      // The row count comes from the stored size, so it needs no knowledge of the format. For
      // block formats it counts rows of blocks: 64 x 64 DXT1 has a pitch of 128 and 2048 bytes,
      // which gives 16.
      uint32_t rows = static_cast<uint32_t>(lv.data.size() / std::max(1u, lv.pitch) / lv.depth);
      if (img.type == ResourceType::VolumeTexture) {
        auto* t = static_cast<IVolumeTexture*>(base);
        LockedBox box;
        if (Failed(t->LockBox(l, &box, nullptr, 0))) return kErrInvalidCall;
        for (uint32_t z = 0; z < lv.depth; ++z)
          for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint8_t*>(box.bits) + static_cast<size_t>(z) * box.slicePitch + static_cast<size_t>(y) * box.rowPitch,
                        &lv.data[(static_cast<size_t>(z) * rows + y) * lv.pitch], lv.pitch);
        t->UnlockBox(l);
        continue;
      }
      LockedRect r;
      Result res = img.type == ResourceType::CubeTexture
                       ? static_cast<ICubeTexture*>(base)->LockRect(static_cast<CubeFace>(f), l, &r, nullptr, 0)
                       : static_cast<ITexture*>(base)->LockRect(l, &r, nullptr, 0);
      if (Failed(res)) return res;
      // Copied row by row because the locked surface may have a wider pitch than the image.
      for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch, &lv.data[static_cast<size_t>(y) * lv.pitch], lv.pitch);
      if (img.type == ResourceType::CubeTexture)
        static_cast<ICubeTexture*>(base)->UnlockRect(static_cast<CubeFace>(f), l);
      else
        static_cast<ITexture*>(base)->UnlockRect(l);
    }
  return kOk;
}

}  // namespace

// Shapes an image and fills all its levels with zeros; whatever it held before is lost. The
// readers and converters start here, so their level sizes agree with each other.
void InitImage(Image* img, ResourceType type, Format format, uint32_t width, uint32_t height, uint32_t depth,
               uint32_t levels) {
  img->type = type;
  img->format = format;
  img->width = width;
  img->height = height;
  // Depth is accepted only for volumes, so other callers cannot end up with extra slices by
  // mistake.
  img->depth = type == ResourceType::VolumeTexture ? depth : 1;
  img->levels = levels;
  img->faces = type == ResourceType::CubeTexture ? 6 : 1;
  img->surfaces.clear();
  img->surfaces.resize(static_cast<size_t>(img->faces) * levels);
  for (uint32_t f = 0; f < img->faces; ++f)
    for (uint32_t l = 0; l < levels; ++l) {
      Image::Level& lv = img->At(f, l);
      // Each level halves the size, rounding down and stopping at 1: a width of 10 gives 10, 5, 2,
      // 1.
      lv.width = std::max(1u, width >> l);
      lv.height = std::max(1u, height >> l);
      lv.depth = std::max(1u, img->depth >> l);
      uint32_t rows;
      SurfaceLayout(format, lv.width, lv.height, &lv.pitch, &rows);
      lv.data.assign(static_cast<size_t>(lv.pitch) * rows * lv.depth, 0);
    }
}

Result GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* info) {
  if (!info) return kErrInvalidCall;
  return Parse(data, size, nullptr, info, false);
}

Result ReadImage(const void* data, size_t size, Image* image, ImageInfo* info) {
  if (!image) return kErrInvalidCall;
  ImageInfo local;
  return Parse(data, size, image, info ? info : &local, true);
}

// Goes straight to the DDS reader without looking for other formats. An empty buffer therefore
// gives kErrInvalidData here, where ReadImage gives kErrInvalidCall.
Result ReadDds(const void* data, size_t size, Image* image) {
  if (!data || !image) return kErrInvalidCall;
  return ParseDds(static_cast<const uint8_t*>(data), size, image, nullptr, true);
}

Result ReadTga(const void* data, size_t size, Image* image) {
  if (!data || !image) return kErrInvalidCall;
  return ParseTga(static_cast<const uint8_t*>(data), size, image, nullptr, true);
}

// Writes the fields at the offsets ParseDds reads them from. The header is 31 words: 7 up to the
// level count, 11 reserved, 8 of pixel format and 5 of caps, or 124 bytes. Adding or leaving out
// one Put32 shifts everything after it.
Result WriteDds(const Image& img, std::vector<uint8_t>* out) {
  if (!out || img.levels == 0 || img.surfaces.size() != static_cast<size_t>(img.faces) * img.levels) return kErrInvalidCall;
  FormatInfo fi = GetFormatInfo(img.format);
  const MaskFormat* mask = nullptr;
  for (const auto& m : kMaskFormats)
    if (m.format == img.format) mask = &m;
  // A format in neither table has no description in this header. The test comes before out is
  // touched, so a refusal leaves its contents alone.
  if (!mask && !IsFourCCFormat(img.format)) return kErrInvalidCall;
  out->assign({'D', 'D', 'S', ' '});
  uint32_t flags = kDdsCaps | kDdsHeight | kDdsWidth | kDdsPixelFormat;
  if (img.levels > 1) flags |= kDdsMipMapCount;
  if (img.type == ResourceType::VolumeTexture) flags |= kDdsDepth;
  flags |= fi.compressed ? kDdsLinearSize : kDdsPitch;
  uint32_t pitch, rows;
  SurfaceLayout(img.format, img.width, img.height, &pitch, &rows);
  Put32(out, 124);
  Put32(out, flags);
  Put32(out, img.height);
  Put32(out, img.width);
  // The field has two meanings, told apart by the flag set above. A block format stores the size
  // of the whole top level, 128 * 16 = 2048 for 64 x 64 DXT1; others store the bytes of one row.
  Put32(out, fi.compressed ? pitch * rows : pitch);
  Put32(out, img.type == ResourceType::VolumeTexture ? img.depth : 0);
  Put32(out, img.levels);
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);
  // Both branches write seven words after the block size, which keeps the caps at the same offset.
  if (mask) {
    uint32_t pf = mask->flags;
    // A format with colour or luminance and alpha needs this extra flag, or DdsFormat would drop
    // the alpha mask when reading it back. A8 is marked by kPfAlpha already.
    if (mask->a && mask->flags != kPfAlpha) pf |= kPfAlphaPixels;
    Put32(out, pf);
    Put32(out, 0);
    Put32(out, mask->bits);
    Put32(out, mask->r);
    Put32(out, mask->g);
    Put32(out, mask->b);
    Put32(out, mask->a);
  } else {
    Put32(out, kPfFourCC);
    Put32(out, static_cast<uint32_t>(img.format));
    for (int i = 0; i < 5; ++i) Put32(out, 0);
  }
  uint32_t caps = kCapsTexture;
  if (img.levels > 1) caps |= kCapsComplex | kCapsMipMap;
  if (img.type != ResourceType::Texture) caps |= kCapsComplex;
  uint32_t caps2 = img.type == ResourceType::CubeTexture ? kCaps2Cube | kCaps2AllFaces
                   : img.type == ResourceType::VolumeTexture ? kCaps2Volume
                                                              : 0;
  Put32(out, caps);
  Put32(out, caps2);
  for (int i = 0; i < 3; ++i) Put32(out, 0);
  // ParseDds expects the levels face by face, largest first within each face, so surfaces must be
  // held in that order.
  for (const auto& lv : img.surfaces) out->insert(out->end(), lv.data.begin(), lv.data.end());
  return kOk;
}

// DDS keeps the whole image. The other formats hold one picture, so they get the top level of the
// first face, and for a volume its first slice.
Result WriteImage(const Image& img, ImageFileFormat format, std::vector<uint8_t>* out) {
  if (!out || img.surfaces.empty()) return kErrInvalidCall;
  if (format == ImageFileFormat::Dds) return WriteDds(img, out);
  if (format != ImageFileFormat::Bmp && format != ImageFileFormat::Jpg && format != ImageFileFormat::Tga &&
      format != ImageFileFormat::Png)
    return kErrNotImplemented;
  const Image::Level& lv = img.At(0, 0);
  std::vector<float> rgba;
  if (!DecodeSurface(img.format, lv.data.data(), lv.data.size(), lv.pitch, lv.width, lv.height, &rgba))
    return kErrInvalidCall;
  bool alpha = GetFormatInfo(img.format).hasAlpha;
  // JPG and BMP are written with three channels even when the image has alpha; PNG and TGA keep
  // it.
  int comp = alpha && format != ImageFileFormat::Jpg && format != ImageFileFormat::Bmp ? 4 : 3;
  std::vector<uint8_t> px(static_cast<size_t>(lv.width) * lv.height * comp);
  // Values outside 0 to 1 are clamped, and the added 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5
  // = 128. Rows are packed without padding, as the writers below expect.
  for (size_t i = 0, n = static_cast<size_t>(lv.width) * lv.height; i < n; ++i)
    for (int c = 0; c < comp; ++c)
      px[i * comp + c] = static_cast<uint8_t>(std::clamp(rgba[i * 4 + c], 0.0f, 1.0f) * 255.0f + 0.5f);
  out->clear();
  // The writer may hand over the file in several pieces, so each is appended to out. That is why
  // out is cleared first.
  auto sink = [](void* context, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(context);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  int w = static_cast<int>(lv.width), h = static_cast<int>(lv.height), ok = 0;
  switch (format) {
    case ImageFileFormat::Bmp: ok = stbi_write_bmp_to_func(sink, out, w, h, comp, px.data()); break;
    case ImageFileFormat::Jpg: ok = stbi_write_jpg_to_func(sink, out, w, h, comp, px.data(), 90); break;
    case ImageFileFormat::Tga:
      // A setting kept in a variable of the writer, not passed to the call. It makes the TGA come
      // out unpacked.
      stbi_write_tga_with_rle = 0;
      ok = stbi_write_tga_to_func(sink, out, w, h, comp, px.data());
      break;
    case ImageFileFormat::Png: {
      // Screenshots and previews: the quickest deflate and one row filter
      // (the Sub filter) instead of trying all five on every row, which
      // halves the time per picture for files a few per cent larger.
      static const bool quick = (stbi_write_png_compression_level = 1, stbi_write_force_png_filter = 1, true);
      // quick is true by construction. The settings above are made once, the first time a PNG is
      // written, and stay in force for the later ones.
      ok = quick && stbi_write_png_to_func(sink, out, w, h, comp, px.data(), w * comp);
      break;
    }
    default: break;
  }
  // The writers return 0 on failure. By then out may hold part of a file, so it is of use only
  // with kOk.
  return ok ? kOk : kErrFail;
}

// Converts every level through floats. The result is built aside and moved into out at the end, so
// a failed conversion leaves out as it was.
Result ConvertImage(const Image& in, Format format, Image* out) {
  // in and out must be different images. To convert in place, callers go through a temporary, as
  // Prepare does.
  if (!out || &in == out) return kErrInvalidCall;
  if (in.format == format) {
    *out = in;
    return kOk;
  }
  if (!Decodable(in.format) || !Encodable(format)) return kErrNotAvailable;
  Image result;
  InitImage(&result, in.type, format, in.width, in.height, in.depth, in.levels);
  std::vector<float> rgba;
  for (uint32_t f = 0; f < in.faces; ++f)
    for (uint32_t l = 0; l < in.levels; ++l) {
      // This format already has the layout DecodeLevel would produce, so its bytes are taken as
      // floats directly, four bytes each.
      if (in.format == Format::A32B32G32R32F) {
        const auto& src = in.At(f, l).data;
        rgba.assign(reinterpret_cast<const float*>(src.data()), reinterpret_cast<const float*>(src.data()) + src.size() / 4);
      } else if (!DecodeLevel(in, f, l, &rgba)) {
        return kErrInvalidData;
      }
      EncodeLevel(&result, f, l, rgba);
    }
  *out = std::move(result);
  return kOk;
}

// Lengthens or shortens the chain to the given number of levels; 0 or too many means the full
// chain. The image is replaced only on success.
Result BuildMipChain(Image* img, uint32_t levels) {
  if (!img || img->levels == 0) return kErrInvalidCall;
  uint32_t full = FullMipCount(img->width, img->height, img->depth);
  if (levels == 0 || levels > full) levels = full;
  if (levels == img->levels) return kOk;
  Image next;
  InitImage(&next, img->type, img->format, img->width, img->height, img->depth, levels);
  uint32_t keep = std::min(levels, img->levels);
  // Existing levels are copied byte for byte, not made again, so hand-made levels from a file
  // survive. Shortening needs nothing more and works for formats that cannot be decoded.
  for (uint32_t f = 0; f < img->faces; ++f)
    for (uint32_t l = 0; l < keep; ++l) next.At(f, l).data = img->At(f, l).data;
  if (levels > keep) {
    if (!Decodable(img->format) || !Encodable(img->format)) return kErrNotAvailable;
    std::vector<float> a, b;
    for (uint32_t f = 0; f < img->faces; ++f) {
      // Starts from the smallest level there is. keep is at least 1, because an image without
      // levels was refused at the top.
      if (!DecodeLevel(next, f, keep - 1, &a)) return kErrInvalidData;
      const Image::Level& last = next.At(f, keep - 1);
      uint32_t w = last.width, h = last.height, d = last.depth;
      for (uint32_t l = keep; l < levels; ++l) {
        // Each new level is made from the floats of the one before, not from its encoded form, so
        // encoding losses do not add up down the chain. The call also updates w, h and d for the
        // next round.
        detail::Downsample(a, w, h, d, &b, &w, &h, &d);
        EncodeLevel(&next, f, l, b);
        a.swap(b);
      }
    }
  }
  *img = std::move(next);
  return kOk;
}

// ---------------------------------------------------------------- textures
Result CreateTexture(IDevice* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                     Pool pool, ITexture** texture) {
  if (!device) return kErrInvalidCall;
  // 0 and kDefault stand for a side of 256. With no file here, there is no other size to fall back
  // on.
  if (width == 0 || width == kDefault) width = 256;
  if (height == 0 || height == kDefault) height = 256;
  if (levels == kDefault) levels = 0;
  return device->CreateTexture(width, height, levels, usage, format, pool, texture);
}

Result CreateCubeTexture(IDevice* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         ICubeTexture** texture) {
  if (!device) return kErrInvalidCall;
  if (edge == 0 || edge == kDefault) edge = 256;
  if (levels == kDefault) levels = 0;
  return device->CreateCubeTexture(edge, levels, usage, format, pool, texture);
}

Result CreateVolumeTexture(IDevice* device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                           uint32_t usage, Format format, Pool pool, IVolumeTexture** texture) {
  if (!device) return kErrInvalidCall;
  if (width == 0 || width == kDefault) width = 256;
  if (height == 0 || height == kDefault) height = 256;
  // Unlike the sides, a depth that is not given becomes 1, not 256.
  if (depth == 0 || depth == kDefault) depth = 1;
  if (levels == kDefault) levels = 0;
  return device->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, texture);
}

// Reads the file, fits it with Prepare, creates a texture of the resulting size and format, then
// fills it. The unnamed parameters are accepted but have no effect. texture and info receive their
// results only on success.
Result CreateTextureFromFileInMemoryEx(IDevice* device, const void* data, size_t size, uint32_t width, uint32_t height,
                                       uint32_t mipLevels, uint32_t usage, Format format, Pool pool, uint32_t,
                                       uint32_t, Color colorKey, ImageInfo* info, void*, ITexture** texture) {
  if (!device || !texture) return kErrInvalidCall;
  *texture = nullptr;
  Image img;
  ImageInfo local;
  if (Result r = ReadImage(data, size, &img, &local); Failed(r)) return r;
  if (img.type != ResourceType::Texture) return kErrInvalidData;
  if (Result r = Prepare(&img, device, width, height, mipLevels, format, colorKey); Failed(r)) return r;
  ITexture* t = nullptr;
  // With automatic levels the device picks the number, so 0 is passed and the texture is asked
  // afterwards.
  bool autoMips = (usage & kUsageAutoGenMipMap) != 0;
  if (Result r = device->CreateTexture(img.width, img.height, autoMips ? 0 : img.levels, usage, img.format, pool, &t);
      Failed(r))
    return r;
  // Brings the image to the texture's own count, so that FillTexture does not lock a level the
  // texture lacks. If the chain cannot be extended, img is unchanged and the levels it has are
  // filled.
  if (autoMips && t->GetLevelCount() != img.levels) BuildMipChain(&img, t->GetLevelCount());
  if (Result r = FillTexture(t, img); Failed(r)) {
    t->Release();
    return r;
  }
  // Describes the file as it was stored, not the texture, which may differ in size, format and
  // levels.
  if (info) *info = local;
  *texture = t;
  return kOk;
}

Result CreateCubeTextureFromFileInMemoryEx(IDevice* device, const void* data, size_t size, uint32_t edge,
                                           uint32_t mipLevels, uint32_t usage, Format format, Pool pool, uint32_t,
                                           uint32_t, Color colorKey, ImageInfo* info, void*, ICubeTexture** texture) {
  if (!device || !texture) return kErrInvalidCall;
  *texture = nullptr;
  Image img;
  ImageInfo local;
  if (Result r = ReadImage(data, size, &img, &local); Failed(r)) return r;
  // A flat picture is not spread over the faces; the file itself must be a cube.
  if (img.type != ResourceType::CubeTexture) return kErrInvalidData;
  uint32_t e = (edge == 0 || edge == kDefault || edge == kDefaultNonPow2 || edge == kFromFile) ? img.width : edge;
  if (e != img.width) return kErrNotAvailable;  // cube faces are not resampled
  if (Result r = Prepare(&img, device, e, e, mipLevels, format, colorKey); Failed(r)) return r;
  ICubeTexture* t = nullptr;
  if (Result r = device->CreateCubeTexture(img.width, img.levels, usage, img.format, pool, &t); Failed(r)) return r;
  if (Result r = FillTexture(t, img); Failed(r)) {
    t->Release();
    return r;
  }
  if (info) *info = local;
  *texture = t;
  return kOk;
}

Result CreateVolumeTextureFromFileInMemoryEx(IDevice* device, const void* data, size_t size, uint32_t width,
                                             uint32_t height, uint32_t depth, uint32_t mipLevels, uint32_t usage,
                                             Format format, Pool pool, uint32_t, uint32_t, Color colorKey,
                                             ImageInfo* info, void*, IVolumeTexture** texture) {
  if (!device || !texture) return kErrInvalidCall;
  *texture = nullptr;
  Image img;
  ImageInfo local;
  if (Result r = ReadImage(data, size, &img, &local); Failed(r)) return r;
  if (img.type == ResourceType::CubeTexture) return kErrInvalidData;
  // No pixels have to move: a flat image already has one face and levels one slice deep, so only
  // the type changes what FillTexture does with it.
  if (img.type == ResourceType::Texture) {
    // A flat image is a volume one slice deep.
    img.type = ResourceType::VolumeTexture;
    img.depth = 1;
  }
  auto fromFile = [](uint32_t v) { return v == 0 || v == kDefault || v == kDefaultNonPow2 || v == kFromFile; };
  if ((!fromFile(width) && width != img.width) || (!fromFile(height) && height != img.height) ||
      (!fromFile(depth) && depth != img.depth))
    return kErrNotAvailable;  // volumes are not resampled
  // The image's own size is passed because any other request was turned down just above.
  if (Result r = Prepare(&img, device, img.width, img.height, mipLevels, format, colorKey); Failed(r)) return r;
  IVolumeTexture* t = nullptr;
  if (Result r = device->CreateVolumeTexture(img.width, img.height, img.depth, img.levels, usage, img.format, pool, &t);
      Failed(r))
    return r;
  if (Result r = FillTexture(t, img); Failed(r)) {
    t->Release();
    return r;
  }
  if (info) *info = local;
  *texture = t;
  return kOk;
}

// The usual settings: the size and format of the file, a full chain of levels, managed memory and
// no colour key.
Result CreateTextureFromFileInMemory(IDevice* device, const void* data, size_t size, ITexture** texture) {
  return CreateTextureFromFileInMemoryEx(device, data, size, kDefault, kDefault, kDefault, 0, Format::Unknown,
                                         Pool::Managed, kDefault, kDefault, 0, nullptr, nullptr, texture);
}

// Copies all levels and faces of a texture into img, the reverse of FillTexture. img is reshaped
// before the first lock, so after a failure it may be partly filled.
Result ReadTexture(IBaseTexture* base, Image* img) {
  if (!base || !img) return kErrInvalidCall;
  ResourceType type = base->GetType();
  uint32_t levels = base->GetLevelCount();
  if (type == ResourceType::VolumeTexture) {
    auto* t = static_cast<IVolumeTexture*>(base);
    VolumeDesc d;
    t->GetLevelDesc(0, &d);
    InitImage(img, type, d.format, d.width, d.height, d.depth, levels);
    for (uint32_t l = 0; l < levels; ++l) {
      Image::Level& lv = img->At(0, l);
      uint32_t rows = static_cast<uint32_t>(lv.data.size() / lv.pitch / lv.depth);
      LockedBox box;
      if (Failed(t->LockBox(l, &box, nullptr, kLockReadOnly))) return kErrInvalidCall;
      // The lock has its own row and slice pitch, while the image stores its slices without gaps;
      // hence one copy for each row.
      for (uint32_t z = 0; z < lv.depth; ++z)
        for (uint32_t y = 0; y < rows; ++y)
          std::memcpy(&lv.data[(static_cast<size_t>(z) * rows + y) * lv.pitch],
                      static_cast<uint8_t*>(box.bits) + static_cast<size_t>(z) * box.slicePitch + static_cast<size_t>(y) * box.rowPitch, lv.pitch);
      t->UnlockBox(l);
    }
    return kOk;
  }
  if (type != ResourceType::Texture && type != ResourceType::CubeTexture) return kErrInvalidCall;
  SurfaceDesc d;
  if (type == ResourceType::Texture)
    static_cast<ITexture*>(base)->GetLevelDesc(0, &d);
  else
    static_cast<ICubeTexture*>(base)->GetLevelDesc(0, &d);
  // Depth formats are refused before anything is locked.
  if (GetFormatInfo(d.format).depth) return kErrInvalidCall;
  InitImage(img, type, d.format, d.width, d.height, 1, levels);
  for (uint32_t f = 0; f < img->faces; ++f)
    for (uint32_t l = 0; l < levels; ++l) {
      Image::Level& lv = img->At(f, l);
      // Levels here are one slice deep, so unlike the volume case there is no division by depth.
      // For block formats these are rows of blocks.
      uint32_t rows = static_cast<uint32_t>(lv.data.size() / lv.pitch);
      LockedRect r;
      Result res = type == ResourceType::CubeTexture
                       ? static_cast<ICubeTexture*>(base)->LockRect(static_cast<CubeFace>(f), l, &r, nullptr, kLockReadOnly)
                       : static_cast<ITexture*>(base)->LockRect(l, &r, nullptr, kLockReadOnly);
      if (Failed(res)) return res;
      for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(&lv.data[static_cast<size_t>(y) * lv.pitch], static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch, lv.pitch);
      if (type == ResourceType::CubeTexture)
        static_cast<ICubeTexture*>(base)->UnlockRect(static_cast<CubeFace>(f), l);
      else
        static_cast<ITexture*>(base)->UnlockRect(l);
    }
  return kOk;
}

Result SaveTextureToFileInMemory(std::vector<uint8_t>* out, ImageFileFormat format, IBaseTexture* texture,
                                 const void*) {
  if (!out || !texture) return kErrInvalidCall;
  // Tested before reading, so that an unsupported format does not cost a copy of the whole
  // texture.
  if (format != ImageFileFormat::Bmp && format != ImageFileFormat::Jpg && format != ImageFileFormat::Tga &&
      format != ImageFileFormat::Png && format != ImageFileFormat::Dds)
    return kErrNotImplemented;
  Image img;
  if (Result r = ReadTexture(texture, &img); Failed(r)) return r;
  return WriteImage(img, format, out);
}

// The picture is fully encoded before the file is opened, so a texture that cannot be read or
// encoded does not wipe an existing file.
Result SaveTextureToFile(const char* path, ImageFileFormat format, IBaseTexture* texture, const void* palette) {
  if (!path || !*path) return kErrInvalidCall;
  std::vector<uint8_t> bytes;
  if (Result r = SaveTextureToFileInMemory(&bytes, format, texture, palette); Failed(r)) return r;
  FILE* f = pl::FileOpen(path, "wb");
  if (!f) return kErrFail;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the expression so that it runs even after a short write. Its result
  // counts too, since buffered data may fail to reach the disk only at that point.
  ok = pl::FileClose(f) == 0 && ok;
  return ok ? kOk : kErrFail;
}

// Copies the top left width x height pixels of the back buffer. The size and format are not
// checked here: the buffer must be at least that large and have four bytes a pixel in A8R8G8B8
// order. On failure out is left untouched.
bool ReadBackBufferImage(IDevice* device, uint32_t width, uint32_t height, Image* out) {
  ISurface* back = nullptr;
  if (!device || Failed(device->GetBackBuffer(0, 0, &back)) || !back) return false;
  // Cleared so that r.bits stays null if the lock fails; the unlock below goes by it.
  LockedRect r{};
  const bool ok = !Failed(back->LockRect(&r, nullptr, kLockReadOnly)) && r.bits;
  if (ok) {
    InitImage(out, ResourceType::Texture, Format::A8R8G8B8, width, height, 1, 1);
    Image::Level& level = out->surfaces[0];
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(level.data.data() + size_t(y) * level.pitch, static_cast<uint8_t*>(r.bits) + size_t(y) * r.pitch,
                  size_t(width) * 4);
    // Every fourth byte, from index 3, is alpha. What the buffer holds there is leftover from
    // drawing, so it is set to opaque to keep saved pictures from turning out see-through.
    for (size_t i = 3; i < level.data.size(); i += 4) level.data[i] = 0xFF;
  }
  if (r.bits) back->UnlockRect();
  // Runs whether or not the lock worked, because GetBackBuffer handed over a reference that has to
  // be given back.
  back->Release();
  return ok;
}

}  // namespace pl::gfx
