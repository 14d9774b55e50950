// libFuzzer: the art pack reader over arbitrary bytes.
//
// Seeds (ORV_FUZZ_SEEDS): packs from the art pack writer: a bitmap of a
// few runs alone, and two bitmaps with a font of two glyphs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Setupbox/toolkit/ArtPack.h"
#include "pl/fuzz_seeds.h"

namespace {

void Keep(const char* dir, const char* name, const sbx::ArtPack& pack) {
  const std::vector<uint8_t> bytes = sbx::WriteArtPack(pack);
  sbx::ArtPack back;
  std::string error;
  if (!sbx::ReadArtPack(bytes.data(), bytes.size(), &back, &error) || back.bitmaps.size() != pack.bitmaps.size() ||
      back.fonts.size() != pack.fonts.size()) {
    std::fprintf(stderr, "seed %s: the written pack does not read back: %s\n", name, error.c_str());
    std::exit(1);
  }
  plfuzzseeds::Write(dir, name, bytes);
}

sbx::Surface Striped(int width, int height) {
  sbx::Surface s(width, height, 0x161B24);
  for (int x = 0; x < width; ++x) s.Set(x, height / 2, 0x820707);
  s.Set(0, 0, 0x00FF00);
  return s;
}

void WriteSeeds(const char* dir) {
  sbx::ArtPack one;
  one.bitmaps[136] = Striped(12, 6);
  Keep(dir, "one_bitmap", one);

  sbx::ArtPack full = one;
  full.bitmaps[168] = Striped(7, 3);
  sbx::GlyphFont font;
  font.height = 12;
  font.ascent = 9;
  font.lineHeight = 14;
  sbx::Glyph a;
  a.advance = 6;
  a.left = 1;
  a.top = 7;
  a.width = 4;
  a.height = 7;
  for (int i = 0; i < 28; ++i) a.coverage.push_back(static_cast<uint8_t>(i * 9));
  font.glyphs[U'A'] = a;
  sbx::Glyph space;
  space.advance = 4;
  font.glyphs[U' '] = space;
  full.fonts[sbx::kFontSmall] = font;
  Keep(dir, "bitmaps_and_font", full);
}

}  // namespace

PL_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sbx::ArtPack pack;
  std::string error;
  if (sbx::ReadArtPack(data, size, &pack, &error)) {
    for (const auto& [id, s] : pack.bitmaps)
      if (s.Pixels().size() != size_t(s.Width()) * size_t(s.Height())) __builtin_trap();
  }
  return 0;
}
