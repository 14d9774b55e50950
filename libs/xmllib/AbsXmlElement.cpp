/*
 * Binds an element to its node and document with no links or children, and reaches a child by
 * walking the sibling chain.
 */
#include "libs/xmllib/AbsXmlElement.h"

#include "libs/xmllib/AbsXmlDoc.h"

void CKD_AbsXmlElement::Init(_xmlNode* node, CKD_AbsXmlDoc* doc, bool) {
  m_poWrElement = node;
  m_poDoc = doc;
  m_uChildCount = 0;
  m_poParent = nullptr;
  m_poNext = nullptr;
  m_oChildren = CKD_XmlList();
  m_poChunk = nullptr;
  m_pScratch = doc ? doc->m_aScratch : nullptr;
  // Counted in 16-bit units, not bytes: 4160 / 2 = 2080.
  m_uScratchCap = kXmlScratchUnits;
}

bool CKD_AbsXmlElement::IsElement() { return !IsText() && !IsComment(); }

CKD_AbsXmlElement* CKD_AbsXmlElement::GetChild(int index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= m_uChildCount) return nullptr;
  CKD_AbsXmlElement* e = m_oChildren.GetFirst();
  for (int i = 0; e && i < index; ++i) e = e->m_poNext;
  return e;
}
