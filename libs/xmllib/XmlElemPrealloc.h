// CKD_XmlElemPrealloc: the element pool of a document: blocks of elements
// constructed in place and chained through their pool links. Elements are
// never given back one by one; the pool dies with its document.
#pragma once

#include <cstdint>
#include <new>

#include "libs/xmllib/XmlConstants.h"
#include "libs/xmllib/XmlElement.h"

struct _xmlNode;
class CKD_AbsXmlDoc;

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
  // The next element of the immediate-use block, as GetNewXmlElement(nullptr,
  // doc, false) hands it out (scratch is doc's scratch buffer), inline for
  // the binary image's tree builder. Null once the block is used up.
  CKD_XmlElement* NextInBlock(CKD_AbsXmlDoc* doc, void* scratch) {
    if (!m_poUnbuilt) return nullptr;
    CKD_XmlElement* e = BuildNext();
    m_poLast = e;
    e->m_poDoc = doc;
    e->m_pScratch = scratch;
    e->m_uScratchCap = kXmlScratchUnits;
    return e;
  }
  void Destroy();

  CKD_XmlElement* m_poFirst = nullptr;
  CKD_XmlElement* m_poFree = nullptr;
  CKD_XmlElement* m_poLast = nullptr;

 private:
  static CKD_XmlElement* AllocateBlock(uint32_t n, bool construct);
  // Constructs the next unbuilt element of the block and links it. Links
  // are set from the element before, so no link ever names an element that
  // is not constructed yet.
  CKD_XmlElement* BuildNext() {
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
  void BuildRest();

  // [m_poUnbuilt, m_poUnbuiltEnd): allocated elements not constructed yet.
  CKD_XmlElement* m_poUnbuilt = nullptr;
  CKD_XmlElement* m_poUnbuiltEnd = nullptr;
  CKD_XmlElement* m_poUnbuiltBlock = nullptr;
};
