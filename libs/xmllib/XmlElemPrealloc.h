// CKD_XmlElemPrealloc: the element pool of a document: blocks of elements
// constructed in place and chained through their pool links. Elements are
// never given back one by one; the pool dies with its document.
#pragma once

#include <cstdint>

struct _xmlNode;
class CKD_AbsXmlDoc;
class CKD_XmlElement;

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
