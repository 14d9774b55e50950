/*
 * Turns an XML element tree into plain records by walking static type tables. ReadXML loads a
 * document and hands its root to ReadFromElement, which by default runs ReadElement twice: first
 * with m_bCounting set, to add up sizes, then to fill one zeroed arena. ReadElement and Convert
 * call each other for nested records, and ConvertItem handles single values. Both passes must ask
 * Allocate for the same blocks in the same order, since the first one sizes the arena for the
 * second. Link values and unresolved pointers gather while filling, and ResolveLinks joins them at
 * the end.
 */
#include "libs/xmllib/XmlMetadata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlMemory.h"
#include "libs/xmllib/XmlReport.h"
#include "libs/xmllib/XmlStrings.h"
#include "orv/Hash.h"

using namespace XmlLib;

namespace {

constexpr uint32_t kNoEnumValue = 0xBAADF00Du;

std::mutex g_idLock;
std::vector<std::pair<uint32_t, std::string>>& IdNames() {
  static std::vector<std::pair<uint32_t, std::string>> s_names;
  return s_names;
}

// Works for alignments that are not powers of two, and treats 0 as 1. AlignUp(13, 8) gives (13 +
// 7) / 8 * 8 = 16.
size_t AlignUp(size_t v, size_t a) { return a > 1 ? (v + a - 1) / a * a : v; }

// This is the stride between array items, not the bytes written: an XMV_SHORT takes the default of
// 4, so "1;2" lands at offsets 0 and 4.
size_t ElementSize(const SKD_XmlMetaMember& m) {
  int len = m.m_iLength > 0 ? m.m_iLength : 1;
  switch (m.m_eType) {
    case XMV_BOOL:
    case XMV_CHAR:
    case XMV_BYTE:
      return 1;
    case XMV_STRING:
      return m.m_bPointer ? sizeof(void*) : static_cast<size_t>(len);
    case XMV_WSTRING:
      return m.m_bPointer ? sizeof(void*) : 2 * static_cast<size_t>(len);
    case XMV_NESTED:
      return m.m_pNested ? static_cast<size_t>(m.m_pNested->m_iSize) : 0;
    case XMV_VECTOR3:
      return 12;
    case XMV_RAW8:
      return 8;
    default:
      return 4;
  }
}

size_t ElementAlign(const SKD_XmlMetaMember& m) {
  if (m.m_bPointer && (m.m_eType == XMV_STRING || m.m_eType == XMV_WSTRING)) return alignof(void*);
  switch (m.m_eType) {
    case XMV_BOOL:
    case XMV_CHAR:
    case XMV_BYTE:
    case XMV_STRING:
      return 1;
    case XMV_WSTRING:
      return 2;
    case XMV_RAW8:
      return 8;
    default:
      return 4;
  }
}

// Keeps at most max - 1 characters and replaces units of 256 and up with '?', so the 256 that
// ConvertItem passes caps narrow text at 255 characters.
std::string Narrow(const char16_t* s, size_t length, size_t max) {
  std::string out;
  for (size_t i = 0; i < length && out.size() + 1 < max; ++i)
    out += s[i] < 256 ? static_cast<char>(s[i]) : '?';
  return out;
}

uint64_t Fnv64(const char16_t* s, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ s[i]) * 1099511628211ull;
  return h;
}

const SKD_XmlMetaMember* FindMember(const SKD_XmlMetaType* t, const char* name) {
  for (; t; t = t->m_pBase)
    for (int i = 0; i < t->m_iMemberCount; ++i)
      if (t->m_pMembers[i].m_szName && strcmp(t->m_pMembers[i].m_szName, name) == 0) return &t->m_pMembers[i];
  return nullptr;
}

const SKD_XmlMetaMember* FirstLinkMember(const SKD_XmlMetaType* t) {
  for (; t; t = t->m_pBase)
    for (int i = 0; i < t->m_iMemberCount; ++i)
      if (t->m_pMembers[i].m_bLink) return &t->m_pMembers[i];
  return nullptr;
}

