// The game's XML object model: one process-wide manager opens documents,
// documents own a tree of elements, elements answer typed getters.
//
// At run time every document is filled from its binary cache (the file of
// the same name whose last three characters are "bml"), so no XML text is
// parsed while the game runs. The same tree can also be built from XML text
// through libxml2 (tools, and the manager's parse mode); the element API is
// the same either way.
//
// Reading a data file:
//   CKD_AbsXmlDoc* doc = CKD_XmlMng::Instance().Open("Data\\Terrains.xml", true);
//   if (CKD_AbsXmlMng::Instance().Load(doc, true)) { walk doc->m_poRoot ... }
//   CKD_XmlMng::Instance().Close(doc);
//
// Strings handed to and returned by elements are UTF-16 (char16_t) in wide
// documents and narrow Latin-1 text in narrow documents; the untyped
// virtual getters take and answer `const void*` in the document's form, the
// W/A helpers are typed views of the same calls. Returned pointers stay
// valid until the document is closed, except results in the document's
// scratch buffer, which the next getter on any element of that document
// overwrites.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pl/thread.h"

struct _xmlDoc;
struct _xmlNode;

class CKD_AbsXmlDoc;
class CKD_AbsXmlElement;
class CKD_XmlElement;

// Manager mode word bits.
constexpr uint32_t kXmlModeParseSource = 1;     // parse the XML text first, cache as fall-back
constexpr uint32_t kXmlModeCallerBuffers = 8;   // binary buffers belong to the caller

// Document modes.
constexpr uint32_t kXmlDocClosed = 0;
constexpr uint32_t kXmlDocRead = 1;
constexpr uint32_t kXmlDocWrite = 2;

// Node types as libxml2 numbers them (and as binary caches store them).
constexpr uint32_t kXmlNodeElement = 1;
constexpr uint32_t kXmlNodeText = 3;
constexpr uint32_t kXmlNodeComment = 8;

constexpr unsigned kXmlPathSize = 260;
constexpr unsigned kXmlScratchBytes = 4160;
constexpr unsigned kXmlScratchUnits = 2080;
constexpr uint32_t kXmlDefaultImageCapacity = 3145728;

// ---------------------------------------------------------------- binary cache

// The header of one element's chunk inside a binary image; all offsets count
// from the first byte of the chunk. Strings are records of a size word and
// zero-terminated UTF-16 units padded to 4 bytes.
struct CKD_XmlChunkHeader {
  uint32_t m_uReserved;
  uint32_t m_uTagOffset;
  uint32_t m_uSize;
  uint32_t m_uNodeType;
  uint32_t m_uTextOffset;
  uint32_t m_uAttrCount;
  uint32_t m_uAttrOffset;
  uint32_t m_uChildCount;
  uint32_t m_uFirstChildOffset;

  static constexpr uint32_t kHeaderSize = 36;

  const char16_t* GetTag() const;    // the empty string when there is none
  const char16_t* GetText() const;   // null when the chunk has no text
  // The value of the first attribute named exactly `name`, or null.
  const char16_t* FindAttribute(const char16_t* name) const;
  const CKD_XmlChunkHeader* GetFirstChild() const;
  const CKD_XmlChunkHeader* GetNextSibling() const;
  // Copies the tag's character area (terminator and padding included) cut
  // to capacity bytes; a cut copy is still terminated. False when cut.
  bool GetTagName(char16_t* out, uint32_t capacityBytes) const;

  // Writes one string record at `address`, at most `capacity` bytes, and
  // answers its length in bytes, or 0 when it does not fit (nothing is
  // then written). fourByte stores 32-bit characters.
  static uint32_t WriteString(const char16_t* string, void* address, uint32_t capacity, bool fourByte);
};

// ---------------------------------------------------------------- lists and pool

class CKD_AbsXmlList {
 public:
  virtual ~CKD_AbsXmlList() = default;
  virtual void Append(CKD_AbsXmlElement* element) = 0;
  virtual uint32_t GetCount() const = 0;
  virtual CKD_AbsXmlElement* GetFirst() const = 0;
};

