// CKD_XmlList: an element's child list; it links its elements through
// their next-sibling field and does not own them.
#pragma once

#include <cstdint>

#include "libs/xmllib/AbsXmlList.h"

class CKD_XmlList : public CKD_AbsXmlList {
 public:
  void Append(CKD_AbsXmlElement* element) override;
  uint32_t GetCount() const override { return m_uCount; }
  CKD_AbsXmlElement* GetFirst() const override { return m_poFirst; }

  uint32_t m_uCount = 0;
  CKD_AbsXmlElement* m_poFirst = nullptr;
  CKD_AbsXmlElement* m_poLast = nullptr;
};