// A pointer member whose pointed type is found by link rather than read.
bool IsLinkPointer(const SKD_XmlMetaMember& m) {
  return m.m_bPointer && m.m_pNested && m.m_eType != XMV_NESTED;
}

// The text of one attribute: the element's own, else the override source's
// when the own one is absent or empty, else the member's default.
const char16_t* MemberText(CKD_AbsXmlElement* e, CKD_AbsXmlElement* override, const SKD_XmlMetaMember& m) {
  if (!m.m_szName) return nullptr;
  std::u16string name = Latin1ToUtf16(m.m_szName);
  // Absent and empty differ here: an empty own attribute without an override source stays empty
  // and blocks the default, while an absent one reaches it.
  const char16_t* text = e->HasAttributeW(name.c_str()) ? e->GetAttributeW(name.c_str()) : nullptr;
  if ((!text || !*text) && override)
    text = override->HasAttributeW(name.c_str()) ? override->GetAttributeW(name.c_str()) : nullptr;
  if (!text) text = m.m_szDefault;
  return text;
}

CKD_AbsXmlElement* FindChildNamed(CKD_AbsXmlElement* e, const char16_t* name) {
  for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext)
    if (c->IsElement() && U16ICmp(c->GetNameW(), name) == 0) return c;
  return nullptr;
}

// "MetadataOverride": each leading ".." steps to the parent; a remaining name
// picks the reference element's first child of that name.
CKD_AbsXmlElement* OverrideSource(CKD_AbsXmlElement* e) {
  if (!e->HasAttributeW(u"MetadataOverride")) return nullptr;
  const char16_t* value = e->GetAttributeW(u"MetadataOverride");
  std::u16string path(value, U16Len(value) < 500 ? U16Len(value) : 500);
  CKD_AbsXmlElement* ref = e;
  size_t p = 0;
  // For "../../Base" p moves to 3 and then 6, leaving ref at the grandparent and "Base" as the
  // child to look up. Stepping above the root leaves ref null, and no override applies.
  while (path.compare(p, 2, u"..") == 0) {
    ref = ref ? ref->m_poParent : nullptr;
    p += 2;
    if (p < path.size() && (path[p] == u'/' || path[p] == u'\\')) ++p;
  }
  if (!ref) return nullptr;
  // A path of steps alone selects the ancestor itself. An empty value takes no step, so ref is
  // still e and gives no override.
  if (p >= path.size()) return ref == e ? nullptr : ref;
  return FindChildNamed(ref, path.c_str() + p);
}

}  // namespace

uint32_t CKD_XmlMetadata::NameHash(const char* name) { return ORV::Hash32(name); }

const char* CKD_XmlMetadata::FindIdName(uint32_t hash) {
  std::lock_guard<std::mutex> lock(g_idLock);
  for (const auto& e : IdNames())
    if (e.first == hash) return e.second.c_str();
  return nullptr;
}

CKD_XmlMetadata::CKD_XmlMetadata() = default;

void CKD_XmlMetadata::Free(void* root) {
  if (root) XmlLib::FreeAligned(root);
}

void* CKD_XmlMetadata::Allocate(size_t size, size_t alignment) {
  if (size == 0) return nullptr;
  if (alignment == 0) alignment = 1;
  if (m_bCounting) {
    if (alignment > m_uMaxAlign) m_uMaxAlign = alignment;
    // This repeats the arena branch's arithmetic, so the final cursor is the arena's size. From
    // cursor 5, 8 bytes aligned to 8 move it to 16.
    m_uCursor = AlignUp(m_uCursor, alignment) + size;
    // Nothing is stored while counting; any non-null answer will do.
    return this;
  }
  if (m_pArena) {
    size_t at = AlignUp(m_uCursor, alignment);
    if (at + size > m_uArenaSize) {
      Report("CKD_XmlMetadata::Allocate", "arena exhausted");
      return nullptr;
    }
    m_uCursor = at + size;
    return m_pArena + at;
  }
  // Outside an arena the request gets its own block, zeroed like the arena because Convert leaves
  // fields without text untouched.
  void* p = XmlLib::AllocAligned(size, alignment > 32 ? alignment : 32);
  if (p) memset(p, 0, size);
  return p;
}

