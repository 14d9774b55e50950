/*
 * Turns a web service's XML answer into a flat list of elements and reads typed values from it
 * through a cursor. Parse lets libxml build a tree, copies it into m_elements with SoapFlatten and
 * frees the tree. MoveToNext and MoveToChild set the current element; the Read methods search its
 * direct children, starting after the last child found. Repeated reads of one name therefore walk
 * through its repeats, and different names must be read in document order. A child whose text is
 * rejected still counts as found.
 */
#include "gamelib/onlineservices/http/SoapAnswer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gamelib/onlineservices/util/OlsBase64.h"

namespace OnlineSvc {
namespace {

// Prefixes are ignored in comparisons: "soap:Body" and "Body" are the same name.
const char* SoapLocal(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Pre-order walk: the flat list is in document order.
bool SoapFlatten(xmlNode* node, int parent, int depth, std::vector<SoapAnswer::Element>* out) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    // The depth bounds the recursion and the count bounds the memory; passing either fails the
    // whole answer and does not cut it short.
    if (depth > SoapAnswer::kMaxDepth || out->size() >= SoapAnswer::kMaxElements) return false;
    SoapAnswer::Element e;
    e.name = SoapLocal(reinterpret_cast<const char*>(n->name));
    e.parent = parent;
    // Takes only the element's own text; text inside child elements is stored with them.
    for (xmlNode* c = n->children; c; c = c->next)
      if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
        e.text += reinterpret_cast<const char*>(c->content);
    out->push_back(std::move(e));
    // size() - 1 is the element just added, so a parent's index is always lower than its
    // children's. FindChild relies on this.
    if (!SoapFlatten(n->children, static_cast<int>(out->size()) - 1, depth + 1, out)) return false;
  }
  return true;
}

int SoapHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string SoapTrim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

// The result starts at 7, which covers each refusal, and becomes 1 when memory runs out or 0 on
// success. The caller owns the returned answer.
SoapAnswer* SoapAnswer::Parse(const char* data, size_t length, int* result) {
  *result = 7;
  // xmlReadMemory takes its length as an int, hence the upper limit.
  if (!data || length == 0 || length > 0x7FFFFFFF) return nullptr;
  xmlDoc* doc = xmlReadMemory(data, static_cast<int>(length), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return nullptr;
  if (doc->intSubset || doc->extSubset) {  // a document type is no answer of a web service
    xmlFreeDoc(doc);
    return nullptr;
  }
  auto* a = new (std::nothrow) SoapAnswer;
  if (!a) {
    xmlFreeDoc(doc);
    *result = 1;
    return nullptr;
  }
  bool ok;
  // Caught here so that the tree is still freed below.
  try {
    ok = SoapFlatten(xmlDocGetRootElement(doc), -1, 1, &a->m_elements);
  } catch (const std::bad_alloc&) {
    ok = false;
    *result = 1;
  }
  xmlFreeDoc(doc);
  if (!ok || a->m_elements.empty()) {
    delete a;
    return nullptr;
  }
  *result = 0;
  return a;
}

// -1 is the place above the root, whose parent is also -1, so the root can be found as a child
// from here.
void SoapAnswer::MoveToStart() {
  m_current = -1;
  m_lastChild = -1;
}

// Searches the rest of the document, not just the current element's subtree. On failure the cursor
// stays where it was.
bool SoapAnswer::MoveToNext(const char* name) {
  for (size_t i = static_cast<size_t>(m_current + 1); i < m_elements.size(); ++i)
    if (m_elements[i].name == SoapLocal(name)) {
      m_current = static_cast<int>(i);
      m_lastChild = -1;
      return true;
    }
  return false;
}

int SoapAnswer::FindChild(const char* name, int after) const {
  const char* local = SoapLocal(name);
  for (size_t i = static_cast<size_t>(std::max(after, m_current) + 1); i < m_elements.size(); ++i) {
    if (m_elements[i].parent == m_current && m_elements[i].name == local) return static_cast<int>(i);
    // Past the current element's subtree: nothing more to find.
    if (m_current >= 0) {
      // With current element 2, an element whose parent is 3 climbs to 3 and then 2, so it is
      // still inside; one whose parent is 0 stops at 0, and the search ends.
      int p = m_elements[i].parent;
      while (p > m_current) p = m_elements[p].parent;
      if (p != m_current) break;
    }
  }
  return -1;
}

bool SoapAnswer::MoveToChild(const char* name) {
  const int i = FindChild(name, m_lastChild);
  if (i < 0) return false;
  m_lastChild = i;
  m_current = i;
  // Reads in the new element begin at its first child.
  m_lastChild = -1;
  return true;
}

// Counts from the first child whatever has been read already, and moves nothing.
int SoapAnswer::CountChildren(const char* name) const {
  int n = 0;
  const char* local = SoapLocal(name);
  for (const Element& e : m_elements)
    if (e.parent == m_current && e.name == local) ++n;
  return n;
}

const SoapAnswer::Element* SoapAnswer::NextChild(const char* name) {
  const int i = FindChild(name, m_lastChild);
  if (i < 0) return nullptr;
  m_lastChild = i;
  return &m_elements[i];
}

// A longer text is cut to maxLength bytes, not refused.
bool SoapAnswer::ReadString(const char* name, std::string* out, size_t maxLength) {
  const Element* e = NextChild(name);
  if (!e) return false;
  *out = e->text.substr(0, maxLength);
  return true;
}

bool SoapAnswer::ReadInt64(const char* name, int64_t* out) {
  const Element* e = NextChild(name);
  if (!e) return false;
  const std::string t = SoapTrim(e->text);
  if (t.empty()) return false;
  // strtoll reports overflow through errno, which must be cleared first; the test of *end refuses
  // "12x".
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno || *end) return false;
  *out = v;
  return true;
}

bool SoapAnswer::ReadInt(const char* name, int32_t* out) {
  int64_t v;
  if (!ReadInt64(name, &v) || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool SoapAnswer::ReadFloat(const char* name, float* out) {
  const Element* e = NextChild(name);
  if (!e) return false;
  const std::string t = SoapTrim(e->text);
  if (t.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // strtod accepts "inf" and "nan" and turns "1e999" into infinity; all three are refused here.
  if (*end || !std::isfinite(v)) return false;
  *out = static_cast<float>(v);
  return true;
}

bool SoapAnswer::ReadDateTime(const char* name, int64_t* seconds) {
  const Element* e = NextChild(name);
  if (!e) return false;
  int y, mo, d, h, mi, s;
  char z = 0;
  const std::string t = SoapTrim(e->text);
  // Six fields are enough, so the character after the seconds may be missing.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) < 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1970) return false;
  // Days from civil (proleptic Gregorian).
  const int yy = y - (mo <= 2);
  // Years are counted from March, which puts the leap day last. For 1970-01-01 era is 4, yoe 369,
  // doy 306 and doe 135080, and 584388 + 135080 - 719468 gives day 0.
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  *seconds = days * 86400 + h * 3600 + mi * 60 + s;
  return true;
}

// An empty element succeeds with length 0. After a bad digit, out may be partly written while the
// length is untouched.
bool SoapAnswer::ReadHex(const char* name, uint8_t* out, size_t capacity, size_t* length) {
  const Element* e = NextChild(name);
  if (!e) return false;
  const std::string t = SoapTrim(e->text);
  if (t.size() % 2 || t.size() / 2 > capacity) return false;
  for (size_t i = 0; i < t.size(); i += 2) {
    const int hi = SoapHexDigit(t[i]), lo = SoapHexDigit(t[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
  *length = t.size() / 2;
  return true;
}

bool SoapAnswer::ReadBase64(const char* name, std::vector<uint8_t>* out, size_t maxLength) {
  const Element* e = NextChild(name);
  if (!e) return false;
  const std::string t = SoapTrim(e->text);
  // The size is checked after decoding, and out is cleared on failure so that no partial data
  // remains.
  if (!Base64Decode(t.c_str(), t.size(), out, 0) || out->size() > maxLength) {
    out->clear();
    return false;
  }
  return true;
}

bool SoapAnswer::ReadLargeInt(const char* name, uint8_t* out, size_t capacity, size_t* length) {
  const Element* e = NextChild(name);
  if (!e) return false;
  std::string t = SoapTrim(e->text);
  if (t.empty()) return false;
  // A number may come without its leading zero, so an odd count is padded where ReadHex refuses
  // it: "abc" becomes the bytes 0A BC.
  if (t.size() % 2) t.insert(t.begin(), '0');
  if (t.size() / 2 > capacity) return false;
  for (size_t i = 0; i < t.size(); i += 2) {
    const int hi = SoapHexDigit(t[i]), lo = SoapHexDigit(t[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
  *length = t.size() / 2;
  return true;
}

}  // namespace OnlineSvc
