// CKD_ZVGO_Challenge_Acrob ("Menu\SC_ch_acrob."): the HUD of the
// acrobatics challenges: the shared challenge gadgets, the count-down and
// the box of the stunt to perform with its value and target.
#pragma once

#include "gamelib/hud/overprints/CKD_ChallengeOverprint.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_AcrobBox.h"

class CKD_ZVGO_Challenge_Acrob : public CKD_ChallengeOverprint {
 public:
  explicit CKD_ZVGO_Challenge_Acrob(CKD_ZFlashFile* movie) : CKD_ChallengeOverprint(movie) {}
  CKD_ZOGO_AcrobBox& AcrobBox() { return m_oAcrobBox; }

 protected:
  bool BindOwn(CKD_ZPlacedObj* object) override { return m_oAcrobBox.Bind(object); }
  void SetUpOwn() override {
    m_oAcrobBox.SetVehicle(m_poVehicle);
    m_oCountDown.SetShown(true);
    m_oAcrobBox.SetShown(true);
  }

 private:
  CKD_ZOGO_AcrobBox m_oAcrobBox;
};
