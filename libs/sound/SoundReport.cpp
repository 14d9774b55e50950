/*
 * Formats diagnostics for the engine's report hook and supplies the bounded copy and name
 * comparison used when reading sound files.
 */
#include "libs/sound/SoundReport.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "orv/Report.h"

namespace SoundLib {

void Report(const char* where, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 511 characters.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ORV::Report("[Sound] %s: %s\n", where, text);
}

bool SameName(const char* a, const char* b) {
  if (!a || !b) return false;
  // The casts matter because tolower is undefined for negative char values.
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // Equal only if both ended together: "true" differs from "trues".
  return *a == *b;
}

bool CopyName(char* field, unsigned capacity, const char* text) {
  if (!field || !capacity || !text) return false;
  const size_t n = std::strlen(text);
  if (n >= capacity) return false;
  std::memcpy(field, text, n + 1);
  return true;
}

}  // namespace SoundLib
