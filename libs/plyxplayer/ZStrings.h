// Small string helpers of the menu player: names in movies are compared
// without regard to case (ASCII letters only, as the movie exporter writes
// them).
#pragma once

#include <cstddef>

inline char ZLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool ZEqualNoCase(const char* a, const char* b) {
  if (!a || !b) return a == b;
  while (*a && ZLower(*a) == ZLower(*b)) ++a, ++b;
  return ZLower(*a) == ZLower(*b);
}

// The first n characters of a and b agree (a shorter string agrees only up
// to its end, where both must end).
inline bool ZEqualNoCaseN(const char* a, const char* b, size_t n) {
  if (!a || !b) return a == b;
  for (size_t i = 0; i < n; ++i) {
    if (ZLower(a[i]) != ZLower(b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

inline bool ZStartsWithNoCase(const char* text, const char* prefix) {
  if (!text || !prefix) return false;
  for (; *prefix; ++text, ++prefix)
    if (ZLower(*text) != ZLower(*prefix)) return false;
  return true;
}
