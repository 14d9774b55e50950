// Elements: navigation, getters over binary chunks and over libxml2 nodes,
// the child list and the element pool.
#include <libxml/tree.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlReport.h"
#include "libs/xmllib/XmlStrings.h"
#include "libs/xmllib/XmlMemory.h"

using namespace XmlLib;

namespace {

const char16_t kEmptyW[1] = {0};
const char kEmptyA[1] = {0};

// Narrow texts of getters are cut to this many bytes with the terminator.
constexpr size_t kNarrowMax = 256;

const xmlChar* Utf8(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Unsigned 32-bit conversion as the C library does it where unsigned long
// has 32 bits: a leading minus negates modulo 2^32, too large gives the
// maximum.
uint32_t ToUInt32(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  errno = 0;
  unsigned long long v = strtoull(p, nullptr, 10);
  if (errno == ERANGE || v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  uint32_t r = static_cast<uint32_t>(v);
  return negative ? static_cast<uint32_t>(0u - r) : r;
}

int32_t ToInt32(const char* text) {
  long long v = strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------- chunk reads

const char16_t* CKD_XmlChunkHeader::GetTag() const {
  if (!m_uTagOffset) return kEmptyW;
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const unsigned char*>(this) + m_uTagOffset + 4);
}

const char16_t* CKD_XmlChunkHeader::GetText() const {
  if (!m_uTextOffset) return nullptr;
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const unsigned char*>(this) + m_uTextOffset + 4);
}

const char16_t* CKD_XmlChunkHeader::FindAttribute(const char16_t* name) const {
  if (!m_uAttrCount || !m_uAttrOffset || !name) return nullptr;
  const unsigned char* rec = reinterpret_cast<const unsigned char*>(this) + m_uAttrOffset;
  for (uint32_t i = 0; i < m_uAttrCount; ++i) {
    uint32_t recSize;
    memcpy(&recSize, rec, 4);
    const unsigned char* nameRec = rec + 8;
    uint32_t nameSize;
    memcpy(&nameSize, nameRec, 4);
    const char16_t* attrName = reinterpret_cast<const char16_t*>(nameRec + 4);
    if (U16Cmp(attrName, name) == 0) return reinterpret_cast<const char16_t*>(nameRec + 4 + nameSize + 4);
    rec += recSize;
  }
  return nullptr;
}

const CKD_XmlChunkHeader* CKD_XmlChunkHeader::GetFirstChild() const {
  if (!m_uChildCount || !m_uFirstChildOffset) return nullptr;
  return reinterpret_cast<const CKD_XmlChunkHeader*>(reinterpret_cast<const unsigned char*>(this) +
                                                     m_uFirstChildOffset);
}

const CKD_XmlChunkHeader* CKD_XmlChunkHeader::GetNextSibling() const {
  return reinterpret_cast<const CKD_XmlChunkHeader*>(reinterpret_cast<const unsigned char*>(this) + m_uSize);
}

bool CKD_XmlChunkHeader::GetTagName(char16_t* out, uint32_t capacityBytes) const {
  if (!out || capacityBytes < 2) return false;
  uint32_t size = 4;  // an absent tag copies as the empty string with its padding
  const unsigned char* area = reinterpret_cast<const unsigned char*>(kEmptyW);
  static const uint32_t kEmptyArea[1] = {0};
  if (m_uTagOffset) {
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(this) + m_uTagOffset;
    memcpy(&size, rec, 4);
    area = rec + 4;
  } else {
    area = reinterpret_cast<const unsigned char*>(kEmptyArea);
  }
  uint32_t n = size <= capacityBytes ? size : (capacityBytes & ~1u);
  memcpy(out, area, n);
  if (size > capacityBytes) {
    out[n / 2 - 1] = 0;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- list and pool

void CKD_XmlList::Append(CKD_AbsXmlElement* element) {
  element->m_poNext = nullptr;
  if (m_poLast)
    m_poLast->m_poNext = element;
  else
    m_poFirst = element;
  m_poLast = element;
  ++m_uCount;
}

namespace {
// A pool block: a 32-byte header holding the element count, then the elements.
constexpr size_t kBlockHeader = 32;
size_t& BlockCount(CKD_XmlElement* first) {
  return *reinterpret_cast<size_t*>(reinterpret_cast<unsigned char*>(first) - kBlockHeader);
}
}  // namespace

CKD_XmlElemPrealloc::~CKD_XmlElemPrealloc() { Destroy(); }

CKD_XmlElement* CKD_XmlElemPrealloc::AllocateBlock(uint32_t n, bool construct) {
  if (n == 0) return nullptr;
  void* raw = XmlLib::AllocAligned(kBlockHeader + static_cast<size_t>(n) * sizeof(CKD_XmlElement), 32);
  if (!raw) return nullptr;
  auto* first = reinterpret_cast<CKD_XmlElement*>(static_cast<unsigned char*>(raw) + kBlockHeader);
  BlockCount(first) = n;
  if (construct) {
    for (uint32_t i = 0; i < n; ++i) {
      CKD_XmlElement* e = new (first + i) CKD_XmlElement;
      e->m_poPoolNext = i + 1 < n ? &first[i + 1] : nullptr;
      e->m_uPoolFlag = i == 0 ? 2 : 3;
    }
  }
  return first;
}

CKD_XmlElement* CKD_XmlElemPrealloc::BuildNext() {
  // Links are set from the element before, so no link ever names an
  // element that is not constructed yet.
  CKD_XmlElement* e = new (m_poUnbuilt) CKD_XmlElement;
  if (e == m_poUnbuiltBlock) {
    e->m_uPoolFlag = 2;
  } else {
    e->m_uPoolFlag = 3;
    e[-1].m_poPoolNext = e;
  }
  if (++m_poUnbuilt == m_poUnbuiltEnd) m_poUnbuilt = m_poUnbuiltEnd = m_poUnbuiltBlock = nullptr;
  m_poFree = m_poUnbuilt;
  return e;
}

void CKD_XmlElemPrealloc::BuildRest() {
  while (m_poUnbuilt) BuildNext();
}

bool CKD_XmlElemPrealloc::PreallocXmlElement(uint32_t n) {
  if (m_poFirst) {
    Report("CKD_XmlElemPrealloc::PreallocXmlElement", "struttura gia' inizializzata!!!");
    return false;
  }
  if (n == 0) return true;
  CKD_XmlElement* block = AllocateBlock(n, true);
  if (!block) return false;
  m_poFirst = m_poFree = block;
  m_poLast = nullptr;
  return true;
}

bool CKD_XmlElemPrealloc::PreallocForImmediateUse(uint32_t n) {
  if (m_poFirst) {
    Report("CKD_XmlElemPrealloc::PreallocXmlElement", "struttura gia' inizializzata!!!");
    return false;
  }
  if (n == 0) return true;
  CKD_XmlElement* block = AllocateBlock(n, false);
  if (!block) return false;
  m_poFirst = m_poFree = block;
  m_poLast = nullptr;
  m_poUnbuilt = m_poUnbuiltBlock = block;
  m_poUnbuiltEnd = block + n;
  return true;
}

CKD_XmlElement* CKD_XmlElemPrealloc::GetNewXmlElement(_xmlNode* node, CKD_AbsXmlDoc* doc, bool check) {
  if (!m_poFree) {
    CKD_XmlElement* block = AllocateBlock(20, true);
    if (!block) {
      Report("CKD_XmlElemPrealloc::GetNewXmlElement", "errore nella logica di allocazione...");
      return nullptr;
    }
    if (m_poLast)
      m_poLast->m_poPoolNext = block;
    else if (!m_poFirst)
      m_poFirst = block;
    m_poFree = block;
  }
  CKD_XmlElement* e;
  if (m_poUnbuilt) {
    e = BuildNext();
  } else {
    e = m_poFree;
    m_poFree = static_cast<CKD_XmlElement*>(e->m_poPoolNext);
  }
  m_poLast = e;
  e->Init(node, doc, check);
  return e;
}

void CKD_XmlElemPrealloc::Destroy() {
  // A block still partly unbuilt is completed so that it is whole for the walk.
  BuildRest();
  CKD_AbsXmlElement* e = m_poFirst;
  while (e) {
    if (e->m_uPoolFlag == 1) {
      CKD_AbsXmlElement* next = e->m_poPoolNext;
      delete e;
      e = next;
    } else if (e->m_uPoolFlag == 2) {
      auto* first = static_cast<CKD_XmlElement*>(e);
      size_t n = BlockCount(first);
      CKD_AbsXmlElement* next = first[n - 1].m_poPoolNext;
      for (size_t i = 0; i < n; ++i) first[i].~CKD_XmlElement();
      XmlLib::FreeAligned(reinterpret_cast<unsigned char*>(first) - kBlockHeader);
      e = next;
    } else {
      Report("CKD_XmlElemPrealloc::Destroy", "flag inopportuno! (Errore!)");
      break;
    }
  }
  m_poFirst = m_poFree = m_poLast = nullptr;
}

// ---------------------------------------------------------------- elements

void CKD_AbsXmlElement::Init(_xmlNode* node, CKD_AbsXmlDoc* doc, bool) {
  m_poWrElement = node;
  m_poDoc = doc;
  m_uChildCount = 0;
  m_poParent = nullptr;
  m_poNext = nullptr;
  m_oChildren = CKD_XmlList();
  m_poChunk = nullptr;
  m_pScratch = doc ? doc->m_aScratch : nullptr;
  m_uScratchCap = kXmlScratchUnits;
}

bool CKD_AbsXmlElement::IsElement() { return !IsText() && !IsComment(); }

CKD_AbsXmlElement* CKD_AbsXmlElement::GetChild(int index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= m_uChildCount) return nullptr;
  CKD_AbsXmlElement* e = m_oChildren.GetFirst();
  for (int i = 0; e && i < index; ++i) e = e->m_poNext;
  return e;
}

void CKD_AbsXmlElement::LinkChild(CKD_AbsXmlElement* child) {
  child->m_poParent = this;
  m_oChildren.Append(child);
  ++m_uChildCount;
}

void CKD_XmlElement::Init(_xmlNode* node, CKD_AbsXmlDoc* doc, bool check) {
  CKD_AbsXmlElement::Init(node, doc, check);
  if (check && !node)
    Report("CKD_XmlElement::Init", "invalid wrapped document pointer!Is it a Valid xml file(%s)?",
           doc ? doc->m_szPath : "");
}

bool CKD_XmlElement::IsWide() const { return m_poDoc && m_poDoc->IsWide(); }

const void* CKD_XmlElement::EmptyString() const {
  return IsWide() ? static_cast<const void*>(kEmptyW) : static_cast<const void*>(kEmptyA);
}

uint32_t CKD_XmlElement::GetNodeType() const {
  if (m_poChunk) return m_poChunk->m_uNodeType;
  if (m_poWrElement) return static_cast<uint32_t>(m_poWrElement->type);
  return 0;
}

bool CKD_XmlElement::IsText() { return GetNodeType() == kXmlNodeText; }
bool CKD_XmlElement::IsComment() { return GetNodeType() == kXmlNodeComment; }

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
    Utf16ToLatin1(binary, dst, cap < kNarrowMax ? cap : kNarrowMax);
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
  xmlChar* value = xmlGetProp(m_poWrElement, Utf8(TextToUtf8(name, IsWide())));
  if (!value) return EmptyString();
  const void* r = HandOut(nullptr, value, out, capacity, false);
  xmlFree(value);
  return r;
}

bool CKD_XmlElement::SetAttribute(const void* name, const void* value) {
  if (!m_poWrElement || !name) return false;
  std::string n = TextToUtf8(name, IsWide());
  std::string v = TextToUtf8(value, IsWide());
  return xmlSetProp(m_poWrElement, Utf8(n), Utf8(v)) != nullptr;
}

const void* CKD_XmlElement::GetString(const void*, void* out, uint32_t capacity) {
  CKD_AbsXmlElement* child = GetFirstChild();
  if (!child) return EmptyString();
  const void* s = child->GetText();
  const void* result = s;
  size_t len;
  if (IsWide()) {
    const auto* w = static_cast<const char16_t*>(s);
    len = U16Len(w);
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
    if (out && capacity > len) memcpy(out, result, len + 1);
  }
  return result;
}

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
  char buf[kNarrowMax];
  int32_t v = ChildTextNarrow(buf, sizeof buf) ? ToInt32(buf) : def;
  if (out) *out = v;
  return v;
}

uint32_t CKD_XmlElement::GetUInt(uint32_t def, uint32_t* out) {
  char buf[kNarrowMax];
  uint32_t v = ChildTextNarrow(buf, sizeof buf) ? ToUInt32(buf) : def;
  if (out) *out = v;
  return v;
}

int64_t CKD_XmlElement::GetInt64(int64_t def, int64_t* out) {
  char buf[kNarrowMax];
  int64_t v = ChildTextNarrow(buf, sizeof buf) ? static_cast<int64_t>(strtoull(buf, nullptr, 10)) : def;
  if (out) *out = v;
  return v;
}

float CKD_XmlElement::GetFloat(float def, float* out) {
  char buf[kNarrowMax];
  float v = ChildTextNarrow(buf, sizeof buf) ? static_cast<float>(strtod(buf, nullptr)) : def;
  if (out) *out = v;
  return v;
}

bool CKD_XmlElement::GetColour(uint32_t* out) {
  char buf[kNarrowMax];
  const void* s = GetString();
  if (IsWide())
    Utf16ToLatin1(static_cast<const char16_t*>(s), buf, sizeof buf);
  else
    snprintf(buf, sizeof buf, "%s", static_cast<const char*>(s));
  int r = 0, g = 0, b = 0, a = 0;
  int n = sscanf(buf, "%d, %d, %d, %d", &r, &g, &b, &a);
  uint32_t colour;
  bool ok = true;
  if (n == 3)
    a = 255;
  else if (n != 4)
    ok = false;
  colour = ok ? ((static_cast<uint32_t>(a) & 0xFF) << 24) | ((static_cast<uint32_t>(r) & 0xFF) << 16) |
                    ((static_cast<uint32_t>(g) & 0xFF) << 8) | (static_cast<uint32_t>(b) & 0xFF)
              : 0xFFFFFFFFu;
  if (out) *out = colour;
  return ok;
}

bool CKD_XmlElement::AddChild(CKD_AbsXmlElement* child) {
  if (!child) return false;
  LinkChild(child);
  if (m_poDoc && m_poDoc->m_uMode == kXmlDocWrite && m_poWrElement && child->m_poWrElement) {
    // libxml2 may merge a text node into an adjacent one and free it; the
    // element then wraps the surviving node.
    xmlNodePtr added = xmlAddChild(m_poWrElement, child->m_poWrElement);
    if (!added) return false;
    child->m_poWrElement = added;
  }
  return true;
}

// ---------------------------------------------------------------- child-value helpers

namespace {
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

CKD_AbsXmlElement* XmlReadChildVector3(const char* name, float* out3, CKD_AbsXmlElement* parent) {
  char text[kNarrowMax];
  CKD_AbsXmlElement* c = FindChildText(name, parent, text, sizeof text);
  if (c && out3) sscanf(text, "%f, %f, %f", &out3[0], &out3[1], &out3[2]);
  return c;
}
