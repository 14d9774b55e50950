/*
 * Loads a bitmap font and tells which glyph draws which character. LoadTexture has to run before
 * LoadMetFile, because ReadMet checks and scales each rectangle by the size of the texture then
 * held. ReadMet fills two linked tables: the code map turns a character code into a glyph number,
 * and that number indexes the glyphs. FindGlyph reads the map, and AddGlyphs uses it to mark the
 * glyphs of a text in a table shared by counted users. The font owns one texture reference; its
 * glyphs only borrow the pointer.
 */
#include "libs/plyxplayer/ZFont.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "engine/render/Texture.h"
#include "libs/plyxplayer/ZFontMng.h"
#include "orv/FileSystem.h"
#include "orv/Report.h"

namespace {

constexpr size_t kFontLineBuffer = 260;
// Far above any metrics file; larger ones are damaged.
constexpr int64_t kFontMaxFile = 4 * 1024 * 1024;

// A file above kFontMaxFile counts as empty, not as an error: out gets no bytes and the result is
// true. A file longer than limit is cut to its first limit bytes, which is how LoadSpcFile reads
// at most 259.
bool FontReadWhole(const char* path, std::vector<uint8_t>* out, size_t limit) {
  ORV::GFile* file = path ? ORV::fopen(path, "rb") : nullptr;
  if (!file) return false;
  int64_t size = ORV::fsize(file);
  if (size < 0 || size > kFontMaxFile) size = 0;
  if (static_cast<size_t>(size) > limit) size = static_cast<int64_t>(limit);
  out->resize(static_cast<size_t>(size));
  const bool ok = size == 0 || ORV::fread(out->data(), static_cast<unsigned>(size), 1, file) == 1;
  ORV::fclose(file);
  return ok;
}

// A decimal integer after optional blanks; false when none is there.
bool FontParseInt(const char*& p, const char* end, long long* value) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // from_chars skips no blanks itself, hence the loop above. It takes a minus sign but no plus,
  // and a number too large for long long fails too.
  const std::from_chars_result r = std::from_chars(p, end, *value);
  if (r.ec != std::errc()) return false;
  p = r.ptr;
  return true;
}

// The five numbers of a metrics line, -1 for those not read.
void FontParseLine(const char* line, size_t length, long long numbers[5]) {
  const char* p = line;
  const char* end = line + length;
  for (int i = 0; i < 5; ++i) numbers[i] = -1;
  // "65 0 0 16 20 #" gives 65, 0, 0, 16, 20 and the "#" is never looked at. "65 0 0" leaves the
  // last two at -1, which ReadMet refuses.
  for (int i = 0; i < 5; ++i)
    if (!FontParseInt(p, end, &numbers[i])) {
      numbers[i] = -1;
      return;
    }
}

// Walks the lines of a metrics file by its rule: a carriage return ends a
// line, a line feed is skipped, a line of 260 bytes without its carriage
// return is reported and dropped.
template <class F>
void FontForEachLine(const uint8_t* data, size_t size, F&& line) {
  char buffer[kFontLineBuffer];
  size_t n = 0;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    // Only a carriage return hands a line on, so text after the last one never reaches the
    // callback.
    if (c == '\r') {
      line(buffer, n);
      n = 0;
    } else if (c != '\n') {
      buffer[n++] = c;
      if (n == kFontLineBuffer) {
        ORV::Report("CKD_ZFont::LoadMetFile: riga invalida nel file .met");
        n = 0;
      }
    }
  }
}

}  // namespace

CKD_ZFont::CKD_ZFont(uint32_t id, CKD_ZFontMng* manager) : m_uId(id), m_poManager(manager) {}

CKD_ZFont::~CKD_ZFont() {
  if (m_poTexture) m_poTexture->Release();
}

// The guard keeps the unsigned count from wrapping below zero. The font must leave the list before
// the delete, since its destructor does not unlink it and its neighbours would keep pointers to
// freed memory.
void CKD_ZFont::Release() {
  if (m_uReferences > 0) --m_uReferences;
  if (m_uReferences > 0) return;
  if (m_poManager) m_poManager->Remove(this);
  delete this;
}

