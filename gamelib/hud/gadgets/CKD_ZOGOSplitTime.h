// CKD_ZOGOSplitTime: a signed gap in a HUD clip ("MOV_Split_time" unless
// the owner names it). Under a minute the minutes stay empty and the sign
// stands in the separator's place; from a minute on the separator shows
// an apostrophe and the minutes carry the sign. 10 minutes or more show
// 9'59.99.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

class CKD_ZOGOSplitTime : public CKD_ZOGOTime {
 public:
  explicit CKD_ZOGOSplitTime(const char* name = "MOV_Split_time");

  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetGap(float seconds);
  CVOS_ZOText& Separator() { return m_oSeparator; }

 protected:
  CVOS_ZOText m_oSeparator{"TXT_minbar"};
};
