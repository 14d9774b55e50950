// CVOS_ZVLegals: the legal notice. It shows the "LEGALS" text and moves the
// game on ("PROCEED") after five seconds during which its movie had the
// input, so a dialog over it holds the count.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CVOS_ZVLegals : public CVOS_ZView {
 public:
  static constexpr float kShowTime = 5.0f;

  explicit CVOS_ZVLegals(CKD_ZFlashFile* movie);

  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* /*transition*/) override { return 2; }

  bool HasRaised() const { return m_bRaised; }

 private:
  CVOS_ZOText m_oLegal{"TXT_legal", "LEGALS", 0};
  float m_fCountdown = kShowTime;
  bool m_bRaised = false;
};