void CKD_ZFont::SetTexture(ORV::ITexture* texture) {
  // Taking the new reference first keeps the texture alive when the one already held is set again.
  if (texture) texture->AddRef();
  if (m_poTexture) m_poTexture->Release();
  m_poTexture = texture;
}

bool CKD_ZFont::LoadTexture(const char* fileName) {
  SetTexture(nullptr);
  if (!m_poManager || !fileName) return false;
  char path[CKD_ZFontMng::kMaxName * 2 + 8];
  std::snprintf(path, sizeof path, "%s%s.bin", m_poManager->GetFolder(), fileName);
  // LoadPackTexture returns a reference that is already counted, so it is stored directly;
  // SetTexture would add a second one.
  m_poTexture = m_poManager->LoadPackTexture(path, fileName);
  return m_poTexture != nullptr;
}

bool CKD_ZFont::LoadMetFile(const char* path, int /*slot*/) {
  std::vector<uint8_t> bytes;
  if (!FontReadWhole(path, &bytes, static_cast<size_t>(kFontMaxFile))) {
    ORV::Report("CKD_ZFont::LoadMetFile: file not found");
    return false;
  }
  const unsigned w = m_poTexture ? m_poTexture->GetWidth(0) : 0;
  const unsigned h = m_poTexture ? m_poTexture->GetHeight(0) : 0;
  ReadMet(bytes.data(), bytes.size(), w, h);
  return true;
}

void CKD_ZFont::ReadMet(const uint8_t* data, size_t size, unsigned textureWidth, unsigned textureHeight) {
  m_codeMap.clear();
  m_glyphs.clear();
  m_uLowest = m_uHighest = 0;
  // Both passes must share this test, or the glyph numbers would no longer match the count. The -1
  // of an unread field fails its first check.
  auto accepted = [&](const long long v[5]) {
    if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 || v[4] < 0) return false;
    if (v[0] > 0xFFFF || v[3] < v[1] || v[4] < v[2]) return false;
    return v[3] <= static_cast<long long>(textureWidth) && v[4] <= static_cast<long long>(textureHeight);
  };
  // First pass: the code range and the number of glyphs.
  uint32_t lowest = 0x10000, highest = 0;
  size_t count = 0;
  FontForEachLine(data, size, [&](const char* line, size_t length) {
    long long v[5];
    FontParseLine(line, length, v);
    // Glyph numbers must stay below the code map's "none".
    if (!accepted(v) || count >= kNoGlyph) return;
    const uint32_t code = static_cast<uint32_t>(v[0]);
    if (code < lowest) lowest = code;
    if (code > highest) highest = code;
    ++count;
  });
  if (count == 0) return;
  m_uLowest = lowest;
  m_uHighest = highest;
  // Codes 32 to 126 make 95 entries; codes without a line keep kNoGlyph.
  m_codeMap.assign(highest - lowest + 1, kNoGlyph);
  m_glyphs.resize(count);
  // Second pass: the glyphs.
  size_t k = 0;
  const float W = static_cast<float>(textureWidth), H = static_cast<float>(textureHeight);
  FontForEachLine(data, size, [&](const char* line, size_t length) {
    long long v[5];
    FontParseLine(line, length, v);
    if (!accepted(v) || k >= count) return;
    const float left = static_cast<float>(v[1]), top = static_cast<float>(v[2]);
    const float right = static_cast<float>(v[3]), bottom = static_cast<float>(v[4]);
    // A code listed twice uses up two glyph numbers, and the map ends with the later one.
    m_codeMap[static_cast<uint32_t>(v[0]) - lowest] = static_cast<uint16_t>(k);
    SKD_ZGlyph& g = m_glyphs[k];
    // On a 256 by 256 texture the line "65 64 32 80 48" gives u from 0.25 to 0.3125, v from
    // 32.1/256 to 48.1/256, and a 16 by 16 glyph at scale 1.
    g.uv[0] = ORV::GVector2(left / W, (top + 0.1f) / H);
    g.uv[1] = ORV::GVector2(left / W, (bottom + 0.1f) / H);
    g.uv[2] = ORV::GVector2(right / W, (top + 0.1f) / H);
    g.uv[3] = ORV::GVector2(right / W, (bottom + 0.1f) / H);
    g.width = (right - left) * m_fScaleX;
    g.height = (bottom - top) * m_fScaleY;
    g.corners[0] = ORV::GVector2(0.0f, 0.0f);
    g.corners[1] = ORV::GVector2(0.0f, g.height);
    g.corners[2] = ORV::GVector2(g.width, 0.0f);
    g.corners[3] = ORV::GVector2(g.width, g.height);
    g.texture = m_poTexture;
    ++k;
  });
  // The glyph table follows the glyph count.
  if (!m_usedGlyphs.empty()) m_usedGlyphs.assign(m_glyphs.size(), nullptr);
}

