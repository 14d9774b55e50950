// CKD_ZVGO_Challenge_Time ("Menu\SC_ch_time."): the HUD of the timed
// challenges: the shared challenge gadgets with the count-down always
// shown and, when the challenge asks for it, the racing line tinted by the
// player's pace.
#pragma once

#include "gamelib/hud/overprints/CKD_ChallengeOverprint.h"

class CKD_ZVGO_Challenge_Time : public CKD_ChallengeOverprint {
 public:
  explicit CKD_ZVGO_Challenge_Time(CKD_ZFlashFile* movie) : CKD_ChallengeOverprint(movie) {}
  void Update(float dt) override;

 protected:
  void SetUpOwn() override { m_oCountDown.SetShown(true); }
};
