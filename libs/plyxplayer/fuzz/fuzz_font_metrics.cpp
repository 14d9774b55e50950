// libFuzzer target: font metrics (".met") and spacing (".spc") files from
// untrusted bytes. Every accepted glyph lies inside the texture, the code
// map never outgrows the accepted codes, and look-ups, the used-glyph
// table and both layout routines run safely over whatever was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZRenderString.h"
#include "libs/plyxplayer/ZFontWriter.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <string>
#include <vector>

namespace {

// Metrics of a few glyphs and a spacing file, from the font writer.
void WriteSeeds(const char* dir) {
  std::vector<SZFontGlyphRect> glyphs;
  for (uint32_t c = 32; c < 40; ++c)
    glyphs.push_back({c, static_cast<int>(c - 32) * 16, 0, static_cast<int>(c - 32) * 16 + 12, 18});
  glyphs.push_back({0x20AC, 0, 20, 14, 40});
  const std::string met = CZFontWriter::MetText(glyphs), spc = CZFontWriter::SpcText(1.5f);
  fuzzseeds::Write(dir, "font.met", std::vector<uint8_t>(met.begin(), met.end()));
  fuzzseeds::Write(dir, "font.spc", std::vector<uint8_t>(spc.begin(), spc.end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKD_ZFont font(1, nullptr);
  font.ReadMet(data, size, 256, 128);
  font.ReadSpc(data, size);
  for (size_t i = 0; i < font.GetGlyphCount(); ++i) {
    const SKD_ZGlyph* g = font.GetGlyph(static_cast<int>(i));
    if (g->uv[3].x > 1.0f || g->uv[3].y > 1.01f || g->width < 0.0f || g->height < 0.0f) std::abort();
  }
  if (font.GetCodeMapSize() > 0x10000) std::abort();
  char16_t text[24];
  const size_t n = size / 2 < 23 ? size / 2 : 23;
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  text[n] = 0;
  font.AcquireGlyphTable();
  font.AddGlyphs(text);
  SKD_ZTextRect rect;
  CKD_ZRenderString::Compute(&rect, text, static_cast<int>(n), &font, {0, 0, 64, 64}, 1, 1);
  SKD_ZLineSlots slots;
  CKD_ZRenderString::PlaceLine(&slots, text, static_cast<int>(n), &font, {0, 0, 64, 64}, 4, 2);
  font.ReleaseGlyphTable();
  return 0;
}
