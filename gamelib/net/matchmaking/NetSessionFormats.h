// The create and query formats with which the online layer describes a
// session to host and the sessions it wants to find. The attribute
// container holds the custom server keys to advertise (create) or to
// match (query).
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/NetAttribute.h"

namespace NET {

enum eSessionMatchType : int32_t { MATCH_NONE = 0, MATCH_STANDARD = 1, MATCH_UNSET = 2 };

class QRB_API CNetSessionCreateFormatBase : public NetAttributes {
 public:
  eSessionMatchType m_matchType = MATCH_UNSET;
  int32_t m_gameType = -1;
  bool m_joinInProgress = false;
  bool m_secondFlag = true;  // the online layer's; not read here
  bool m_privateSlotWish = false;
  uint32_t m_publicSlots = 0;
  uint32_t m_privateSlots = 0;
};

class QRB_API COLS_NetSessionCreateFormat : public CNetSessionCreateFormatBase {
 public:
  bool m_useStats = false;
};

// A query attribute paired with its key name, as the comparison sees it.
struct CNetProperty {
  const char* name = nullptr;
  const NetAttribute* attribute = nullptr;
};

class QRB_API CNetSessionQueryFormatBase : public NetAttributes {
 public:
  eSessionMatchType m_matchType = MATCH_UNSET;
  int32_t m_gameType = -1;
  int32_t m_thirdValue = -1;  // the online layer's; not read here
  uint32_t m_maxPlayers = 0;  // 0: any
  int32_t m_fifthValue = 0;   // the online layer's; not read here
};

class QRB_API COLS_NetSessionQueryFormat : public CNetSessionQueryFormatBase {
 public:
  using Compare = bool (*)(const CNetProperty& wanted, const NetAttribute& found);
  static bool DefaultCompare(const CNetProperty& wanted, const NetAttribute& found) {
    return wanted.attribute && wanted.attribute->Equals(found);
  }
  Compare m_compare = &DefaultCompare;
};

}  // namespace NET
