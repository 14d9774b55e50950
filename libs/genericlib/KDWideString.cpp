/*
 * Zero-terminated string functions that work on one 16-bit unit at a time. KDwcscpy and KDwcscat
 * run through KDwcscpyLen, which takes no size, so dst must have room for the whole result and its
 * terminator.
 */
#include "libs/genericlib/KDWideString.h"

namespace GenericLib {

namespace {
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

size_t KDwcslen(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

char16_t* KDwcscpy(char16_t* dst, const char16_t* src) {
  KDwcscpyLen(dst, src);
  return dst;
}

char16_t* KDwcscat(char16_t* dst, const char16_t* src) {
  KDwcscpyLen(dst + KDwcslen(dst), src);
  return dst;
}

char16_t* KDwcsncpy(char16_t* dst, const char16_t* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

char16_t* KDwcschr(const char16_t* s, char16_t c) {
  for (;; ++s) {
    // Tested before the end check, so that a search for 0 finds the terminator.
    if (*s == c) return const_cast<char16_t*>(s);
    if (!*s) return nullptr;
  }
}

int KDwcscmp(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int KDwcsncmp(const char16_t* a, const char16_t* b, size_t n) {
  // Without this, --n below would wrap zero to the largest size_t.
  if (!n) return 0;
  while (--n && *a && *a == *b) ++a, ++b;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int KDwcsicmp(const char16_t* a, const char16_t* b) {
  while (*a && FoldAscii(*a) == FoldAscii(*b)) ++a, ++b;
  if (FoldAscii(*a) == FoldAscii(*b)) return 0;
  // Not folded: "B" against "a" gives 66 - 97 = -31.
  return static_cast<int>(*a) - static_cast<int>(*b);
}

size_t KDwcscpyLen(char16_t* dst, const char16_t* src) {
  // The terminator is copied before the test ends the loop, so n leaves it out.
  size_t n = 0;
  while ((dst[n] = src[n]) != 0) ++n;
  return n;
}

}  // namespace GenericLib
