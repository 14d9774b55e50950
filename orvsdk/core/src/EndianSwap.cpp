// Byte-order reversal by format.
#include "orv/EndianSwap.h"

#include <algorithm>

namespace ORV {

namespace {

unsigned char* SwapValues(unsigned char* data, int count, int width) {
  for (int i = 0; i < count; ++i, data += width) std::reverse(data, data + width);
  return data;
}

// Past the ")" that closes the group whose text starts at p (or the end).
const char* SkipGroup(const char* p) {
  int depth = 1;
  for (; *p; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')' && --depth == 0) return p + 1;
  }
  return p;
}

// One application of the format, count times. *closed tells whether the
// last repetition stopped at a ")"; *stop is where it stopped.
unsigned char* Apply(unsigned char* data, void* reserved, const char* format, int count, const char** stop,
                     bool* closed) {
  *stop = format;
  *closed = false;
  for (int r = 0; r < count; ++r) {
    const char* p = format;
    bool atParen = false;
    while (*p) {
      int n = 0;
      bool counted = false;
      while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        ++p;
        counted = true;
      }
      if (!counted) n = 1;
      const char item = *p;
      if (!item) break;
      ++p;
      if (item == ')') {
        atParen = true;
        break;
      }
      switch (item) {
        case 'c': data += n; break;
        case 's': data = SwapValues(data, n, 2); break;
        case 'i':
        case 'f': data = SwapValues(data, n, 4); break;
        case 'd':
        case 'q': data = SwapValues(data, n, 8); break;
        case '(': {
          const char* after;
          bool groupClosed;
          data = Apply(data, reserved, p, n, &after, &groupClosed);
          // A group applied no times, or one left open, is stepped over.
          p = groupClosed ? after : SkipGroup(p);
          break;
        }
        default: break;
      }
    }
    *stop = p;
    *closed = atParen;
  }
  return data;
}

}  // namespace

extern "C" void* GEndianSwap(void* data, void* reserved, const char* format, int count, const char** formatEnd) {
  if (count <= 0 || !format) {
    if (formatEnd) *formatEnd = format;
    return data;
  }
  const char* stop;
  bool closed;
  unsigned char* end = Apply(static_cast<unsigned char*>(data), reserved, format, count, &stop, &closed);
  if (formatEnd) *formatEnd = closed ? stop : format;
  return end;
}

}  // namespace ORV