void* CKD_XmlMetadata::ReadXML(const char* path, const SKD_XmlMetaType* type) {
  m_oLinks.clear();
  m_oPending.clear();
  CKD_AbsXmlMng& mng = CKD_AbsXmlMng::Instance();
  CKD_AbsXmlDoc* doc = mng.Open(path, true);
  if (!doc) return nullptr;
  if (!mng.Load(doc, false) || !doc->m_poRoot) {
    Report("CKD_XmlMetadata::ReadXML", "Unable to load \"%s\" xml file", path);
    mng.Close(doc);
    return nullptr;
  }
  void* result = ReadFromElement(doc->m_poRoot, type);
  // The records keep no pointers into the document, since string members are copied, so the result
  // outlives it.
  mng.Close(doc);
  return result;
}

void* CKD_XmlMetadata::ReadFromElement(CKD_AbsXmlElement* root, const SKD_XmlMetaType* type) {
  if (!root || !type) return nullptr;
  m_oLinks.clear();
  m_oPending.clear();
  m_pArena = nullptr;
  m_uArenaSize = 0;
  if (m_bTwoPass) {
    m_bCounting = 1;
    m_uCursor = 0;
    m_uMaxAlign = 32;
    ReadElement(root, nullptr, false, type);
    m_bCounting = 0;
    m_uArenaSize = m_uCursor;
    // Aligning the block to the strictest request makes an aligned offset an aligned address too.
    // A zero total still asks for one byte.
    m_pArena = static_cast<unsigned char*>(XmlLib::AllocAligned(m_uArenaSize ? m_uArenaSize : 1, m_uMaxAlign));
    if (!m_pArena) return nullptr;
    memset(m_pArena, 0, m_uArenaSize);
    m_uCursor = 0;
    m_oLinks.clear();
    m_oPending.clear();
  }
  void* result = ReadElement(root, nullptr, false, type);
  // A pointer can name a record that comes later in the document, so links are joined once the
  // whole tree is read.
  ResolveLinks();
  m_oLinks.clear();
  m_oPending.clear();
  if (m_pArena && result != m_pArena) {
    // The root record begins the block; anything else means the read failed.
    XmlLib::FreeAligned(m_pArena);
    result = nullptr;
  }
  m_pArena = nullptr;
  m_uArenaSize = 0;
  return result;
}

// Reads one element into a record and returns it, or null when allocation fails. With haveRecord
// set the caller supplies the storage, which is null while counting, so a null record alone does
// not ask for a new one.
void* CKD_XmlMetadata::ReadElement(CKD_AbsXmlElement* e, unsigned char* record, bool haveRecord,
                                   const SKD_XmlMetaType* type) {
  CKD_AbsXmlElement* override = OverrideSource(e);

  // Variants: the root of the base chain names the selector member.
  const SKD_XmlMetaType* root = type;
  while (root->m_pBase) root = root->m_pBase;
  const SKD_XmlMetaType* chosen = type;
  if (root->m_szSelector) {
    if (const SKD_XmlMetaMember* sel = FindMember(root, root->m_szSelector)) {
      const char16_t* text = MemberText(e, override, *sel);
      alignas(8) unsigned char value[16] = {};
      if (text && !IsLinkPointer(*sel) && sel->m_eType != XMV_NESTED && sel->m_eType != XMV_STRING &&
          sel->m_eType != XMV_WSTRING)
        ConvertItem(*sel, text, U16Len(text), value);
      int32_t v;
      memcpy(&v, value, 4);
      // The search starts at root, so root itself can be chosen; if no value matches, the type
      // passed in is kept.
      for (const SKD_XmlMetaType* t = root; t; t = t->m_pNextVariant)
        if (t->m_iSelectorValue == v) {
          chosen = t;
          break;
        }
    }
  }

  if (!haveRecord) {
    record = static_cast<unsigned char*>(Allocate(static_cast<size_t>(chosen->m_iSize), chosen->m_uAlign));
    if (!record) return nullptr;
  }
  unsigned char* store = m_bCounting ? nullptr : record;

  for (const SKD_XmlMetaType* t = chosen; t; t = t->m_pBase) {
    for (int i = 0; i < t->m_iMemberCount; ++i) {
      const SKD_XmlMetaMember& m = t->m_pMembers[i];
      const char16_t* text = MemberText(e, override, m);
      unsigned char* address = store ? store + m.m_iOffset : nullptr;
      Convert(e, m, text, address, store);
      if (!store) continue;
      // Here t is the type whose own table declares the member, which can be a base of chosen;
      // ResolveLinks compares this type as well as the value.
      if (m.m_bLink && text) m_oLinks.push_back(Link{t, LinkKey(m, text), store});
      if (m.m_bPointer && m.m_pNested && text && *text) {
        void* current;
        memcpy(&current, address, sizeof current);
        // The pointer is still null when Convert read no record for it; the text then names the
        // target. The target's own link member converts the key, so both sides take the same form.
        if (!current) {
          if (const SKD_XmlMetaMember* key = FirstLinkMember(m.m_pNested))
            m_oPending.push_back(Pending{m.m_pNested, LinkKey(*key, text), reinterpret_cast<void**>(address)});
        }
      }
    }
  }
  return record;
}

