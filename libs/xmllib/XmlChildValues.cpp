/*
 * Looks up a child by name and converts its text for the typed readers. Each reader goes through
 * FindChildText, which narrows the UTF-16 name and text to Latin-1 in local buffers, and then
 * converts that copy. A returned child means only that the name matched, not that its text could
 * be converted.
 */
#include "libs/xmllib/XmlChildValues.h"

#include <cstdio>
#include <cstring>

#include "libs/xmllib/AbsXmlElement.h"
#include "libs/xmllib/XmlStrings.h"

using namespace XmlLib;

namespace {
// Child texts are cut to this many bytes with the terminator.
constexpr size_t kNarrowMax = 256;
}  // namespace

namespace {
// Only the first match counts. A match without children yields empty text, so the number readers
// leave their output as it was and the bool reader stores false.
CKD_AbsXmlElement* FindChildText(const char* name, CKD_AbsXmlElement* parent, char* text, size_t cap) {
  if (!parent || !name) return nullptr;
  CKD_AbsXmlElement* c = parent->GetFirstChild();
  for (uint32_t i = 0; c && i < parent->m_uChildCount; ++i, c = c->m_poNext) {
    char childName[kNarrowMax];
    Utf16ToLatin1(c->GetNameW(), childName, sizeof childName);
    if (strcmp(childName, name) != 0) continue;
    text[0] = 0;
    if (CKD_AbsXmlElement* t = c->GetFirstChild()) Utf16ToLatin1(t->GetTextW(), text, cap);
    return c;
  }
  return nullptr;
}
}  // namespace

// Up to 256 bytes are copied, terminator included, so `out` needs that much room.
CKD_AbsXmlElement* XmlReadChildString(const char* name, char* out, CKD_AbsXmlElement* parent) {
  char text[kNarrowMax];
  CKD_AbsXmlElement* c = FindChildText(name, parent, text, sizeof text);
  if (c && out) memcpy(out, text, strlen(text) + 1);
  return c;
}

CKD_AbsXmlElement* XmlReadChildFloat(const char* name, float* out, CKD_AbsXmlElement* parent) {
  char text[kNarrowMax];
  CKD_AbsXmlElement* c = FindChildText(name, parent, text, sizeof text);
  if (c && out) sscanf(text, "%f", out);
  return c;
}

CKD_AbsXmlElement* XmlReadChildInt(const char* name, int* out, CKD_AbsXmlElement* parent) {
  char text[kNarrowMax];
  CKD_AbsXmlElement* c = FindChildText(name, parent, text, sizeof text);
  if (c && out) sscanf(text, "%d", out);
  return c;
}

CKD_AbsXmlElement* XmlReadChildBool(const char* name, bool* out, CKD_AbsXmlElement* parent) {
  char text[kNarrowMax];
  CKD_AbsXmlElement* c = FindChildText(name, parent, text, sizeof text);
  if (c && out) *out = EqualsNoCase(text, "true");
  return c;
}

// Components are stored as they parse: "1, 2" sets the first two and leaves out3[2] unchanged.
CKD_AbsXmlElement* XmlReadChildVector3(const char* name, float* out3, CKD_AbsXmlElement* parent) {
  char text[kNarrowMax];
  CKD_AbsXmlElement* c = FindChildText(name, parent, text, sizeof text);
  if (c && out3) sscanf(text, "%f, %f, %f", &out3[0], &out3[1], &out3[2]);
  return c;
}
