/*
 * Turns parts of a wide-character XML document into plain values for the database's records. A
 * loader opens a document, walks its elements with FirstElement and NextElement, and offers each
 * one to the readers it needs, as CDB_TextEntry::ReadTexts does. A reader returns false for an
 * element that does not carry its name, so several can be tried in turn. Strings stored by
 * ReadString and CopyString belong to the record, which releases them with FreeString.
 */
#include "gamelib/database/master/DBReaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamelib/database/master/CDB_Date.h"
#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/CDB_Weekday.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/SDB_Key.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlStrings.h"

namespace DB {

// Skips the nodes that are not elements, so a loop over this and NextElement sees elements only; a
// null parent simply ends the loop at once.
CKD_AbsXmlElement* FirstElement(CKD_AbsXmlElement* parent) {
  CKD_AbsXmlElement* c = parent ? parent->GetFirstChild() : nullptr;
  while (c && !c->IsElement()) c = c->m_poNext;
  return c;
}

CKD_AbsXmlElement* NextElement(CKD_AbsXmlElement* element) {
  CKD_AbsXmlElement* c = element ? element->m_poNext : nullptr;
  while (c && !c->IsElement()) c = c->m_poNext;
  return c;
}

// Names compare without regard to case. A document that is not wide matches nothing, so every
// reader built on this test leaves its output alone there.
bool NameIs(CKD_AbsXmlElement* element, const char16_t* name) {
  if (!element || !name || !element->m_poDoc || !element->m_poDoc->IsWide()) return false;
  const char16_t* own = element->GetNameW();
  return own && GenericLib::KDwcsicmp(own, name) == 0;
}

// Takes the first child of whatever kind, unlike FirstElement, because the text of an element is
// itself a child node.
const char16_t* FirstChildText(CKD_AbsXmlElement* element) {
  CKD_AbsXmlElement* child = element ? element->GetFirstChild() : nullptr;
  if (!child || !element->m_poDoc || !element->m_poDoc->IsWide()) return nullptr;
  return child->GetTextW();
}

// On false the buffer has not been written, so the caller must test the result before reading it.
bool FirstChildTextNarrow(CKD_AbsXmlElement* element, char* out, size_t capacity) {
  const char16_t* text = FirstChildText(element);
  if (!text || !capacity) return false;
  XmlLib::Utf16ToLatin1(text, out, capacity);
  return true;
}

// Never returns null, which lets callers narrow or hash the result without a test; an absent
// attribute looks the same as an empty one.
const char16_t* AttributeOrEmpty(CKD_AbsXmlElement* element, const char16_t* name) {
  if (!element || !element->m_poDoc || !element->m_poDoc->IsWide() || !element->HasAttributeW(name)) return u"";
  const char16_t* value = element->GetAttributeW(name);
  return value ? value : u"";
}

namespace {
// A wide number text narrowed for the C library (which the game runs in the
// "C" locale); at most 63 characters count.
void Narrow(const char16_t* text, char* out, size_t capacity) { XmlLib::Utf16ToLatin1(text, out, capacity); }
}  // namespace

// Parsing stops at the first character that is no digit, so "12px" gives 12 and a text without a
// leading number gives 0.
int32_t AttributeInt(CKD_AbsXmlElement* element, const char16_t* name) {
  char buf[64];
  Narrow(AttributeOrEmpty(element, name), buf, sizeof buf);
  return static_cast<int32_t>(std::strtol(buf, nullptr, 10));
}

float AttributeFloat(CKD_AbsXmlElement* element, const char16_t* name) {
  char buf[64];
  Narrow(AttributeOrEmpty(element, name), buf, sizeof buf);
  return static_cast<float>(std::strtod(buf, nullptr));
}

bool ReadFloat(float* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  *out = e->GetFloat(0.0f);
  return true;
}

bool ReadInt(int32_t* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  *out = e->GetInt(0);
  return true;
}

// Only the low 8 bits survive the cast: 300 is stored as 44.
bool ReadByte(uint8_t* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  *out = static_cast<uint8_t>(e->GetInt(0));
  return true;
}

// The value passes through a signed int, so -1 is stored as 4294967295.
bool ReadUInt(uint32_t* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  *out = static_cast<uint32_t>(e->GetInt(0));
  return true;
}

bool ReadBool(bool* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  const char16_t* word = FirstChildText(e);
  if (!word) return false;
  if (GenericLib::KDwcsicmp(word, u"yes") == 0 || GenericLib::KDwcsicmp(word, u"true") == 0) {
    *out = true;
    return true;
  }
  if (GenericLib::KDwcsicmp(word, u"no") == 0 || GenericLib::KDwcsicmp(word, u"false") == 0) {
    *out = false;
    return true;
  }
  // Any other word leaves the output unchanged and gives the same false as a name that did not
  // match.
  return false;
}

bool ReadEnum(int32_t* out, CKD_AbsXmlElement* e, const char16_t* name, const SDB_EnumWords& words) {
  if (!NameIs(e, name)) return false;
  return FindEnumWord(words, FirstChildText(e), out);
}

// A channel without its attribute becomes 0, alpha included, and each value keeps its low 8 bits.
bool ReadColour(SDB_Colour* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  out->a = static_cast<uint8_t>(AttributeInt(e, u"A"));
  out->r = static_cast<uint8_t>(AttributeInt(e, u"R"));
  out->g = static_cast<uint8_t>(AttributeInt(e, u"G"));
  out->b = static_cast<uint8_t>(AttributeInt(e, u"B"));
  return true;
}

bool ReadVector(SDB_Vector* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  out->x = AttributeFloat(e, u"X");
  out->y = AttributeFloat(e, u"Y");
  out->z = AttributeFloat(e, u"Z");
  return true;
}

bool ReadText(CDB_TextEntry* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  out->ReadXML(e);
  return true;
}

bool ReadDate(CDB_Date* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  out->ReadXML(e);
  return true;
}

bool ReadWeekday(CDB_Weekday* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  out->ReadXML(e);
  return true;
}

bool ReadLapTime(float* out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  char text[32];
  if (!FirstChildTextNarrow(e, text, sizeof text)) return false;
  *out = LapTimeFromText(text);
  return true;
}

// The output must hold null or a string from this allocator on entry, since the old one is freed
// here.
bool ReadString(char** out, CKD_AbsXmlElement* e, const char16_t* name) {
  if (!NameIs(e, name)) return false;
  char narrow[256];
  const char16_t* text = FirstChildText(e);
  // A missing text is passed on as an empty one, so the record still gets an allocated string
  // instead of null.
  NarrowName(text ? text : u"", narrow, sizeof narrow);
  size_t length = std::strlen(narrow);
  char* copy = NewArray<char>(length + 1);
  if (!copy) return false;
  std::memcpy(copy, narrow, length + 1);
  // Freed only after the copy exists: a refused allocation returns earlier and leaves the old
  // string in place.
  FreeString(*out);
  *out = copy;
  return true;
}

void FreeString(char*& text) { DeleteArray(text); }

// A null source clears the string and counts as success; false means only that the allocator
// refused.
bool CopyString(char** out, const char* source) {
  if (*out == source) return true;
  char* copy = nullptr;
  if (source) {
    size_t length = std::strlen(source);
    copy = NewArray<char>(length + 1);
    if (!copy) return false;
    std::memcpy(copy, source, length + 1);
  }
  // The copy is complete by now, so the source may even point into the string being released.
  FreeString(*out);
  *out = copy;
  return true;
}

float LapTimeFromText(const char* text) {
  // Minutes, seconds and hundredths of at most two digits each. Fields that
  // did not parse, or a separator outside the set, count as 0 from there on.
  unsigned minutes = 0, seconds = 0, hundredths = 0;
  size_t length = text ? std::strlen(text) : 0;
  // Two separators and two-digit seconds and hundredths leave room for one or two minute digits; a
  // text of another length gives 0.0009.
  if (length == 7 || length == 8) {
    static const char kSeparators[] = ":'\",.-;";
    char s1 = 0, s2 = 0;
    unsigned m = 0, s = 0, h = 0;
    int n = std::sscanf(text, "%02u%c%02u%c%02u", &m, &s1, &s, &s2, &h);
    // strchr also finds the terminating zero of the set, so separators that were never read are
    // ruled out first.
    bool sepOk = s1 && s2 && std::strchr(kSeparators, s1) && std::strchr(kSeparators, s2);
    if (n >= 1) minutes = m;
    if (n >= 3) seconds = s;
    // A separator outside the set drops the hundredths but keeps minutes and seconds: "1/23.45"
    // gives 83.0009.
    if (n == 5 && sepOk) hundredths = h;
  }
  // "1:23.45" gives 83 + 4509 / 10000 = 83.4509; the added 9 keeps the value slightly above the
  // exact hundredth.
  return static_cast<float>(minutes * 60 + seconds) + static_cast<float>(hundredths * 100 + 9) / 10000.0f;
}

CKD_AbsXmlDoc* OpenDocument(const char* path) {
  CKD_AbsXmlDoc* doc = CKD_XmlMng::Instance().Open(path, true);
  if (!doc) return nullptr;
  // A document that fails to load or has no root is closed here, so the caller closes only what it
  // receives.
  if (!CKD_AbsXmlMng::Instance().Load(doc, false) || !doc->m_poRoot) {
    CKD_XmlMng::Instance().Close(doc);
    return nullptr;
  }
  return doc;
}

void CloseDocument(CKD_AbsXmlDoc* doc) {
  if (doc) CKD_XmlMng::Instance().Close(doc);
}

CKD_AbsXmlElement* RootOf(CKD_AbsXmlDoc* doc) { return doc ? doc->m_poRoot : nullptr; }

}  // namespace DB