// Fills one member. With a null address, as in the counting pass, nothing is written, but nested
// reads and Allocate calls still happen so that the sizes come out the same.
void CKD_XmlMetadata::Convert(CKD_AbsXmlElement* e, const SKD_XmlMetaMember& m, const char16_t* text,
                              unsigned char* address, unsigned char* record) {
  // A count offset of 0 means no array, so an array's count cannot be the first field of its
  // record.
  bool isArray = m.m_iCountOffset > 0;
  auto storeCount = [&](int32_t count) {
    if (record && isArray) memcpy(record + m.m_iCountOffset, &count, 4);
  };
  auto storePointer = [&](void* p) {
    if (address) memcpy(address, &p, sizeof p);
  };

  if (m.m_eType == XMV_NESTED) {
    const SKD_XmlMetaType* nested = m.m_pNested;
    if (!nested) return;
    // A nested size of 20 with alignment 8 gives a stride of 24, keeping the array's later records
    // aligned.
    size_t stride = AlignUp(static_cast<size_t>(nested->m_iSize), nested->m_uAlign);
    if (!m.m_szName) {
      if (m.m_bPointer) {
        storePointer(ReadElement(e, nullptr, false, nested));
      } else {
        ReadElement(e, address, true, nested);
      }
      return;
    }
    std::u16string name = Latin1ToUtf16(m.m_szName);
    std::vector<CKD_AbsXmlElement*> children;
    for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext)
      if (c->IsElement() && U16ICmp(c->GetNameW(), name.c_str()) == 0) children.push_back(c);
    if (children.empty()) {
      storeCount(0);
      return;
    }
    if (!isArray) {
      if (m.m_bPointer)
        storePointer(ReadElement(children[0], nullptr, false, nested));
      else
        ReadElement(children[0], address, true, nested);
      return;
    }
    size_t n = children.size();
    void* storage = m.m_bPointer ? Allocate(n * sizeof(void*), alignof(void*)) : Allocate(n * stride, nested->m_uAlign);
    if (!storage) return;
    unsigned char* real = m_bCounting ? nullptr : static_cast<unsigned char*>(storage);
    storePointer(real);
    for (size_t i = 0; i < n; ++i) {
      if (m.m_bPointer) {
        void* rec = ReadElement(children[i], nullptr, false, nested);
        if (real) memcpy(real + i * sizeof(void*), &rec, sizeof rec);
      } else {
        ReadElement(children[i], real ? real + i * stride : nullptr, true, nested);
      }
    }
    storeCount(static_cast<int32_t>(n));
    return;
  }

  // Without text the field keeps its present bytes, zero in a fresh record; a link pointer is left
  // to ResolveLinks.
  if (!text || IsLinkPointer(m)) return;
  size_t len = U16Len(text);
  // Items are separators plus one: "1;2;3" gives 3, "1;2;" also 3 with an empty last item, and
  // empty text 0.
  size_t count = 0;
  if (len) {
    count = 1;
    for (size_t i = 0; i < len; ++i) count += text[i] == u';';
  }
  unsigned char* dst = address;
  if (isArray) {
    void* storage = Allocate(count * ElementSize(m), ElementAlign(m));
    dst = m_bCounting ? nullptr : static_cast<unsigned char*>(storage);
    storePointer(dst);
    if (count && !storage) return;
  } else if (count > 1) {
    count = 1;
  }
  const char16_t* item = text;
  for (size_t i = 0; i < count; ++i) {
    const char16_t* end = item;
    while (*end && *end != u';') ++end;
    // Pointer strings need ConvertItem even while dst is null, or the counting pass would miss the
    // bytes of their copies.
    bool allocates = m.m_bPointer && (m.m_eType == XMV_STRING || m.m_eType == XMV_WSTRING);
    if (dst || allocates) ConvertItem(m, item, static_cast<size_t>(end - item), dst ? dst + i * ElementSize(m) : nullptr);
    item = *end ? end + 1 : end;
  }
  storeCount(static_cast<int32_t>(count));
}

