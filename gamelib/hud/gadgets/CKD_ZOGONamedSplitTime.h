// CKD_ZOGONamedSplitTime: a gap with the name of the rider it is measured
// to ("TXT_opponent"). The names of the race's riders are made once and
// precached in the name text; an index outside the race shows no name.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOSplitTime.h"
#include "libs/plyxplayer/ZTextEntry.h"

class CKD_ZOGONamedSplitTime : public CKD_ZOGOSplitTime {
 public:
  static constexpr int kNames = 27;

  explicit CKD_ZOGONamedSplitTime(const char* name);
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;
  void SetName(int32_t rider);
  CVOS_ZOText& NameText() { return m_oName; }

 private:
  CKD_ZTextEntry m_aoNames[kNames];
  CKD_ZTextEntry m_oNoName;
  CVOS_ZOText m_oName{"TXT_opponent"};
  bool m_bPrecached = false;
};
