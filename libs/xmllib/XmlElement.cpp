// The element getters, over a chunk of the binary image or a libxml2 node.
#include "libs/xmllib/XmlElement.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "libs/xmllib/AbsXmlDoc.h"
#include "libs/xmllib/XmlChunkHeader.h"
#include "libs/xmllib/XmlConstants.h"
#include "libs/xmllib/XmlReport.h"
#include "libs/xmllib/XmlStrings.h"
#include "libs/xmllib/XmlMemory.h"

using namespace XmlLib;

namespace {

const char16_t kNoTextW[1] = {0};
const char kEmptyA[1] = {0};

// Narrow texts of getters are cut to this many bytes with the terminator.
constexpr size_t kNarrowBufferSize = 256;

// The pointer borrows from s. A temporary passed here lives until the end of the full expression,
// which is long enough for a libxml2 call written around it.
const xmlChar* Utf8(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Unsigned 32-bit conversion as the C library does it where unsigned long
// has 32 bits: a leading minus negates modulo 2^32, too large gives the
// maximum.
uint32_t ToUInt32(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // strtoull would itself accept more blanks or a second sign, so a digit is required here: "--5"
  // and "- 5" both give 0.
  if (*p < '0' || *p > '9') return 0;
  errno = 0;
  unsigned long long v = strtoull(p, nullptr, 10);
  // The range is tested before the sign is applied, so "-4294967296" gives the maximum too, while
  // "-1" becomes 0 - 1 = 0xFFFFFFFF.
  if (errno == ERANGE || v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  uint32_t r = static_cast<uint32_t>(v);
  return negative ? static_cast<uint32_t>(0u - r) : r;
}

// Out-of-range values are clamped: "3000000000" gives 2147483647. Text without a leading number
// gives 0.
int32_t ToInt32(const char* text) {
  long long v = strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------- elements

void CKD_XmlElement::Init(_xmlNode* node, CKD_AbsXmlDoc* doc, bool check) {
  CKD_AbsXmlElement::Init(node, doc, check);
  // This only reports; the element is initialised either way. Elements over the binary image come
  // with a null node and check false.
  if (check && !node)
    Report("CKD_XmlElement::Init", "invalid wrapped document pointer!Is it a Valid xml file(%s)?",
           doc ? doc->m_szPath : "");
}

// An element without a document counts as narrow.
bool CKD_XmlElement::IsWide() const { return m_poDoc && m_poDoc->IsWide(); }

const void* CKD_XmlElement::EmptyString() const {
  return IsWide() ? static_cast<const void*>(kNoTextW) : static_cast<const void*>(kEmptyA);
}

// The chunk takes precedence over the node, and 0 means the element has neither. Both sources are
// compared with the same kXmlNode constants, so their type numbers have to agree.
uint32_t CKD_XmlElement::GetNodeType() const {
  if (m_poChunk) return m_poChunk->m_uNodeType;
  if (m_poWrElement) return static_cast<uint32_t>(m_poWrElement->type);
  return 0;
}

bool CKD_XmlElement::IsText() { return GetNodeType() == kXmlNodeText; }
bool CKD_XmlElement::IsComment() { return GetNodeType() == kXmlNodeComment; }

// Common exit of the string getters. A wide document's image string is returned in place when no
// buffer is given; other strings are copied or converted into out, or into the document's shared
// scratch buffer without one. The capacity counts bytes, hence the halving where UTF-16 units are
// needed. A missing string gives the static empty string, and out is then left untouched.
const void* CKD_XmlElement::HandOut(const char16_t* binary, const unsigned char* utf8, void* out,
                                    uint32_t capacity, bool tag) {
  bool useOut = out && capacity > 0;
  if (m_poChunk) {
    if (!binary) return EmptyString();
    if (IsWide()) {
      if (!useOut) return binary;
      if (tag) {
        if (!m_poChunk->GetTagName(static_cast<char16_t*>(out), capacity))
          Report("CKD_XmlElement::GetName", "buffer di scrittura sottodimensionato!");
      } else {
        CopyU16(binary, static_cast<char16_t*>(out), capacity / 2);
      }
      return out;
    }
    char* dst = useOut ? static_cast<char*>(out) : static_cast<char*>(m_pScratch);
    size_t cap = useOut ? capacity : kXmlScratchBytes;
    // Narrow text from the image is held to 256 bytes even when the caller's buffer is larger.
    Utf16ToLatin1(binary, dst, cap < kNarrowBufferSize ? cap : kNarrowBufferSize);
    return dst;
  }
  if (!m_poWrElement || !utf8) return EmptyString();
  bool cut = false;
  void* dst = useOut ? out : m_pScratch;
  if (IsWide()) {
    size_t units = useOut ? capacity / 2 : kXmlScratchUnits;
    Utf8ToUtf16(reinterpret_cast<const char*>(utf8), static_cast<char16_t*>(dst), units, &cut);
  } else {
    size_t bytes = useOut ? capacity : kXmlScratchBytes;
    Utf8ToLatin1(reinterpret_cast<const char*>(utf8), static_cast<char*>(dst), bytes, &cut);
  }
  if (cut) Report("CKD_XmlElement", "Output string too long!");
  return dst;
}

const void* CKD_XmlElement::GetName(void* out, uint32_t capacity) {
  // Both possible sources are passed on and HandOut picks the one that applies; the final true
  // marks a tag, which is copied out through the chunk's own GetTagName.
  return HandOut(m_poChunk ? m_poChunk->GetTag() : nullptr, m_poWrElement ? m_poWrElement->name : nullptr, out,
                 capacity, true);
}

const void* CKD_XmlElement::GetText(void* out, uint32_t capacity) {
  if (!IsText()) return EmptyString();
  return HandOut(m_poChunk ? m_poChunk->GetText() : nullptr, m_poWrElement ? m_poWrElement->content : nullptr,
                 out, capacity, false);
}

const void* CKD_XmlElement::GetComment(void* out, uint32_t capacity) {
  if (!IsComment()) return EmptyString();
  return HandOut(m_poChunk ? m_poChunk->GetText() : nullptr, m_poWrElement ? m_poWrElement->content : nullptr,
                 out, capacity, false);
}

bool CKD_XmlElement::HasAttribute(const void* name) {
  if (IsText() || IsComment() || !name) return false;
  if (m_poChunk) {
    if (IsWide()) return m_poChunk->FindAttribute(static_cast<const char16_t*>(name)) != nullptr;
    // Names in the image are UTF-16, so a narrow name is widened before the search.
    std::u16string wname = Latin1ToUtf16(static_cast<const char*>(name));
    return m_poChunk->FindAttribute(wname.c_str()) != nullptr;
  }
  if (!m_poWrElement) return false;
  return xmlHasProp(m_poWrElement, Utf8(TextToUtf8(name, IsWide()))) != nullptr;
}

const void* CKD_XmlElement::GetAttribute(const void* name, void* out, uint32_t capacity) {
  if (IsText() || IsComment() || !name) return EmptyString();
  if (m_poChunk) {
    const char16_t* value;
    if (IsWide()) {
      value = m_poChunk->FindAttribute(static_cast<const char16_t*>(name));
    } else {
      std::u16string wname = Latin1ToUtf16(static_cast<const char*>(name));
      value = m_poChunk->FindAttribute(wname.c_str());
    }
    return HandOut(value, nullptr, out, capacity, false);
  }
  if (!m_poWrElement) return EmptyString();
  // xmlGetProp returns an allocated copy that must be freed here. HandOut converts it into out or
  // the scratch buffer, so the result does not point into the freed memory.
  xmlChar* value = xmlGetProp(m_poWrElement, Utf8(TextToUtf8(name, IsWide())));
  if (!value) return EmptyString();
  const void* r = HandOut(nullptr, value, out, capacity, false);
  xmlFree(value);
  return r;
}

bool CKD_XmlElement::SetAttribute(const void* name, const void* value) {
  // Only an element over a libxml2 node can be changed; one that reads the binary image answers
  // false.
  if (!m_poWrElement || !name) return false;
  std::string n = TextToUtf8(name, IsWide());
  std::string v = TextToUtf8(value, IsWide());
  return xmlSetProp(m_poWrElement, Utf8(n), Utf8(v)) != nullptr;
}

// Answers the first child's text without one enclosing pair of double quotes: a five-character
// text of abc in quotes gives abc. Unquoted text is returned as GetText gave it, and the first
// parameter is ignored.
const void* CKD_XmlElement::GetString(const void*, void* out, uint32_t capacity) {
  CKD_AbsXmlElement* child = GetFirstChild();
  if (!child) return EmptyString();
  const void* s = child->GetText();
  const void* result = s;
  size_t len;
  if (IsWide()) {
    const auto* w = static_cast<const char16_t*>(s);
    len = U16Len(w);
    // The minimum length of 2 keeps a lone quote from counting as both the opening and the closing
    // one.
    if (len >= 2 && w[0] == u'"' && w[len - 1] == u'"') {
      // The text between the quotes, in the scratch buffer (the text may lie
      // there already, hence the move).
      len -= 2;
      if (len > kXmlScratchUnits - 1) len = kXmlScratchUnits - 1;
      auto* dst = static_cast<char16_t*>(m_pScratch);
      memmove(dst, w + 1, len * 2);
      dst[len] = 0;
      result = dst;
    }
    if (out && capacity > len) memcpy(out, result, (len + 1) * 2);
  } else {
    const auto* a = static_cast<const char*>(s);
    len = strlen(a);
    if (len >= 2 && a[0] == '"' && a[len - 1] == '"') {
      len -= 2;
      if (len > kXmlScratchBytes - 1) len = kXmlScratchBytes - 1;
      auto* dst = static_cast<char*>(m_pScratch);
      memmove(dst, a + 1, len);
      dst[len] = 0;
      result = dst;
    }
    // The copy is made only when text and terminator fit, otherwise out keeps its content. The
    // return value is result in both cases, not out.
    if (out && capacity > len) memcpy(out, result, len + 1);
  }
  return result;
}

// Copying into the caller's buffer lets the numeric getters parse text that no longer depends on
// the scratch buffer. A false return is their cue to use the default.
bool CKD_XmlElement::ChildTextNarrow(char* buf, size_t cap) {
  CKD_AbsXmlElement* child = GetFirstChild();
  if (!child) return false;
  const void* s = child->GetText();
  if (IsWide())
    Utf16ToLatin1(static_cast<const char16_t*>(s), buf, cap);
  else
    snprintf(buf, cap, "%s", static_cast<const char*>(s));
  return true;
}

// Only "true" and "false", in upper or lower case, override def; other text leaves it in force, as
// does a missing child.
bool CKD_XmlElement::GetBool(bool def, bool* out) {
  bool v = def;
  CKD_AbsXmlElement* child = GetFirstChild();
  if (child) {
    const void* s = child->GetText();
    if (IsWide()) {
      const auto* w = static_cast<const char16_t*>(s);
      if (U16ICmp(w, u"true") == 0)
        v = true;
      else if (U16ICmp(w, u"false") == 0)
        v = false;
    } else {
      const auto* a = static_cast<const char*>(s);
      if (EqualsNoCase(a, "true"))
        v = true;
      else if (EqualsNoCase(a, "false"))
        v = false;
    }
  }
  if (out) *out = v;
  return v;
}

int32_t CKD_XmlElement::GetInt(int32_t def, int32_t* out) {
  char buf[kNarrowBufferSize];
  // The default covers only a missing child. A child whose text is no number gives 0, not def.
  int32_t v = ChildTextNarrow(buf, sizeof buf) ? ToInt32(buf) : def;
  if (out) *out = v;
  return v;
}

uint32_t CKD_XmlElement::GetUInt(uint32_t def, uint32_t* out) {
  char buf[kNarrowBufferSize];
  uint32_t v = ChildTextNarrow(buf, sizeof buf) ? ToUInt32(buf) : def;
  if (out) *out = v;
  return v;
}

int64_t CKD_XmlElement::GetInt64(int64_t def, int64_t* out) {
  char buf[kNarrowBufferSize];
  // strtoull negates modulo 2^64 for a leading minus, so "-5" becomes 2^64 - 5 and the cast brings
  // it back to -5.
  int64_t v = ChildTextNarrow(buf, sizeof buf) ? static_cast<int64_t>(strtoull(buf, nullptr, 10)) : def;
  if (out) *out = v;
  return v;
}

float CKD_XmlElement::GetFloat(float def, float* out) {
  char buf[kNarrowBufferSize];
  float v = ChildTextNarrow(buf, sizeof buf) ? static_cast<float>(strtod(buf, nullptr)) : def;
  if (out) *out = v;
  return v;
}

bool CKD_XmlElement::GetColour(uint32_t* out) {
  char buf[kNarrowBufferSize];
  // GetString rather than GetText, so that a quoted colour loses its quotes before sscanf sees it.
  // A missing child gives empty text, which fails the count check below.
  const void* s = GetString();
  if (IsWide())
    Utf16ToLatin1(static_cast<const char16_t*>(s), buf, sizeof buf);
  else
    snprintf(buf, sizeof buf, "%s", static_cast<const char*>(s));
  int r = 0, g = 0, b = 0, a = 0;
  // The components are read as red, green, blue and an optional alpha; blanks after the commas may
  // be absent.
  int n = sscanf(buf, "%d, %d, %d, %d", &r, &g, &b, &a);
  uint32_t colour;
  bool ok = true;
  if (n == 3)
    a = 255;
  else if (n != 4)
    ok = false;
  // Packed as alpha, red, green, blue from the top byte down: "255, 128, 0" has three values, so
  // alpha is 255 and the result 0xFFFF8000. Each component keeps only its low 8 bits, so 256
  // counts as 0. On failure out still receives 0xFFFFFFFF.
  colour = ok ? ((static_cast<uint32_t>(a) & 0xFF) << 24) | ((static_cast<uint32_t>(r) & 0xFF) << 16) |
                    ((static_cast<uint32_t>(g) & 0xFF) << 8) | (static_cast<uint32_t>(b) & 0xFF)
              : 0xFFFFFFFFu;
  if (out) *out = colour;
  return ok;
}

bool CKD_XmlElement::AddChild(CKD_AbsXmlElement* child) {
  if (!child) return false;
  LinkChild(child);
  // The libxml2 tree follows only in write mode and when both elements wrap a node; otherwise just
  // the element tree is linked.
  if (m_poDoc && m_poDoc->m_uMode == kXmlDocWrite && m_poWrElement && child->m_poWrElement) {
    // libxml2 may merge a text node into an adjacent one and free it; the
    // element then wraps the surviving node.
    xmlNodePtr added = xmlAddChild(m_poWrElement, child->m_poWrElement);
    if (!added) return false;
    child->m_poWrElement = added;
  }
  return true;
}
