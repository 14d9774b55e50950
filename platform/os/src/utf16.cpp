// 16-bit wide string functions and UTF-8 conversion.
#include "pl/utf16.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "utf16_internal.h"

namespace pl {

size_t u16len(const char16_t* s) {
  const char16_t* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

int u16cmp(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  // Order is by code unit, not code point: a surrogate such as 0xD83D sorts before 0xE000.
  return static_cast<int>(static_cast<uint16_t>(*a)) - static_cast<int>(static_cast<uint16_t>(*b));
}

int u16ncmp(const char16_t* a, const char16_t* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    // Stopping at a shared terminator keeps the loop from reading past the end of equal strings
    // shorter than n.
    if (*a != *b || !*a)
      return static_cast<int>(static_cast<uint16_t>(*a)) - static_cast<int>(static_cast<uint16_t>(*b));
  }
  return 0;
}

// Only ASCII letters change case, whatever the locale; the case-blind comparisons below inherit
// this.
char16_t u16tolower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
char16_t u16toupper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

int u16icmp(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    // Folding to lower case affects the order too: '_' (95) sorts before 'A', which counts as 97.
    char16_t x = u16tolower(*a), y = u16tolower(*b);
    if (x != y || !x) return static_cast<int>(x) - static_cast<int>(y);
  }
}

int u16nicmp(const char16_t* a, const char16_t* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    char16_t x = u16tolower(*a), y = u16tolower(*b);
    if (x != y || !x) return static_cast<int>(x) - static_cast<int>(y);
  }
  return 0;
}

char16_t* u16cpy(char16_t* dst, const char16_t* src) {
  char16_t* d = dst;
  while ((*d++ = *src++)) {
  }
  return dst;
}

// Fills exactly n units, padding with zeros. If src has n or more units, dst gets no terminator.
char16_t* u16ncpy(char16_t* dst, const char16_t* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

const char16_t* u16chr(const char16_t* s, char16_t c) {
  for (;; ++s) {
    // Testing for c before the end means that searching for 0 finds the terminator; u16rchr does
    // the same.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}

const char16_t* u16rchr(const char16_t* s, char16_t c) {
  const char16_t* last = nullptr;
  for (;; ++s) {
    if (*s == c) last = s;
    if (!*s) return last;
  }
}

const char16_t* u16str(const char16_t* s, const char16_t* sub) {
  if (!*sub) return s;
  for (; *s; ++s) {
    const char16_t* a = s;
    const char16_t* b = sub;
    while (*a && *a == *b) ++a, ++b;
    if (!*b) return s;
  }
  return nullptr;
}

// ---- numbers: the ASCII prefix goes through the C library in the C locale

namespace {

// Copies the leading ASCII characters of s (at most a sane number).
std::string AsciiPrefix(const char16_t* s) {
  // Each unit becomes one byte, so an offset in the copy is the same offset in s. The number
  // functions rely on this to set *end.
  std::string out;
  for (; *s && *s < 0x80 && out.size() < 4096; ++s) out += static_cast<char>(*s);
  return out;
}

}  // namespace

long u16tol(const char16_t* s, char16_t** end, int base) {
  std::string narrow = AsciiPrefix(s);
  char* stop = nullptr;
  long v = std::strtol(narrow.c_str(), &stop, base);
  // For "12" followed by a non-ASCII unit, the copy is "12", stop is at offset 2 and *end becomes
  // s + 2. With no digits *end is s.
  if (end) *end = const_cast<char16_t*>(s + (stop - narrow.c_str()));
  return v;
}

double u16tod(const char16_t* s, char16_t** end) {
  std::string narrow = AsciiPrefix(s);
  char* stop = nullptr;
  double v = detail::StrToDoubleC(narrow.c_str(), &stop);
  if (end) *end = const_cast<char16_t*>(s + (stop - narrow.c_str()));
  return v;
}

// ---- UTF-8

namespace detail {

// Example: U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates are not refused here,
// so callers replace them first.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string* out, uint32_t cp) {
  if (cp < 0x10000) {
    *out += static_cast<char16_t>(cp);
  } else {
    // Example: U+1F600 leaves 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00.
    cp -= 0x10000;
    *out += static_cast<char16_t>(0xD800 | (cp >> 10));
    *out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

// Decodes one code point from s[0..length); *used gets the units taken.
// Malformed input gives U+FFFD for the longest bad prefix (at least one byte).
uint32_t DecodeUtf8(const unsigned char* s, size_t length, size_t* used) {
  // Reads s[0] without a check, so length must be at least 1.
  unsigned char b = s[0];
  *used = 1;
  if (b < 0x80) return b;
  size_t need;
  uint32_t cp, min;
  // C0 and C1 could only begin overlong forms and F5 upwards only values past U+10FFFF, so they
  // fall to the last branch along with stray continuation bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, cp = b & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;
  }
  for (size_t i = 1; i <= need; ++i) {
    // The byte that breaks the sequence is not consumed. E2 82 41 gives one U+FFFD with *used = 2,
    // and the next call decodes 41 as 'A'.
    if (i >= length || (s[i] & 0xC0) != 0x80) {
      *used = i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
    // Reject overlong forms, surrogates and values past U+10FFFF as early as
    // the second byte shows them, so the next byte starts fresh.
    if (i == 1) {
      // These lead bytes allow only part of the continuation range. ED A0 80, an encoded
      // surrogate, is refused at A0 with one byte used, and A0 and 80 then give a U+FFFD each.
      if ((b == 0xE0 && s[1] < 0xA0) || (b == 0xED && s[1] >= 0xA0) || (b == 0xF0 && s[1] < 0x90) ||
          (b == 0xF4 && s[1] >= 0x90)) {
        *used = 1;
        return 0xFFFD;
      }
    }
  }
  *used = need + 1;
  // The lead and second-byte tests have already ruled these out; this states the same limits on
  // the finished value.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace detail

std::string ToUtf8(const char16_t* s, size_t length) {
  std::string out;
  if (!s) return out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint16_t>(s[i]);
    // Checking i + 1 first keeps a high surrogate in the last place from reading past length; it
    // becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(s[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    detail::AppendUtf8(&out, c);
  }
  return out;
}

std::string ToUtf8(const char16_t* s) { return s ? ToUtf8(s, u16len(s)) : std::string(); }

std::u16string FromUtf8(const char* s, size_t length) {
  std::u16string out;
  if (!s) return out;
  // This is enough for any input: four bytes make at most two units, and each malformed prefix
  // makes one.
  out.reserve(length);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < length) {
    size_t used;
    uint32_t cp = detail::DecodeUtf8(p + i, length - i, &used);
    detail::AppendUtf16(&out, cp);
    // DecodeUtf8 reports at least one byte used, so the loop moves on even through malformed
    // input.
    i += used;
  }
  return out;
}

std::u16string FromUtf8(const char* s) { return s ? FromUtf8(s, std::char_traits<char>::length(s)) : std::u16string(); }

}  // namespace pl
