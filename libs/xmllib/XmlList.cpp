/*
 * Appends to a sibling chain in constant time by keeping a tail pointer.
 */
#include "libs/xmllib/XmlList.h"

#include "libs/xmllib/AbsXmlElement.h"

void CKD_XmlList::Append(CKD_AbsXmlElement* element) {
  element->m_poNext = nullptr;
  if (m_poLast)
    m_poLast->m_poNext = element;
  else
    m_poFirst = element;
  m_poLast = element;
  ++m_uCount;
}