// A child list; it links its elements through their next-sibling field and
// does not own them.
class CKD_XmlList : public CKD_AbsXmlList {
 public:
  void Append(CKD_AbsXmlElement* element) override;
  uint32_t GetCount() const override { return m_uCount; }
  CKD_AbsXmlElement* GetFirst() const override { return m_poFirst; }

  uint32_t m_uCount = 0;
  CKD_AbsXmlElement* m_poFirst = nullptr;
  CKD_AbsXmlElement* m_poLast = nullptr;
};

// The element pool of a document: blocks of elements constructed in place and
// chained through their pool links. Elements are never given back one by one;
// the pool dies with its document.
class CKD_XmlElemPrealloc {
 public:
  CKD_XmlElemPrealloc() = default;
  ~CKD_XmlElemPrealloc();
  CKD_XmlElemPrealloc(const CKD_XmlElemPrealloc&) = delete;
  CKD_XmlElemPrealloc& operator=(const CKD_XmlElemPrealloc&) = delete;

  // One block of n elements for the whole tree; the pool must be empty.
  bool PreallocXmlElement(uint32_t n);
  // The same block for a tree that will take every element in order (a
  // binary image): each element is constructed only when it is handed out,
  // so the block is written once. Until then m_poFree may name an element
  // that is not built yet; the pool builds what is left before anything
  // walks the chain (Destroy).
  bool PreallocForImmediateUse(uint32_t n);
  // The next free element, initialised; a block of 20 is added when none is
  // free. Null only when memory runs out.
  CKD_XmlElement* GetNewXmlElement(_xmlNode* node, CKD_AbsXmlDoc* doc, bool check);
  void Destroy();

  CKD_XmlElement* m_poFirst = nullptr;
  CKD_XmlElement* m_poFree = nullptr;
  CKD_XmlElement* m_poLast = nullptr;

 private:
  static CKD_XmlElement* AllocateBlock(uint32_t n, bool construct);
  // Constructs the next unbuilt element of the block and links it.
  CKD_XmlElement* BuildNext();
  void BuildRest();

  // [m_poUnbuilt, m_poUnbuiltEnd): allocated elements not constructed yet.
  CKD_XmlElement* m_poUnbuilt = nullptr;
  CKD_XmlElement* m_poUnbuiltEnd = nullptr;
  CKD_XmlElement* m_poUnbuiltBlock = nullptr;
};

// ---------------------------------------------------------------- elements

class CKD_AbsXmlElement {
 public:
  CKD_AbsXmlElement() = default;
  virtual ~CKD_AbsXmlElement() = default;
  CKD_AbsXmlElement(const CKD_AbsXmlElement&) = delete;
  CKD_AbsXmlElement& operator=(const CKD_AbsXmlElement&) = delete;

  virtual void Init(_xmlNode* node, CKD_AbsXmlDoc* doc, bool check);
  virtual bool SetAttribute(const void* name, const void* value) = 0;
  // out/capacity: an optional caller buffer and its size in bytes.
  virtual const void* GetName(void* out = nullptr, uint32_t capacity = 0) = 0;
  virtual bool HasAttribute(const void* name) = 0;
  virtual const void* GetAttribute(const void* name, void* out = nullptr, uint32_t capacity = 0) = 0;
  virtual const void* GetText(void* out = nullptr, uint32_t capacity = 0) = 0;
  // The first child's text without surrounding double quotes; capacity in
  // characters. The first argument is not used.
  virtual const void* GetString(const void* unused = nullptr, void* out = nullptr, uint32_t capacity = 0) = 0;
  virtual bool GetBool(bool def, bool* out = nullptr) = 0;
  virtual int32_t GetInt(int32_t def, int32_t* out = nullptr) = 0;
  virtual uint32_t GetUInt(uint32_t def, uint32_t* out = nullptr) = 0;
  virtual int64_t GetInt64(int64_t def, int64_t* out = nullptr) = 0;
  virtual float GetFloat(float def, float* out = nullptr) = 0;
  // "R, G, B" or "R, G, B, A" into an ARGB word; all bits set and false otherwise.
  virtual bool GetColour(uint32_t* out) = 0;
  virtual const void* GetComment(void* out = nullptr, uint32_t capacity = 0) = 0;
  virtual bool IsText() = 0;
  virtual bool IsComment() = 0;
  virtual bool IsElement();
  // Writes this element's chunk with its subtree at `chunk` (at most
  // `capacity` bytes); answers the chunks written, 0 when it did not fit.
  virtual uint32_t PrecomputeBinaryData(void* chunk, uint32_t capacity, uint32_t* written, bool fourByte) = 0;
  virtual bool AddChild(CKD_AbsXmlElement* child) = 0;

