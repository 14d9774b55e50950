// Documents and their binary cache: loading and checking an image, building
// the element tree over it, and writing an image from a parsed tree.
#include "libs/xmllib/XmlDoc.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "libs/xmllib/AbsXmlMng.h"
#include "libs/xmllib/XmlChunkHeader.h"
#include "libs/xmllib/XmlConstants.h"
#include "libs/xmllib/XmlElement.h"
#include "libs/xmllib/XmlFileIo.h"
#include "libs/xmllib/XmlReport.h"
#include "libs/xmllib/XmlStrings.h"
#include "libs/xmllib/XmlMemory.h"

using namespace XmlLib;

namespace {

// Byte-swapped caches are never written by this system; the switch stays off.
constexpr bool kBigEndianCache = false;
// Deeper trees than libxml2 itself accepts by default are taken as damage.
constexpr int kMaxDepth = 1024;
constexpr uint64_t kPrefetchAhead = 1024;

uint32_t Swap(uint32_t v) { return kBigEndianCache ? __builtin_bswap32(v) : v; }
uint16_t Swap16(uint16_t v) { return kBigEndianCache ? __builtin_bswap16(v) : v; }

uint32_t Word(const unsigned char* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

bool CallerBuffers() { return (CKD_AbsXmlMng::Instance().m_uMode & kXmlModeCallerBuffers) != 0; }

// ---- image checks: every offset, size and count must stay inside the
// image (and inside the enclosing chunk), records must be 4-byte aligned and
// strings terminated within their record.

// A string record at `at` (4-byte aligned: the caller knows) that must end
// by `limit`; its length in bytes, 0 when damaged.
__attribute__((always_inline)) inline uint64_t CheckString(const unsigned char* base, uint64_t at, uint64_t limit) {
  // The size word and at least one unit with its terminator.
  if (at + 8 > limit) return 0;
  const uint32_t size = Word(base + at);
  // One unsigned test for both a size under 4 and a record past the limit.
  if ((size & 3) != 0 || uint64_t{size} - 4 > limit - at - 8) return 0;
  uint16_t last;
  memcpy(&last, base + at + 4 + size - 2, 2);
  return last == 0 ? uint64_t{size} + 4 : 0;
}

// What the tree builder needs of a chunk once it has been checked.
struct ChunkShape {
  uint32_t size;
  uint32_t childCount;
  uint32_t firstChild;
};

// One chunk's own header, strings and attribute records, all inside
// [at, limit); children are checked as they are reached. `at` is 4-byte
// aligned (the image's first chunk is; a sibling follows a chunk whose size
// is a multiple of 4; a first child's offset is checked with its parent).
// Inline in the tree builder's loop: it runs once per element.
__attribute__((always_inline)) inline bool CheckChunk(const unsigned char* base, uint64_t at, uint64_t limit,
                                                      ChunkShape* shape) {
  constexpr uint32_t kHeader = CKD_XmlChunkHeader::kHeaderSize;
  if (at + kHeader > limit) return false;
  const unsigned char* h = base + at;
  const uint32_t size = Word(h + 8);
  // Under a header or past the limit, in one unsigned test.
  if (size % 4 || uint64_t{size} - kHeader > limit - at - kHeader) return false;
  const uint64_t end = at + size;
  // Every record offset is at least a header's size and 4-byte aligned.
  auto badOffset = [](uint32_t offset) { return offset < kHeader || offset % 4 != 0; };
  const uint32_t tag = Word(h + 4);
  if (tag && (badOffset(tag) || !CheckString(base, at + tag, end))) return false;
  const uint32_t text = Word(h + 16);
  if (text && (badOffset(text) || !CheckString(base, at + text, end))) return false;
  const uint32_t attrCount = Word(h + 20);
  if (attrCount) {
    const uint32_t attrOffset = Word(h + 24);
    if (badOffset(attrOffset)) return false;
    uint64_t rec = at + attrOffset;
    for (uint32_t i = attrCount; i != 0; --i) {
      // Aligned: each record's size is a multiple of 4, as are the two
      // string records inside it.
      if (rec + 8 > end) return false;
      const uint32_t recSize = Word(base + rec);
      if (recSize % 4 || uint64_t{recSize} - 8 > end - rec - 8) return false;
      const uint64_t recEnd = rec + recSize;
      const uint64_t nameLen = CheckString(base, rec + 8, recEnd);
      if (!nameLen || !CheckString(base, rec + 8 + nameLen, recEnd)) return false;
      rec = recEnd;
    }
  }
  const uint32_t childCount = Word(h + 28);
  const uint32_t firstChild = Word(h + 32);
  if (childCount && badOffset(firstChild)) return false;
  *shape = ChunkShape{size, childCount, firstChild};
  return true;
}

}  // namespace

// ---------------------------------------------------------------- construction

CKD_XmlDoc::CKD_XmlDoc(const char* path, bool wide, _xmlDoc* wrapped) : CKD_AbsXmlDoc(path, wide) {
  if (wrapped) SetWrappedDocument(wrapped);
}

CKD_XmlDoc::~CKD_XmlDoc() {
  if (m_poWrDoc) xmlFreeDoc(m_poWrDoc);
  m_poWrDoc = nullptr;
  FreeImage();
  m_oPool.Destroy();
}

void CKD_XmlDoc::FreeImage() {
  if (!CallerBuffers() && m_pDataBuff) XmlLib::FreeAligned(m_pDataBuff);
  if (!CallerBuffers()) {
    m_pDataBuff = nullptr;
    m_uDataSize = 0;
  }
}

void CKD_XmlDoc::ResetTree() {
  m_oPool.Destroy();
  m_poRoot = nullptr;
}

CKD_XmlElement* CKD_XmlDoc::NewElement(_xmlNode* node, bool check) {
  return m_oPool.GetNewXmlElement(node, this, check);
}

void CKD_XmlDoc::ForgetBinaryData() {
  // Children before their parent, iteratively so deep trees cannot exhaust the stack.
  if (!m_poRoot) return;
  CKD_AbsXmlElement* e = m_poRoot;
  while (e) {
    e->m_poChunk = nullptr;
    if (e->GetFirstChild()) {
      e = e->GetFirstChild();
      continue;
    }
    while (e && !e->m_poNext) {
      e = e->m_poParent;
    }
    if (e) e = e->m_poNext;
  }
}

// ---------------------------------------------------------------- reading

bool CKD_XmlDoc::LoadBinaryData(const char* path) {
  char cache[kXmlPathSize];
  if (!path) {
    GetCachePath(cache);
    path = cache;
  }
  XmlFileHooks& io = FileHooks();
  void* file = io.open(path, "rb");
  if (!file) return false;
  int64_t size = FileSize(file);
  bool ok = size >= 0 && size <= 0xFFFFFFFFll;
  if (ok && !CallerBuffers()) {
    FreeImage();
    m_pDataBuff = static_cast<unsigned char*>(XmlLib::AllocAligned(size ? static_cast<size_t>(size) : 1, 32));
    ok = m_pDataBuff != nullptr;
  } else if (ok) {
    ok = m_pDataBuff && static_cast<uint64_t>(size) <= m_uDataSize;  // caller's buffer must hold it
  }
  if (ok) {
    m_uDataSize = static_cast<uint32_t>(size);
    ok = io.read(m_pDataBuff, 1, m_uDataSize, file) == m_uDataSize;
  }
  io.close(file);
  if (ok) ok = BuildFromBinaryData();
  if (!ok) {
    Report("CKD_XmlDoc::LoadBinaryData", "damaged binary xml cache %s", path);
    ResetTree();
    FreeImage();
  }
  return ok;
}

bool CKD_XmlDoc::LoadBinaryImage(const void* data, size_t size) {
  if (size > 0xFFFFFFFFu || CallerBuffers()) return false;
  FreeImage();
  m_pDataBuff = static_cast<unsigned char*>(XmlLib::AllocAligned(size ? size : 1, 32));
  if (!m_pDataBuff) return false;
  if (size) memcpy(m_pDataBuff, data, size);
  m_uDataSize = static_cast<uint32_t>(size);
  if (!BuildFromBinaryData()) {
    ResetTree();
    FreeImage();
    return false;
  }
  return true;
}

bool CKD_XmlDoc::BuildFromBinaryData() {
  ResetTree();
  const unsigned char* base = m_pDataBuff;
  uint64_t size = m_uDataSize;
  if (!base || size < 12 + CKD_XmlChunkHeader::kHeaderSize || Word(base + 4) != 12) return false;
  uint64_t declared = Word(base + 8);
  // Every chunk takes at least a header, which bounds the count (and the pool).
  if (declared == 0 || declared > (size - 12) / CKD_XmlChunkHeader::kHeaderSize) return false;
  ChunkShape shape;
  if (!CheckChunk(base, 12, size, &shape)) return false;
  // A valid image uses every element, in order: the pool constructs each
  // one as it is handed out.
  if (!m_oPool.PreallocForImmediateUse(static_cast<uint32_t>(declared))) return false;
  // The block holds exactly `declared` elements; the count is the position.
  const CKD_XmlElemPrealloc::SBlock block = m_oPool.TakeBlock();
  if (block.count != declared) return false;
  CKD_XmlElement* root = CKD_XmlElemPrealloc::Build(block, 0, this, m_aScratch);
  root->m_poChunk = reinterpret_cast<const CKD_XmlChunkHeader*>(base + 12);
  m_poRoot = root;

  // Depth first, mirroring the chunks one to one in stored order; each
  // chunk is checked before anything reads it, inside its parent's chunk.
  // The element whose children are being built and its walk stay in
  // locals; the elements above it wait on the stack. A parent takes its
  // chunk's child count when it is entered: a walk that stops before all
  // of them are linked fails the whole load.
  struct Frame {
    CKD_XmlElement* parent;
    CKD_XmlElement* last;  // its last child linked
    uint64_t next;         // offset of its next child chunk
    uint64_t end;          // end of its chunk
    uint32_t left;         // children still to build
  };
  // Room for the deepest tree taken: a push never grows the stack.
  std::unique_ptr<Frame[]> frames(new (std::nothrow) Frame[kMaxDepth]);
  if (!frames) {
    m_oPool.ReturnBlock(block, 1);
    ResetTree();
    return false;
  }
  Frame* const bottom = frames.get();
  Frame* const full = bottom + kMaxDepth - 1;
  Frame* top = bottom;
  CKD_XmlElement* parent = root;
  CKD_XmlElement* last = nullptr;
  uint64_t next = 12 + uint64_t{shape.firstChild};
  uint64_t end = 12 + uint64_t{shape.size};
  uint32_t left = shape.childCount;
  root->m_uChildCount = root->m_oChildren.m_uCount = shape.childCount;
  // The next element of the block to build, and the block's end.
  CKD_XmlElement* slot = block.first + 1;
  CKD_XmlElement* const slotEnd = block.first + block.count;
  bool ok = true;
  for (;;) {
    if (!left) {
      if (top == bottom) break;
      --top;
      parent = top->parent;
      last = top->last;
      next = top->next;
      end = top->end;
      left = top->left;
      continue;
    }
    const uint64_t at = next;
    // Chunks lie in stored order, about 100 bytes apart, and so do the
    // pool's elements: ask for the lines of both a few ahead of the walk so
    // that the checks and the stores below do not wait on memory.
    __builtin_prefetch(base + at + kPrefetchAhead);
    __builtin_prefetch(base + at + kPrefetchAhead + 64);
    __builtin_prefetch(reinterpret_cast<const char*>(slot) + kPrefetchAhead, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(slot) + kPrefetchAhead + 64, 1);
    if (slot == slotEnd || !CheckChunk(base, at, end, &shape)) {
      ok = false;
      break;
    }
    next = at + shape.size;
    --left;
    CKD_XmlElement* e = CKD_XmlElemPrealloc::BuildNextOf(slot++, this, m_aScratch);
    e->m_poChunk = reinterpret_cast<const CKD_XmlChunkHeader*>(base + at);
    // Linked last among the parent's children (the list's Append, with the
    // counts already set).
    e->m_poParent = parent;
    if (last)
      last->m_poNext = e;
    else
      parent->m_oChildren.m_poFirst = e;
    parent->m_oChildren.m_poLast = e;
    last = e;
    if (shape.childCount) {
      if (top == full) {
        ok = false;
        break;
      }
      *top++ = Frame{parent, last, next, end, left};
      parent = e;
      last = nullptr;
      next = at + shape.firstChild;
      end = at + shape.size;
      left = shape.childCount;
      e->m_uChildCount = e->m_oChildren.m_uCount = shape.childCount;
    }
  }
  const uint64_t chunks = static_cast<uint64_t>(slot - block.first);
  m_oPool.ReturnBlock(block, static_cast<uint32_t>(chunks));
  if (!ok || chunks != declared) {
    ResetTree();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- writing

uint32_t CKD_XmlChunkHeader::WriteString(const char16_t* string, void* address, uint32_t capacity, bool fourByte) {
  if (!string) {
    Report("CKD_XmlChunkHeader::WriteString", "invalid i_szString parameter!");
    string = u"";
  }
  uint32_t len = static_cast<uint32_t>(U16Len(string));
  auto* p = static_cast<unsigned char*>(address);
  if (fourByte) {
    uint64_t total = 4ull * len + 8;
    if (total > capacity) return 0;
    uint32_t size = Swap(4 * len + 4);
    memcpy(p, &size, 4);
    for (uint32_t i = 0; i <= len; ++i) {
      uint32_t c = Swap(i < len ? string[i] : 0u);
      memcpy(p + 4 + 4 * i, &c, 4);
    }
    return static_cast<uint32_t>(total);
  }
  uint64_t size = 2ull * len + 2;
  bool pad = size % 4 != 0;
  if (pad) size += 2;
  if (size + 4 > capacity) return 0;
  uint32_t word = Swap(static_cast<uint32_t>(size));
  memcpy(p, &word, 4);
  for (uint32_t i = 0; i < len; ++i) {
    uint16_t c = Swap16(string[i]);
    memcpy(p + 4 + 2 * i, &c, 2);
  }
  memset(p + 4 + 2 * len, 0, pad ? 4 : 2);
  return static_cast<uint32_t>(size + 4);
}

uint32_t CKD_XmlElement::PrecomputeBinaryData(void* chunk, uint32_t capacity, uint32_t* written, bool fourByte) {
  *written = 0;
  if (!m_poWrElement) {
    Report("CKD_XmlElement::PrecomputeBinaryData", "m_poWrElement nullo!");
    return 0;
  }
  auto* base = static_cast<unsigned char*>(chunk);
  if (capacity < CKD_XmlChunkHeader::kHeaderSize) return 0;
  uint32_t header[9] = {};
  uint32_t pos = CKD_XmlChunkHeader::kHeaderSize;

  std::u16string tag = Utf8ToUtf16(reinterpret_cast<const char*>(m_poWrElement->name));
  uint32_t n = CKD_XmlChunkHeader::WriteString(tag.c_str(), base + pos, capacity - pos, fourByte);
  if (!n) return 0;
  header[1] = pos;
  pos += n;
  header[6] = pos;

  uint32_t attrCount = 0;
  if (m_poWrElement->type == XML_ELEMENT_NODE) {
    for (xmlAttrPtr a = m_poWrElement->properties; a; a = a->next) {
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      std::u16string name = Utf8ToUtf16(reinterpret_cast<const char*>(a->name));
      std::u16string value = Utf8ToUtf16(v ? reinterpret_cast<const char*>(v) : "");
      if (v) xmlFree(v);
      uint32_t rec = pos;
      if (capacity - pos < 8) return 0;
      uint32_t at = pos + 8;
      uint32_t nn = CKD_XmlChunkHeader::WriteString(name.c_str(), base + at, capacity - at, fourByte);
      if (!nn) return 0;
      at += nn;
      uint32_t nv = CKD_XmlChunkHeader::WriteString(value.c_str(), base + at, capacity - at, fourByte);
      if (!nv) return 0;
      at += nv;
      uint32_t words[2] = {Swap(at - rec), 0};
      memcpy(base + rec, words, 8);
      pos = at;
      ++attrCount;
    }
  }
  header[5] = attrCount;
  if (!attrCount) header[6] = 0;
  uint32_t type = static_cast<uint32_t>(m_poWrElement->type);
  header[3] = (type >= 1 && type <= 20) ? type : 0;

  if (m_poWrElement->content) {
    std::u16string text = Utf8ToUtf16(reinterpret_cast<const char*>(m_poWrElement->content));
    header[4] = pos;
    n = CKD_XmlChunkHeader::WriteString(text.c_str(), base + pos, capacity - pos, fourByte);
    if (!n) return 0;
    pos += n;
  }

  header[7] = m_uChildCount;
  header[8] = m_uChildCount ? pos : 0;
  uint32_t chunks = 1;
  for (CKD_AbsXmlElement* c = GetFirstChild(); c; c = c->m_poNext) {
    uint32_t childWritten = 0;
    uint32_t childChunks = c->PrecomputeBinaryData(base + pos, capacity - pos, &childWritten, fourByte);
    if (!childChunks) return 0;
    pos += childWritten;
    chunks += childChunks;
  }
  header[2] = pos;
  for (uint32_t& w : header) w = Swap(w);
  memcpy(base, header, sizeof header);
  *written = pos;
  // The getters read the image from now on (two-byte images only: the
  // readers know no other form).
  if (!fourByte && !kBigEndianCache) m_poChunk = reinterpret_cast<const CKD_XmlChunkHeader*>(base);
  return chunks;
}

bool CKD_XmlDoc::PrecomputeBinaryData(bool fourByte, void* buffer, uint32_t capacity) {
  if (!capacity) capacity = kXmlDefaultImageCapacity;
  if (!CallerBuffers()) {
    ForgetBinaryData();
    FreeImage();
    m_pDataBuff = static_cast<unsigned char*>(XmlLib::AllocAligned(capacity, 32));
  } else {
    m_pDataBuff = static_cast<unsigned char*>(buffer);
  }
  if (!m_pDataBuff) {
    Report("CKD_XmlDoc::PrecomputeBinaryData", "m_pDataBuff non allocato?!");
    m_uDataSize = 0;
    return false;
  }
  if (capacity < 12) {
    m_uDataSize = 0;
    return false;
  }
  uint32_t header[3] = {0, Swap(12), 0};
  uint32_t written = 0, count = 0;
  bool ok = true;
  if (m_poRoot) {
    count = m_poRoot->PrecomputeBinaryData(m_pDataBuff + 12, capacity - 12, &written, fourByte);
    if (!count) {
      // Nothing half-written may be read or saved.
      Report("CKD_XmlDoc::PrecomputeBinaryData", "binary image of %s exceeds %u bytes", m_szPath, capacity);
      ForgetBinaryData();
      written = 0;
      ok = false;
    }
  }
  header[2] = Swap(count);
  memcpy(m_pDataBuff, header, sizeof header);
  m_uDataSize = 12 + written;
  return ok;
}

bool CKD_XmlDoc::WriteBinaryData(const char* path) {
  if (!m_pDataBuff || m_uDataSize <= 12) return false;
  char cache[kXmlPathSize];
  if (!path) {
    GetCachePath(cache);
    path = cache;
  }
  bool ok = FileHooks().replace(path, m_pDataBuff, m_uDataSize);
  if (ok) Report("CKD_XmlDoc::WriteBinaryData", "XML-BIN: generated %s", path);
  return ok;
}
