// sbx::ArtPack: the dialog's art as the library carries it: bitmaps by
// resource id (run-length coded) and the glyph fonts by id. The build tool
// (tools/dlgart) writes one from a readable description; the library reads
// the one compiled into it.
//
// Layout, little-endian: "SBXART1\0", u32 bitmap count, u32 font count;
// per bitmap u16 id, u16 width, u16 height, u32 run count, then runs of
// (u16 length, u32 0x00RRGGBB) that fill the rows top down exactly; per font
// u16 id, s16 height, s16 ascent, s16 line height, u32 glyph count, then per
// glyph u32 code point, s16 advance, s16 left, s16 top, u16 width, u16 height
// and width * height coverage bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Setupbox/toolkit/GlyphFont.h"
#include "Setupbox/toolkit/Surface.h"

namespace sbx {

struct ArtPack {
  std::map<uint16_t, Surface> bitmaps;
  std::map<uint16_t, GlyphFont> fonts;

  const Surface* Bitmap(uint32_t id) const;
  const GlyphFont* Font(uint32_t id) const;
};

std::vector<uint8_t> WriteArtPack(const ArtPack& pack);
// False, with the reason, for anything short, oversized or inconsistent;
// *pack is then left empty.
bool ReadArtPack(const uint8_t* data, size_t size, ArtPack* pack, std::string* error);

// The art compiled into the library, read once.
const ArtPack& DialogArt();

// Font ids of the dialog art.
enum : uint16_t { kFontLarge = 1, kFontSmall = 2, kFontPage = 4 };

}  // namespace sbx
