// CKD_AbsXmlElement: one node of a document's tree (element, text or
// comment) and its typed getters. Strings are UTF-16 in wide documents and
// Latin-1 in narrow ones; the untyped virtual getters take and answer
// `const void*` in the document's form, the W/A helpers are typed views of
// the same calls. Results in the document's scratch buffer last until the
// next getter on any element of that document.
#pragma once

#include <cstdint>

#include "libs/xmllib/XmlChunkHeader.h"
#include "libs/xmllib/XmlList.h"

struct _xmlNode;
class CKD_AbsXmlDoc;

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

// The child goes last among this element's children (the list's Append,
// inline: a binary image's tree links every element through it).
inline void CKD_AbsXmlElement::LinkChild(CKD_AbsXmlElement* child) {
  child->m_poParent = this;
  child->m_poNext = nullptr;
  if (m_oChildren.m_poLast)
    m_oChildren.m_poLast->m_poNext = child;
  else
    m_oChildren.m_poFirst = child;
  m_oChildren.m_poLast = child;
  ++m_oChildren.m_uCount;
  ++m_uChildCount;
}
