// CKD_ZVGO_Challenge_AccBrake ("Menu\SC_ch_accbrake."): the HUD of the
// acceleration and braking challenges: the shared challenge gadgets, the
// braking bar and the speed-check bar as the challenge sets them, and the
// count-down only when the challenge keeps one.
#pragma once

#include "gamelib/hud/overprints/CKD_ChallengeOverprint.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBreakingBar.h"
#include "gamelib/hud/gadgets/CKD_ZOGOCheckSpeedBar.h"

class CKD_ZVGO_Challenge_AccBrake : public CKD_ChallengeOverprint {
 public:
  explicit CKD_ZVGO_Challenge_AccBrake(CKD_ZFlashFile* movie);
  void Update(float dt) override;

  CKD_ZOGOBreakingBar& BrakingBar() { return m_oBrakingBar; }
  CKD_ZOGOCheckSpeedBar& CheckSpeedBar() { return m_oCheckSpeed; }

 protected:
  bool BindOwn(CKD_ZPlacedObj* object) override {
    return m_oBrakingBar.Bind(object) || m_oCheckSpeed.Bind(object);
  }
  void SetUpOwn() override;

 private:
  CKD_ZOGOBreakingBar m_oBrakingBar;
  CKD_ZOGOCheckSpeedBar m_oCheckSpeed;
  // Whether this challenge shows its count-down, decided at opening.
  bool m_bCountDown = false;
};