  CKD_AbsXmlElement* GetFirstChild() const { return m_oChildren.GetFirst(); }
  CKD_AbsXmlElement* GetChild(int index) const;

  // Typed views for wide (W) and narrow (A) documents.
  const char16_t* GetNameW(char16_t* out = nullptr, uint32_t capBytes = 0) {
    return static_cast<const char16_t*>(GetName(out, capBytes));
  }
  const char* GetNameA(char* out = nullptr, uint32_t capBytes = 0) {
    return static_cast<const char*>(GetName(out, capBytes));
  }
  bool HasAttributeW(const char16_t* name) { return HasAttribute(name); }
  bool HasAttributeA(const char* name) { return HasAttribute(name); }
  const char16_t* GetAttributeW(const char16_t* name, char16_t* out = nullptr, uint32_t capBytes = 0) {
    return static_cast<const char16_t*>(GetAttribute(name, out, capBytes));
  }
  const char* GetAttributeA(const char* name, char* out = nullptr, uint32_t capBytes = 0) {
    return static_cast<const char*>(GetAttribute(name, out, capBytes));
  }
  const char16_t* GetTextW(char16_t* out = nullptr, uint32_t capBytes = 0) {
    return static_cast<const char16_t*>(GetText(out, capBytes));
  }
  const char* GetTextA(char* out = nullptr, uint32_t capBytes = 0) {
    return static_cast<const char*>(GetText(out, capBytes));
  }
  const char16_t* GetStringW(char16_t* out = nullptr, uint32_t capChars = 0) {
    return static_cast<const char16_t*>(GetString(nullptr, out, capChars));
  }
  const char* GetStringA(char* out = nullptr, uint32_t capChars = 0) {
    return static_cast<const char*>(GetString(nullptr, out, capChars));
  }
  const char16_t* GetCommentW(char16_t* out = nullptr, uint32_t capBytes = 0) {
    return static_cast<const char16_t*>(GetComment(out, capBytes));
  }

  // Read directly by callers; changed only through AddChild / LinkChild.
  uint32_t m_uChildCount = 0;
  _xmlNode* m_poWrElement = nullptr;
  CKD_AbsXmlElement* m_poParent = nullptr;
  CKD_XmlList m_oChildren;
  CKD_AbsXmlDoc* m_poDoc = nullptr;
  CKD_AbsXmlElement* m_poNext = nullptr;
  void* m_pScratch = nullptr;
  uint32_t m_uScratchCap = 0;
  const CKD_XmlChunkHeader* m_poChunk = nullptr;
  CKD_AbsXmlElement* m_poPoolNext = nullptr;
  uint32_t m_uPoolFlag = 0;  // 1 alone, 2 first of a pool block, 3 other block member

 protected:
  void LinkChild(CKD_AbsXmlElement* child);
  friend class CKD_XmlDoc;
  friend class CKD_XmlMng;
};

