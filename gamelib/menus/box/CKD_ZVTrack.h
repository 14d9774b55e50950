// CKD_ZVTrack ("Menu\box_track."): the pit box's track menu: the track
// sheet, the session's standings and the session choice, each a button
// whose transition goes to the game flow. The online lobby's countdown
// ("MOV_rem_time") has no session here and stays off.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_ZVTrack : public CVOS_ZView {
 public:
  enum eButton { kTrackInfo, kStats, kSession, kButtons };

  explicit CKD_ZVTrack(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;

  CKD_ZOMultiStateTextButton& Button(int which) { return m_aoButtons[which >= 0 && which < kButtons ? which : 0]; }
  CKD_ZMovieInterface& RemainingTime() { return m_oRemainingTime; }

 private:
  CKD_ZOMultiStateTextButton m_aoButtons[kButtons];
  CKD_ZMovieInterface m_oRemainingTime{"MOV_rem_time"};
};
