// NET::CStatField: one statistics value (an attribute with the statistic's
// numeric id). Values compare within their type; an invalid value sorts
// after every valid one, so rows without a value end up last whatever the
// order.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/NetAttribute.h"

namespace NET {

class QRB_API CStatField : public NetAttribute {
 public:
  CStatField() = default;
  uint32_t GetFieldId() const { return m_fieldId; }
  void SetFieldId(uint32_t id) { m_fieldId = id; }

  bool operator<(const CStatField& o) const;
  bool operator==(const CStatField& o) const;
  bool operator>(const CStatField& o) const { return !(*this < o) && !(*this == o); }

 private:
  uint32_t m_fieldId = 0;
};

}  // namespace NET