class CKD_XmlElement final : public CKD_AbsXmlElement {
 public:
  void Init(_xmlNode* node, CKD_AbsXmlDoc* doc, bool check) override;
  bool SetAttribute(const void* name, const void* value) override;
  const void* GetName(void* out = nullptr, uint32_t capacity = 0) override;
  bool HasAttribute(const void* name) override;
  const void* GetAttribute(const void* name, void* out = nullptr, uint32_t capacity = 0) override;
  const void* GetText(void* out = nullptr, uint32_t capacity = 0) override;
  const void* GetString(const void* unused = nullptr, void* out = nullptr, uint32_t capacity = 0) override;
  bool GetBool(bool def, bool* out = nullptr) override;
  int32_t GetInt(int32_t def, int32_t* out = nullptr) override;
  uint32_t GetUInt(uint32_t def, uint32_t* out = nullptr) override;
  int64_t GetInt64(int64_t def, int64_t* out = nullptr) override;
  float GetFloat(float def, float* out = nullptr) override;
  bool GetColour(uint32_t* out) override;
  const void* GetComment(void* out = nullptr, uint32_t capacity = 0) override;
  bool IsText() override;
  bool IsComment() override;
  uint32_t PrecomputeBinaryData(void* chunk, uint32_t capacity, uint32_t* written, bool fourByte) override;
  bool AddChild(CKD_AbsXmlElement* child) override;

  uint32_t GetNodeType() const;

 private:
  bool IsWide() const;
  const void* EmptyString() const;
  // A string of this element (tag, text or comment) in the document's form.
  const void* HandOut(const char16_t* binary, const unsigned char* utf8, void* out, uint32_t capacity,
                      bool tag);
  // The first child's text as narrow ASCII/Latin-1 into buf; false without child.
  bool ChildTextNarrow(char* buf, size_t cap);
};

// ---------------------------------------------------------------- documents

class CKD_AbsXmlDoc {
 public:
  CKD_AbsXmlDoc(const char* path, bool wide);
  virtual ~CKD_AbsXmlDoc();
  CKD_AbsXmlDoc(const CKD_AbsXmlDoc&) = delete;
  CKD_AbsXmlDoc& operator=(const CKD_AbsXmlDoc&) = delete;

  virtual CKD_AbsXmlElement* CreateElement(const void* name) = 0;
  virtual CKD_AbsXmlElement* CreateText(const void* text, bool quoted) = 0;
  virtual CKD_AbsXmlElement* CreateComment(const void* text) = 0;
  virtual void SetMode(uint32_t mode) { m_uMode = mode; }
  virtual void SetWrappedDocument(_xmlDoc* doc) { m_poWrDoc = doc; }
  // Builds the binary image of the parsed tree; false when it did not fit.
  virtual bool PrecomputeBinaryData(bool fourByte = false, void* buffer = nullptr, uint32_t capacity = 0) = 0;
  // Saves the image to path (null: the cache path); true when written.
  virtual bool WriteBinaryData(const char* path = nullptr) = 0;
  // Reads an image (null: the cache path) and builds the tree over it.
  virtual bool LoadBinaryData(const char* path = nullptr) = 0;
  virtual CKD_XmlElement* NewElement(_xmlNode* node, bool check) = 0;
  virtual CKD_XmlElemPrealloc* GetElementPool() = 0;
  virtual void ForgetBinaryData() = 0;

  bool IsWide() const { return m_bWide != 0; }
  // The cache path: the document path with its last three characters "bml".
  void GetCachePath(char* out) const;

  uint32_t m_uMode = kXmlDocClosed;
  char m_szPath[kXmlPathSize] = {};
  alignas(4) unsigned char m_aScratch[kXmlScratchBytes] = {};
  _xmlDoc* m_poWrDoc = nullptr;
  CKD_AbsXmlElement* m_poRoot = nullptr;
  uint8_t m_bWide = 0;
  uint8_t m_bKeepComments = 0;
  uint32_t m_uReserved = 0;
  unsigned char* m_pDataBuff = nullptr;
  uint32_t m_uDataSize = 0;
  CKD_XmlElemPrealloc m_oPool;
};

