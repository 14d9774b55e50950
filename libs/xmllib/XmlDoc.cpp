// Documents and their binary cache: loading and checking an image, building
// the element tree over it, and writing an image from a parsed tree.
#include "libs/xmllib/XmlDoc.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// A string record at `at` that must end by `limit`; its length in bytes, 0 when damaged.
__attribute__((always_inline)) inline uint32_t CheckString(const unsigned char* base, uint64_t at, uint64_t limit) {
  // The size word and at least one unit with its terminator.
  if (at + 8 > limit) return 0;
  const uint32_t size = Word(base + at);
  const uint64_t end = at + 4 + size;
  if (((at | size) & 3) != 0 || size < 4 || end > limit) return 0;
  uint16_t last;
  memcpy(&last, base + end - 2, 2);
  return last == 0 ? size + 4 : 0;
}

// What the tree builder needs of a chunk once it has been checked.
struct ChunkShape {
  uint32_t size;
  uint32_t childCount;
  uint32_t firstChild;
};

// One chunk's own header, strings and attribute records, all inside
// [at, limit); children are checked as they are reached.
// Inline in the tree builder's loop: it runs once per element.
__attribute__((always_inline)) inline bool CheckChunk(const unsigned char* base, uint64_t at, uint64_t limit,
                                                      ChunkShape* shape) {
  if (at % 4 || at + CKD_XmlChunkHeader::kHeaderSize > limit) return false;
  const unsigned char* h = base + at;
  uint32_t size = Word(h + 8);
  if (size < CKD_XmlChunkHeader::kHeaderSize || size % 4 || at + size > limit) return false;
  uint64_t end = at + size;
  uint32_t tag = Word(h + 4);
  if (tag && (tag < CKD_XmlChunkHeader::kHeaderSize || !CheckString(base, at + tag, end))) return false;
  uint32_t text = Word(h + 16);
  if (text && (text < CKD_XmlChunkHeader::kHeaderSize || !CheckString(base, at + text, end))) return false;
  uint32_t attrCount = Word(h + 20);
  if (attrCount) {
    uint32_t attrOffset = Word(h + 24);
    if (attrOffset < CKD_XmlChunkHeader::kHeaderSize) return false;
    uint64_t rec = at + attrOffset;
    for (uint32_t i = 0; i < attrCount; ++i) {
      if (rec % 4 || rec + 8 > end) return false;
      uint32_t recSize = Word(base + rec);
      if (recSize < 8 || recSize % 4 || rec + recSize > end) return false;
      uint64_t recEnd = rec + recSize;
      uint32_t nameLen = CheckString(base, rec + 8, recEnd);
      if (!nameLen || !CheckString(base, rec + 8 + nameLen, recEnd)) return false;
      rec = recEnd;
    }
  }
  uint32_t childCount = Word(h + 28);
  uint32_t firstChild = Word(h + 32);
  if (childCount && firstChild < CKD_XmlChunkHeader::kHeaderSize) return false;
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
  uint64_t chunks = 1;  // built so far; given back to the pool on every way out
  CKD_XmlElement* root = CKD_XmlElemPrealloc::Build(block, 0, this, m_aScratch);
  root->m_poChunk = reinterpret_cast<const CKD_XmlChunkHeader*>(base + 12);
  m_poRoot = root;

  // Depth first, mirroring the chunks one to one in stored order; each
  // chunk is checked before anything reads it, inside its parent's chunk.
  struct Frame {
    CKD_XmlElement* element;
    uint64_t next;  // offset of the next child chunk
    uint64_t end;   // end of this element's chunk
    uint64_t left;
  };
  std::vector<Frame> stack(32);
  size_t depth = 0;
  stack[0] = Frame{root, 12 + uint64_t{shape.firstChild}, 12 + uint64_t{shape.size}, shape.childCount};
  for (;;) {
    Frame* f = &stack[depth];
    if (!f->left) {
      if (depth == 0) break;
      --depth;
      continue;
    }
    uint64_t at = f->next;
    // Chunks lie in stored order, about 100 bytes apart: ask for the image
    // ahead of the walk so the checks below do not wait on memory.
    __builtin_prefetch(base + at + kPrefetchAhead);
    __builtin_prefetch(base + at + kPrefetchAhead + 64);
    if (chunks >= declared || depth >= static_cast<size_t>(kMaxDepth) || !CheckChunk(base, at, f->end, &shape)) {
      m_oPool.ReturnBlock(block, static_cast<uint32_t>(chunks));
      ResetTree();
      return false;
    }
    f->next = at + shape.size;
    --f->left;
    CKD_XmlElement* e = CKD_XmlElemPrealloc::Build(block, static_cast<uint32_t>(chunks++), this, m_aScratch);
    // The pool's elements follow one another too: have the lines of those
    // a few ahead on their way for writing.
    __builtin_prefetch(reinterpret_cast<const char*>(e) + kPrefetchAhead, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(e) + kPrefetchAhead + 64, 1);
    e->m_poChunk = reinterpret_cast<const CKD_XmlChunkHeader*>(base + at);
    f->element->LinkChild(e);
    if (shape.childCount) {
      if (++depth == stack.size()) stack.resize(stack.size() * 2);
      stack[depth] = Frame{e, at + shape.firstChild, at + shape.size, shape.childCount};
    }
  }
  m_oPool.ReturnBlock(block, static_cast<uint32_t>(chunks));
  if (chunks != declared) {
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
