/*
 * Compares and lowers text by folding only A to Z, independent of the locale, and converts UTF-16
 * to UTF-8 within a byte limit. Other bytes pass through the folding unchanged.
 */
#include "gamelib/onlineservices/util/OlsText.h"

#include <cstdint>

namespace OnlineSvc {
namespace {
inline unsigned char OlsFold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
}  // namespace

int OlsCompareNoCase(const char* a, const char* b) {
  // Two nulls are equal, and null sorts before even an empty string.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  for (;; ++a, ++b) {
    // Unsigned, so bytes from 0x80 up sort after ASCII.
    const unsigned char ca = OlsFold(static_cast<unsigned char>(*a));
    const unsigned char cb = OlsFold(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return static_cast<int>(ca) - static_cast<int>(cb);
  }
}

std::string OlsLower(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(OlsFold(static_cast<unsigned char>(c)));
  return out;
}

std::string OlsUtf16ToUtf8(const char16_t* text, size_t maxBytes) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; text[i]; ++i) {
    uint32_t c = text[i];
    // Looking one unit ahead stays inside the text, since at worst it reads the terminator. D83D
    // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    char b[4];
    size_t n;
    if (c < 0x80) {
      b[0] = static_cast<char>(c);
      n = 1;
    } else if (c < 0x800) {
      b[0] = static_cast<char>(0xC0 | (c >> 6));
      b[1] = static_cast<char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      b[0] = static_cast<char>(0xE0 | (c >> 12));
      b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      b[2] = static_cast<char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      b[0] = static_cast<char>(0xF0 | (c >> 18));
      b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      b[3] = static_cast<char>(0x80 | (c & 0x3F));
      n = 4;
    }
    // Tested before appending, so no character is split: with a limit of 4, a second 3-byte
    // character is left out.
    if (out.size() + n > maxBytes) break;
    out.append(b, n);
  }
  return out;
}

}  // namespace OnlineSvc