bool CKD_ZFont::LoadSpcFile(const char* path) {
  std::vector<uint8_t> bytes;
  if (!FontReadWhole(path, &bytes, kFontLineBuffer - 1)) {
    ORV::Report("CKD_ZFont::LoadSpcFile: file not found");
    return false;
  }
  ReadSpc(bytes.data(), bytes.size());
  return true;
}

void CKD_ZFont::ReadSpc(const uint8_t* data, size_t size) {
  m_fSpacing = 0.0f;
  if (size > kFontLineBuffer - 1) size = kFontLineBuffer - 1;
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + size;
  // The first line is passed over whatever it says: "spacing" followed by "1.5000" gives 1.5.
  // Without a line feed the spacing stays 0.
  const char* feed = static_cast<const char*>(std::memchr(p, '\n', size));
  if (!feed) return;
  p = feed + 1;
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  float value = 0.0f;
  if (p < end && *p == '+') ++p;
  const std::from_chars_result r = std::from_chars(p, end, value);
  if (r.ec == std::errc()) m_fSpacing = value;
}

void CKD_ZFont::FlipVertically() {
  // Entries 0 and 1 are the left corners, 2 and 3 the right ones, so each swap trades top for
  // bottom. A second call undoes the first.
  for (SKD_ZGlyph& g : m_glyphs) {
    std::swap(g.uv[0], g.uv[1]);
    std::swap(g.uv[2], g.uv[3]);
  }
}

// The result is 0 even for a font without glyphs, so it needs the range check of GetGlyph before
// use.
int CKD_ZFont::FindGlyph(uint32_t code) const {
  if (!m_codeMap.empty() && code >= m_uLowest && code <= m_uHighest && m_codeMap[code - m_uLowest] != kNoGlyph)
    return m_codeMap[code - m_uLowest];
  if (!m_codeMap.empty() && 95 >= m_uLowest && 95 <= m_uHighest && m_codeMap[95 - m_uLowest] != kNoGlyph)
    return m_codeMap[95 - m_uLowest];
  return 0;
}

void CKD_ZFont::AcquireGlyphTable() {
  // Only the first user builds the table; later ones share the marks already made. Each call needs
  // its own ReleaseGlyphTable.
  if (m_uTableUsers++ == 0) m_usedGlyphs.assign(m_glyphs.size(), nullptr);
}

void CKD_ZFont::AddGlyphs(const char16_t* text) {
  if (!text || m_usedGlyphs.empty()) return;
  for (; *text; ++text) {
    const int n = FindGlyph(*text);
    if (n >= 0 && static_cast<size_t>(n) < m_usedGlyphs.size()) m_usedGlyphs[n] = &m_glyphs[n];
  }
}

void CKD_ZFont::ReleaseGlyphTable() {
  if (m_uTableUsers == 0) return;
  if (--m_uTableUsers == 0) {
    m_usedGlyphs.clear();
    m_usedGlyphs.shrink_to_fit();
  }
}

void CKD_ZFont::SetFontHeight(uint16_t height) {
  m_uFontHeight = height;
  // Integer division: 240 gives 13, and 19 gives 1.
  m_iGlyphSize = height / 20 + 1;
}
