// CKD_AbsXmlList: the child list of an element as the element API sees it.
#pragma once

#include <cstdint>

class CKD_AbsXmlElement;

class CKD_AbsXmlList {
 public:
  virtual ~CKD_AbsXmlList() = default;
  virtual void Append(CKD_AbsXmlElement* element) = 0;
  virtual uint32_t GetCount() const = 0;
  virtual CKD_AbsXmlElement* GetFirst() const = 0;
};
