/*
 * Supplies a document's elements from blocks that are allocated whole and chained through
 * m_poPoolNext, starting at m_poFirst. A block is either constructed at once or, for immediate
 * use, element by element as it is handed out. Handing an element out advances m_poFree but leaves
 * the element in the chain, so Destroy can still reach it. Destroy relies on m_uPoolFlag to tell a
 * block's first element, which stands for the whole block, from the others.
 */
#include "libs/xmllib/XmlElemPrealloc.h"

#include <cstddef>
#include <new>

#include "libs/xmllib/AbsXmlDoc.h"
#include "libs/xmllib/XmlElement.h"
#include "libs/xmllib/XmlMemory.h"
#include "libs/xmllib/XmlReport.h"

using namespace XmlLib;

namespace {
// A pool block: a 32-byte header holding the element count, then the elements.
constexpr size_t kBlockHeader = 32;
// The count lies at the very start of the header, so the argument must be a block's first element;
// for another one this would read element data.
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
  // While part of the block is unbuilt, m_poFree equals m_poUnbuilt, so GetNewXmlElement has to go
  // through BuildNext instead of reading a link from raw memory.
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
    // With nothing free, m_poLast is the end of the chain, so the new block is hooked on behind it
    // and Destroy will find it.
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
      // The last element's link leads to the next block and must be read before the destructors
      // run; for a block of 20 it is first[19].m_poPoolNext.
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