class CKD_XmlDoc : public CKD_AbsXmlDoc {
 public:
  CKD_XmlDoc(const char* path, bool wide, _xmlDoc* wrapped);
  ~CKD_XmlDoc() override;

  CKD_AbsXmlElement* CreateElement(const void* name) override;
  CKD_AbsXmlElement* CreateText(const void* text, bool quoted) override;
  CKD_AbsXmlElement* CreateComment(const void* text) override;
  void SetWrappedDocument(_xmlDoc* doc) override;
  bool PrecomputeBinaryData(bool fourByte = false, void* buffer = nullptr, uint32_t capacity = 0) override;
  bool WriteBinaryData(const char* path = nullptr) override;
  bool LoadBinaryData(const char* path = nullptr) override;
  CKD_XmlElement* NewElement(_xmlNode* node, bool check) override;
  CKD_XmlElemPrealloc* GetElementPool() override { return &m_oPool; }
  void ForgetBinaryData() override;

  // Takes a copy of an image held in memory and builds the tree over it
  // (LoadBinaryData without the file); false for a damaged image.
  bool LoadBinaryImage(const void* data, size_t size);
  // Builds the tree over the image already in m_pDataBuff; false, with the
  // tree left empty, when the image is damaged.
  bool BuildFromBinaryData();
  // Takes over a parsed libxml2 document and builds the element tree over
  // its nodes (comments only with the keep-comments flag).
  bool BuildFromParsedDocument(_xmlDoc* parsed);

 private:
  void FreeImage();
  void ResetTree();
};

// ---------------------------------------------------------------- manager

class CKD_AbsXmlMng {
 public:
  CKD_AbsXmlMng();
  virtual ~CKD_AbsXmlMng();
  CKD_AbsXmlMng(const CKD_AbsXmlMng&) = delete;
  CKD_AbsXmlMng& operator=(const CKD_AbsXmlMng&) = delete;

  virtual CKD_AbsXmlDoc* Create(const char* path, const char* rootName, bool wide) = 0;
  virtual CKD_AbsXmlDoc* Open(const char* path, bool wide) = 0;
  virtual void Close(CKD_AbsXmlDoc* doc);
  virtual bool SaveXml(CKD_AbsXmlDoc* doc, bool reportErrors) = 0;
  virtual bool ParseXml(CKD_AbsXmlDoc* doc, bool reportErrors) = 0;

  // Fills an opened document (or saves a created one); true when the
  // document has its tree (or was written).
  bool Load(CKD_AbsXmlDoc* doc, bool reportErrors);

  // The process-wide manager.
  static CKD_AbsXmlMng& Instance();

  uint32_t m_uMode = 0;
  pl::CriticalSection m_oLock;
  uint8_t m_bLockCreated = 0;
};

class CKD_XmlMng : public CKD_AbsXmlMng {
 public:
  CKD_XmlMng();
  ~CKD_XmlMng() override;

  CKD_AbsXmlDoc* Create(const char* path, const char* rootName, bool wide) override;
  CKD_AbsXmlDoc* Open(const char* path, bool wide) override;
  void Close(CKD_AbsXmlDoc* doc) override { CKD_AbsXmlMng::Close(doc); }
  bool SaveXml(CKD_AbsXmlDoc* doc, bool reportErrors) override;
  bool ParseXml(CKD_AbsXmlDoc* doc, bool reportErrors) override;

  static CKD_XmlMng& Instance();
};

// ---------------------------------------------------------------- child-value helpers
// For wide documents: find the first child whose name equals `name`
// (case-sensitive) and read its text; answer that child, or null with the
// output untouched.
CKD_AbsXmlElement* XmlReadChildString(const char* name, char* out, CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* XmlReadChildFloat(const char* name, float* out, CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* XmlReadChildInt(const char* name, int* out, CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* XmlReadChildBool(const char* name, bool* out, CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* XmlReadChildVector3(const char* name, float* out3, CKD_AbsXmlElement* parent);
