/*
 * Edits and compares zero-terminated narrow texts without allocating memory: results go into the
 * caller's buffer or replace the text in place.
 */
#include "libs/genericlib/KDNarrowText.h"

#include <cstring>

namespace GenericLib {

bool KDChangeExtension(char* out, size_t capacity, const char* path, const char* extension) {
  if (!out || !capacity || !path || !extension) return false;
  // Drive and directory end at the last separator (or the drive's colon);
  // the extension starts at the last '.' of what follows.
  size_t nameStart = 0;
  // Keeps dots in directory names out of the search. For "a.b\c" the name starts at 4 and has no
  // dot, so "txt" gives "a.b\c.txt".
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) nameStart = i + 1;
  size_t stem = std::strlen(path);
  if (const char* dot = std::strrchr(path + nameStart, '.')) stem = static_cast<size_t>(dot - path);
  if (*extension == '.') ++extension;
  const size_t extensionLength = std::strlen(extension);
  const size_t total = stem + (extensionLength ? 1 + extensionLength : 0);
  // total leaves out the terminator, so a total equal to capacity is refused as well.
  if (total >= capacity) {
    out[0] = 0;
    return false;
  }
  // The move allows out and path to be the same buffer; extension is read afterwards and must not
  // overlap out.
  std::memmove(out, path, stem);
  size_t n = stem;
  if (extensionLength) {
    out[n++] = '.';
    std::memcpy(out + n, extension, extensionLength);
    n += extensionLength;
  }
  out[n] = 0;
  return true;
}

// Neither name may be null. Reaching both terminators together is the only way to equality, so a
// mere prefix differs.
bool KDNamesEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

size_t KDTrim(char* text) {
  if (!text) return 0;
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t start = 0;
  while (blank(text[start])) ++start;
  size_t end = std::strlen(text + start) + start;
  while (end > start && blank(text[end - 1])) --end;
  // For a text of blanks only, start stops at the terminator and end equals it, which leaves ""
  // and answers 0.
  std::memmove(text, text + start, end - start);
  text[end - start] = 0;
  return end - start;
}

}  // namespace GenericLib
