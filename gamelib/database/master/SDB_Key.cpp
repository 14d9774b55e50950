/*
 * Computes record keys from names. Wide names pass through NarrowName first, so both kinds of text
 * end in KeyOf and the same name gives the same key; Set and TextKey differ only in how they treat
 * null.
 */
#include "gamelib/database/master/SDB_Key.h"

#include <cstring>

#include "orv/Hash.h"

namespace {

int32_t KeyOf(const char* name) {
  // Only the first 128 characters count; the rest of the rule is the
  // engine's name hash word for word.
  char buffer[SDB_Key::kMaxNameChars + 1];
  // strncpy writes no terminator when the name fills all 128 bytes, so the next line adds it. The
  // limit counts UTF-8 bytes, not letters.
  std::strncpy(buffer, name ? name : "", SDB_Key::kMaxNameChars);
  buffer[SDB_Key::kMaxNameChars] = 0;
  return static_cast<int32_t>(ORV::Hash32(buffer));
}

}  // namespace

void SDB_Key::Set(const char* name) { m_iKey = KeyOf(name); }

void SDB_Key::Set(const char16_t* name) {
  char narrow[256];
  DB::NarrowName(name, narrow, sizeof narrow);
  m_iKey = KeyOf(narrow);
}

namespace DB {

void NarrowName(const char16_t* name, char* out, unsigned capacity) {
  if (!out || !capacity) return;
  unsigned n = 0;
  auto put = [&](unsigned char c) -> bool {
    if (n + 1 >= capacity) return false;
    out[n++] = static_cast<char>(c);
    return true;
  };
  for (const char16_t* p = name; p && *p; ++p) {
    uint32_t c = *p;
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Reading p[1]
    // stays inside the text, since at worst it is the terminator.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    // A character is written whole or not at all.
    unsigned need = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Keeps one byte for the terminator: with capacity 256 and n at 254, a two-byte character no
    // longer fits.
    if (n + need >= capacity) break;
    if (need == 1) {
      put(static_cast<unsigned char>(c));
    } else if (need == 2) {
      put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
    } else if (need == 3) {
      put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    }
  }
  out[n] = 0;
}

int32_t TextKey(const char* name) { return name ? KeyOf(name) : 0; }

int32_t TextKey(const char16_t* name) {
  if (!name) return 0;
  char narrow[256];
  NarrowName(name, narrow, sizeof narrow);
  return KeyOf(narrow);
}

}  // namespace DB
