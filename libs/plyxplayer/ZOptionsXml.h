// Small readers of the player options' attributes ("Data\ZOptions.xml"),
// shared by the options reader and the pad managers. The file is outside
// input: text is copied bounded and a value that does not fit is refused,
// never cut into another name; numbers must be whole decimal numbers.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libs/xmllib/XmlFile.h"

namespace ZOptionsXml {

// The element's name, or "" for text and comments.
inline const char* Name(CKD_AbsXmlElement* e) {
  if (!e || !e->IsElement()) return "";
  const char* name = e->GetNameA();
  return name ? name : "";
}

// The child elements in file order, at most a bounded number (the rest are
// ignored; the callers visit them from the last one).
inline std::vector<CKD_AbsXmlElement*> Children(CKD_AbsXmlElement* e, size_t limit = 256) {
  std::vector<CKD_AbsXmlElement*> out;
  for (CKD_AbsXmlElement* c = e ? e->GetFirstChild() : nullptr; c && out.size() < limit; c = c->m_poNext)
    if (c->IsElement()) out.push_back(c);
  return out;
}

enum eRead { kOk, kMissing, kTooLong, kBadNumber };

// Copies the attribute into out (capacity bytes, with its zero).
inline eRead Text(CKD_AbsXmlElement* e, const char* attribute, char* out, size_t capacity) {
  out[0] = 0;
  if (!e->HasAttributeA(attribute)) return kMissing;
  const char* value = e->GetAttributeA(attribute);
  if (!value) return kMissing;
  const size_t length = strnlen(value, capacity);
  if (length >= capacity) return kTooLong;
  std::memcpy(out, value, length + 1);
  return kOk;
}

inline eRead Int(CKD_AbsXmlElement* e, const char* attribute, int32_t* out) {
  char text[24];
  const eRead r = Text(e, attribute, text, sizeof text);
  if (r != kOk) return r == kTooLong ? kBadNumber : r;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return kBadNumber;
  *out = static_cast<int32_t>(value);
  return kOk;
}

inline eRead Float(CKD_AbsXmlElement* e, const char* attribute, float* out) {
  char text[32];
  const eRead r = Text(e, attribute, text, sizeof text);
  if (r != kOk) return r == kTooLong ? kBadNumber : r;
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text || *end != 0 || !(value == value)) return kBadNumber;
  *out = value;
  return kOk;
}

}  // namespace ZOptionsXml
