/*
 * Stores pictures and glyph fonts in one byte stream and looks them up by id. The stream holds a
 * magic, two counts, the bitmaps as runs of equal pixels, then the fonts with their glyph
 * coverage. Writer and reader go through the fields in the same order and widths, so a change to
 * one needs the same change in the other. The reader checks sizes and counts against the bytes
 * left before it relies on them, and a failed read leaves an empty pack.
 */
#include "Setupbox/toolkit/ArtPack.h"

#include <cstring>

namespace sbx {

// The key is cut to 16 bits for the search, so the range test on the full id is what keeps 0x10088
// from finding bitmap 0x0088. The pointer refers into the pack and lasts only as long as that
// entry.
const Surface* ArtPack::Bitmap(uint32_t id) const {
  auto it = bitmaps.find(static_cast<uint16_t>(id));
  return id <= 0xFFFF && it != bitmaps.end() ? &it->second : nullptr;
}

const GlyphFont* ArtPack::Font(uint32_t id) const {
  auto it = fonts.find(static_cast<uint16_t>(id));
  return id <= 0xFFFF && it != fonts.end() ? &it->second : nullptr;
}

namespace {

constexpr char kArtMagic[8] = {'S', 'B', 'X', 'A', 'R', 'T', '1', '\0'};

struct ArtWriter {
  std::vector<uint8_t> out;
  // Low byte first: 0x1234 goes out as 34 12. Higher bits are dropped.
  void U16(uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
};

// Failure sticks: once a read asks for more than is left, all later ones fail too and the number
// readers return 0. Callers can thus read a whole header and test ok once.
struct ArtReader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  bool Take(void* dst, size_t n) {
    if (!ok || n > left) return ok = false;
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (n == 0) return true;
    std::memcpy(dst, p, n);
    p += n;
    left -= n;
    return true;
  }
  uint32_t U16() {
    uint8_t b[2] = {};
    Take(b, 2);
    return b[0] | (uint32_t(b[1]) << 8);
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    // The low half is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated.
    uint32_t lo = U16();
    return lo | (U16() << 16);
  }
};

}  // namespace

std::vector<uint8_t> WriteArtPack(const ArtPack& pack) {
  ArtWriter w;
  w.out.assign(kArtMagic, kArtMagic + 8);
  w.U32(uint32_t(pack.bitmaps.size()));
  w.U32(uint32_t(pack.fonts.size()));
  for (const auto& [id, image] : pack.bitmaps) {
    w.U16(id);
    w.U16(uint32_t(image.Width()));
    w.U16(uint32_t(image.Height()));
    std::vector<std::pair<uint16_t, uint32_t>> runs;
    for (uint32_t px : image.Pixels()) {
      // The length is stored in 16 bits, so a run stops at 65535: 70000 equal pixels become runs
      // of 65535 and 4465.
      if (!runs.empty() && runs.back().second == px && runs.back().first < 0xFFFF) ++runs.back().first;
      else runs.push_back({1, px});
    }
    w.U32(uint32_t(runs.size()));
    for (const auto& r : runs) {
      w.U16(r.first);
      w.U32(r.second);
    }
  }
  for (const auto& [id, font] : pack.fonts) {
    w.U16(id);
    w.U16(uint16_t(font.height));
    w.U16(uint16_t(font.ascent));
    w.U16(uint16_t(font.lineHeight));
    w.U32(uint32_t(font.glyphs.size()));
    for (const auto& [cp, g] : font.glyphs) {
      w.U32(uint32_t(cp));
      w.U16(uint16_t(g.advance));
      w.U16(uint16_t(g.left));
      w.U16(uint16_t(g.top));
      w.U16(g.width);
      w.U16(g.height);
      w.out.insert(w.out.end(), g.coverage.begin(), g.coverage.end());
    }
  }
  return w.out;
}

bool ReadArtPack(const uint8_t* data, size_t size, ArtPack* pack, std::string* error) {
  *pack = ArtPack();
  auto fail = [&](const char* why) {
    *pack = ArtPack();
    if (error) *error = why;
    return false;
  };
  if (!data) return fail("no data");
  ArtReader r{data, size};
  char magic[8] = {};
  if (!r.Take(magic, 8) || std::memcmp(magic, kArtMagic, 8) != 0) return fail("not an art pack");
  // The divisors below are the smallest entry sizes: 2+2+2+4 = 10 bytes for a bitmap header,
  // 2+2+2+2+4 = 12 for a font's.
  uint32_t bitmaps = r.U32(), fonts = r.U32();
  // Each entry takes at least its header: a count beyond the bytes is damage.
  if (!r.ok || bitmaps > r.left / 10 || fonts > r.left / 12) return fail("counts beyond the data");
  for (uint32_t i = 0; i < bitmaps; ++i) {
    uint32_t id = r.U16(), w = r.U16(), h = r.U16(), runs = r.U32();
    if (!r.ok) return fail("bitmap header cut short");
    if (w == 0 || h == 0 || w > uint32_t(Surface::kMaxSide) || h > uint32_t(Surface::kMaxSide))
      return fail("bitmap size out of range");
    if (runs > r.left / 6) return fail("bitmap runs beyond the data");
    if (pack->bitmaps.count(uint16_t(id))) return fail("bitmap id twice");
    Surface image{int(w), int(h)};
    auto& px = image.Pixels();
    size_t at = 0;
    for (uint32_t k = 0; k < runs; ++k) {
      uint32_t n = r.U16(), c = r.U32();
      // Since at never passes the size, the subtraction cannot wrap. With 8 pixels and 6 filled, a
      // run of 3 is refused because only 2 remain.
      if (!r.ok || n == 0 || n > px.size() - at) return fail("bitmap runs do not fit the picture");
      std::fill(px.begin() + long(at), px.begin() + long(at + n), c & 0xFFFFFF);
      at += n;
    }
    if (at != px.size()) return fail("bitmap runs do not fill the picture");
    pack->bitmaps.emplace(uint16_t(id), std::move(image));
  }
  for (uint32_t i = 0; i < fonts; ++i) {
    GlyphFont font;
    uint32_t id = r.U16();
    font.height = r.S16();
    font.ascent = r.S16();
    font.lineHeight = r.S16();
    uint32_t glyphs = r.U32();
    if (!r.ok) return fail("font header cut short");
    if (font.height <= 0 || font.lineHeight <= 0 || font.ascent < 0 || font.ascent > 512 || font.lineHeight > 512)
      return fail("font metrics out of range");
    // A glyph takes at least 4 + 5 * 2 = 14 bytes, even with no coverage.
    if (glyphs > r.left / 14) return fail("glyphs beyond the data");
    if (pack->fonts.count(uint16_t(id))) return fail("font id twice");
    for (uint32_t k = 0; k < glyphs; ++k) {
      Glyph g;
      uint32_t cp = r.U32();
      g.advance = r.S16();
      g.left = r.S16();
      g.top = r.S16();
      g.width = uint16_t(r.U16());
      g.height = uint16_t(r.U16());
      // The side limits are checked before the resize, which keeps one glyph's coverage to 256 *
      // 256 = 65536 bytes.
      if (!r.ok || cp > 0x10FFFF || g.width > 256 || g.height > 256 || g.advance < 0 || g.advance > 512)
        return fail("glyph out of range");
      g.coverage.resize(size_t(g.width) * g.height);
      if (!r.Take(g.coverage.data(), g.coverage.size())) return fail("glyph cut short");
      // A code point that occurs again replaces the earlier glyph, whereas a repeated bitmap or
      // font id fails the read.
      font.glyphs[char32_t(cp)] = std::move(g);
    }
    pack->fonts.emplace(uint16_t(id), std::move(font));
  }
  if (r.left != 0) return fail("bytes after the last entry");
  return true;
}

}  // namespace sbx
