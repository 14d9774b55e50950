/*
 * Converts text between UTF-8, UTF-16 and Latin-1. A decoder takes one code point at a time and an
 * append helper encodes it again, so a bad sequence becomes U+FFFD instead of stopping the
 * conversion. The UTF-8 variants that fill caller buffers build a full UTF-16 string first and
 * then go through the two bounded copy loops, which hold the rule for cutting and terminating.
 */
#include "libs/xmllib/XmlStrings.h"

#include <cstring>

namespace XmlLib {
namespace {

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Decodes one UTF-8 sequence starting at s[*i] (bounded by n); malformed
// input yields U+FFFD and advances by one byte.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* i) {
  unsigned char b = s[*i];
  if (b < 0x80) {
    ++*i;
    return b;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b & 0xE0) == 0xC0) {
    extra = 1, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3, cp = b & 0x07, min = 0x10000;
  } else {
    ++*i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    // The bound is checked before the byte is read. A truncated or broken sequence consumes only
    // its lead byte, so decoding resumes at the very next one: E2 41 gives U+FFFD and then 'A'.
    if (*i + k >= n || (s[*i + k] & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (s[*i + k] & 0x3F);
  }
  *i += extra + 1;
  // Overlong forms, surrogates and values past U+10FFFF have a valid shape, so they are consumed
  // whole and give one U+FFFD. C0 80 decodes to 0, below its min of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // U+1F3CD leaves 0xF3CD here, whose upper and lower ten bits give the pair D83C DFCD.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

size_t U16Len(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

int U16Cmp(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int U16ICmp(const char16_t* a, const char16_t* b) {
  while (*a && Fold(*a) == Fold(*b)) ++a, ++b;
  return static_cast<int>(Fold(*a)) - static_cast<int>(Fold(*b));
}

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  // The loop ends at the first terminator, so a text that is only a prefix of the other is unequal
  // here.
  return *a == *b;
}

std::string TextToUtf8(const void* text, bool wide) {
  if (!text) return std::string();
  return wide ? Utf16ToUtf8(static_cast<const char16_t*>(text)) : Latin1ToUtf8(static_cast<const char*>(text));
}

std::u16string Utf8ToUtf16(const char* s) { return s ? Utf8ToUtf16(s, strlen(s)) : std::u16string(); }

std::u16string Utf8ToUtf16(const char* s, size_t length) {
  std::u16string out;
  out.reserve(length);
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < length) AppendUtf16(out, DecodeUtf8(u, length, &i));
  return out;
}

std::string Utf16ToUtf8(const char16_t* s) { return s ? Utf16ToUtf8(s, U16Len(s)) : std::string(); }

std::string Utf16ToUtf8(const char16_t* s, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t c = s[i];
    // A high surrogate joins the low one after it and takes both units; a surrogate left alone
    // becomes U+FFFD, which keeps the UTF-8 output valid.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string Latin1ToUtf8(const char* s) {
  std::string out;
  // The cast to unsigned keeps bytes from 0x80 up from turning into huge code points where char is
  // signed.
  for (; s && *s; ++s) AppendUtf8(out, static_cast<unsigned char>(*s));
  return out;
}

std::u16string Latin1ToUtf16(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

size_t Utf16ToLatin1(const char16_t* s, char* out, size_t capBytes, bool* cut) {
  if (cut) *cut = false;
  // With no room even for a terminator, out is left untouched and only a non-empty text counts as
  // cut.
  if (capBytes == 0) {
    if (cut) *cut = s && *s;
    return 0;
  }
  size_t n = 0;
  for (; s && s[n]; ++n) {
    // One place stays reserved for the terminator: "abcd" with capBytes 4 stores "abc", answers 3
    // and sets cut.
    if (n + 1 >= capBytes) {
      if (cut) *cut = true;
      break;
    }
    out[n] = s[n] < 256 ? static_cast<char>(s[n]) : '?';
  }
  out[n] = 0;
  return n;
}

size_t CopyU16(const char16_t* s, char16_t* out, size_t capUnits, bool* cut) {
  if (cut) *cut = false;
  if (capUnits == 0) {
    if (cut) *cut = s && *s;
    return 0;
  }
  size_t n = 0;
  for (; s && s[n]; ++n) {
    if (n + 1 >= capUnits) {
      if (cut) *cut = true;
      break;
    }
    out[n] = s[n];
  }
  out[n] = 0;
  return n;
}

size_t Utf8ToUtf16(const char* s, char16_t* out, size_t capUnits, bool* cut) {
  std::u16string w = Utf8ToUtf16(s);
  return CopyU16(w.c_str(), out, capUnits, cut);
}

size_t Utf8ToLatin1(const char* s, char* out, size_t capBytes, bool* cut) {
  std::u16string w = Utf8ToUtf16(s);
  return Utf16ToLatin1(w.c_str(), out, capBytes, cut);
}

std::string EscapeText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace XmlLib
