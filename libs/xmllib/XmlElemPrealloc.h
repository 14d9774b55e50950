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
  void Destroy();

  // The binary image's tree builder takes the immediate-use block's elements
  // in order with the position in its own hands: TakeBlock answers the
  // block, Build constructs its element i as GetNewXmlElement(nullptr, doc,
  // false) would hand it out (scratch is doc's scratch buffer), and
  // ReturnBlock(built) gives the position back (also after a failure: what
  // is left unbuilt is built by Destroy).
  struct SBlock {
    CKD_XmlElement* first;
    uint32_t count;
  };
  SBlock TakeBlock() const {
    return SBlock{m_poUnbuilt, static_cast<uint32_t>(m_poUnbuilt ? m_poUnbuiltEnd - m_poUnbuilt : 0)};
  }
  static CKD_XmlElement* Build(const SBlock& block, uint32_t i, CKD_AbsXmlDoc* doc, void* scratch) {
    CKD_XmlElement* e = new (block.first + i) CKD_XmlElement;
    e->m_uPoolFlag = i == 0 ? 2 : 3;
    if (i) e[-1].m_poPoolNext = e;
    e->m_poDoc = doc;
    e->m_pScratch = scratch;
    e->m_uScratchCap = kXmlScratchUnits;
    return e;
  }
  // The same for an element after the block's first, built after the one
  // before it.
  static CKD_XmlElement* BuildNextOf(CKD_XmlElement* at, CKD_AbsXmlDoc* doc, void* scratch) {
    CKD_XmlElement* e = new (at) CKD_XmlElement;
    e->m_uPoolFlag = 3;
    e[-1].m_poPoolNext = e;
    e->m_poDoc = doc;
    e->m_pScratch = scratch;
    e->m_uScratchCap = kXmlScratchUnits;
    return e;
  }
  void ReturnBlock(const SBlock& block, uint32_t built) {
    if (!built) return;
    m_poLast = block.first + built - 1;
    m_poUnbuilt = block.first + built;
    if (m_poUnbuilt == m_poUnbuiltEnd) m_poUnbuilt = m_poUnbuiltEnd = m_poUnbuiltBlock = nullptr;
    m_poFree = m_poUnbuilt;
  }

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