// Converts one item into dst, or only requests string storage when dst is null. The item can run
// on past length, so number parsing uses the terminated copy s.
void CKD_XmlMetadata::ConvertItem(const SKD_XmlMetaMember& m, const char16_t* item, size_t length,
                                  unsigned char* dst) {
  std::string s = Narrow(item, length, 256);
  const char* t = s.c_str();
  auto put = [&](const void* v, size_t n) {
    if (dst) memcpy(dst, v, n);
  };
  switch (m.m_eType) {
    case XMV_INT: {
      int32_t v = static_cast<int32_t>(strtol(t, nullptr, 10));
      put(&v, 4);
      break;
    }
    case XMV_FLOAT: {
      float v = static_cast<float>(strtod(t, nullptr));
      put(&v, 4);
      break;
    }
    case XMV_BOOL: {
      uint8_t v = EqualsNoCase(t, "true") ? 1 : 0;
      put(&v, 1);
      break;
    }
    case XMV_CHAR: {
      uint8_t v = length ? static_cast<uint8_t>(item[0] & 0xFF) : 0;
      put(&v, 1);
      break;
    }
    case XMV_SHORT: {
      int16_t v = static_cast<int16_t>(strtol(t, nullptr, 10));
      put(&v, 2);
      break;
    }
    case XMV_BYTE: {
      int8_t v = static_cast<int8_t>(strtol(t, nullptr, 10));
      put(&v, 1);
      break;
    }
    case XMV_STRING: {
      if (m.m_bPointer) {
        auto* copy = static_cast<char*>(Allocate(s.size() + 1, 1));
        if (dst && copy) {
          memcpy(copy, t, s.size() + 1);
          put(&copy, sizeof copy);
        }
      } else if (dst && m.m_iLength > 0) {
        size_t n = s.size() < static_cast<size_t>(m.m_iLength) ? s.size() : static_cast<size_t>(m.m_iLength) - 1;
        memcpy(dst, t, n);
        dst[n] = 0;
      }
      break;
    }
    case XMV_WSTRING: {
      if (m.m_bPointer) {
        auto* copy = static_cast<char16_t*>(Allocate((length + 1) * 2, 2));
        if (dst && copy) {
          memcpy(copy, item, length * 2);
          copy[length] = 0;
          put(&copy, sizeof copy);
        }
      } else if (dst && m.m_iLength > 0) {
        size_t n = length < static_cast<size_t>(m.m_iLength) ? length : static_cast<size_t>(m.m_iLength) - 1;
        memcpy(dst, item, n * 2);
        memset(dst + n * 2, 0, 2);
      }
      break;
    }
    case XMV_ENUM: {
      // Convert drops empty text before this point, so an empty single attribute leaves the field
      // as it was rather than storing this value.
      uint32_t v = kNoEnumValue;
      for (int i = 0; i < m.m_iEnumCount && m.m_pEnum; ++i)
        if (EqualsNoCase(m.m_pEnum[i].m_szName, t)) {
          v = static_cast<uint32_t>(m.m_pEnum[i].m_iValue);
          break;
        }
      put(&v, 4);
      break;
    }
    case XMV_ID: {
      uint32_t v = 0;
      // Only a lower-case "0x" marks a number, so "0x1F" gives 31 while "0X1F" is hashed as a
      // name.
      if (t[0] == '0' && t[1] == 'x') {
        v = static_cast<uint32_t>(strtoul(t + 2, nullptr, 16));
      } else if (*t) {
        v = NameHash(t);
        std::lock_guard<std::mutex> lock(g_idLock);
        bool known = false;
        for (const auto& e : IdNames()) known = known || e.first == v;
        if (!known) IdNames().emplace_back(v, s);
      }
      put(&v, 4);
      break;
    }
    case XMV_TIME: {
      float a = 0, b = 0, c = 0;
      int n = sscanf(t, "%f:%f:%f", &a, &b, &c);
      // The number of fields sscanf read picks the form: "1:02:03" gives 3723, "1:30" gives 90 and
      // "45" gives 45.
      float v = n == 3 ? a * 3600.0f + b * 60.0f + c : n == 2 ? a * 60.0f + b : n == 1 ? a : 0.0f;
      put(&v, 4);
      break;
    }
    case XMV_VECTOR3: {
      float v[3] = {0, 0, 0};
      sscanf(t, "%f,%f,%f", &v[0], &v[1], &v[2]);
      put(v, 12);
      break;
    }
    case XMV_COLOUR: {
      int c[4] = {0, 0, 0, 0};
      sscanf(t, "%d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3]);
      // Alpha goes on top: "255,128,0,255" becomes 0xFFFF8000. Each component is cut to its low 8
      // bits, not clamped, so 256 becomes 0.
      uint32_t v = ((static_cast<uint32_t>(c[3]) & 0xFF) << 24) | ((static_cast<uint32_t>(c[0]) & 0xFF) << 16) |
                   ((static_cast<uint32_t>(c[1]) & 0xFF) << 8) | (static_cast<uint32_t>(c[2]) & 0xFF);
      put(&v, 4);
      break;
    }
    case XMV_SPEED: {
      // An input of 36 gives 10.
      float v = static_cast<float>(static_cast<float>(strtod(t, nullptr)) / 3.6);
      put(&v, 4);
      break;
    }
    case XMV_ANGLE: {
      float v = static_cast<float>(static_cast<float>(strtod(t, nullptr)) * 3.1415927 / 180.0);
      put(&v, 4);
      break;
    }
    default:  // 12 and 17 keep their zero
      break;
  }
}

// Reduces a link value to 64 bits so that records and pointers can be compared. Only the text
// before the first ';' counts, so "a;b" has the key of "a".
uint64_t CKD_XmlMetadata::LinkKey(const SKD_XmlMetaMember& m, const char16_t* text) {
  size_t len = 0;
  while (text[len] && text[len] != u';') ++len;
  if (m.m_eType == XMV_STRING || m.m_eType == XMV_WSTRING || m.m_eType == XMV_NESTED) return Fnv64(text, len);
  alignas(8) unsigned char value[16] = {};
  uint8_t counting = m_bCounting;
  m_bCounting = 1;  // a key conversion never allocates
  ConvertItem(m, text, len, value);
  m_bCounting = counting;
  uint64_t key;
  memcpy(&key, value, 8);
  return key;
}

// Joins each pending pointer to the first gathered record with the same type and key, so the first
// of several duplicates wins; a pointer without a match stays null.
void CKD_XmlMetadata::ResolveLinks() {
  for (const Pending& p : m_oPending) {
    for (const Link& l : m_oLinks) {
      if (l.type == p.type && l.value == p.value) {
        void* target = l.record;
        memcpy(p.address, &target, sizeof target);
        break;
      }
    }
  }
}
