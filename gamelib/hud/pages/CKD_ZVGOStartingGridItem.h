// CKD_ZVGOStartingGridItem: one row of the starting grid ("MOV_pos<n>"):
// the grid place, the rider's name and qualifying time. A row with a rider
// is active; an empty row shows "EMPTY_STRING" and is inactive.
#pragma once

#include <cstdint>

#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZVGOStartingGridItem : public CKD_ZMovieInterface {
 public:
  CKD_ZVGOStartingGridItem() = default;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;
  // A rider (name as literal text, null for none), its place and its time
  // (-1: none, the time text is hidden).
  void Fill(const char16_t* rider, int32_t position, float time);
  void FillEmpty();
  bool IsFilled() const { return m_bFilled; }
  CVOS_ZOText& Position() { return m_oPosition; }
  CVOS_ZOText& Rider() { return m_oRider; }
  CVOS_ZOText& Time() { return m_oTime; }

 private:
  CVOS_ZOText m_oPosition{"TXT_pos"};
  CVOS_ZOText m_oRider{"TXT_rider"};
  CVOS_ZOText m_oTime{"TXT_time"};
  CVOS_ZOText m_oBike{"TXT_bike"};
  bool m_bFilled = false;
};
