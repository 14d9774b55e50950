// CVOS_ZVExtraAlfaMito: the sponsor car's page of the extras
// ("Menu\extra_alfa_mito"): its cars in the box, its pictures and its
// videos. Each button stores its media category for the gallery; the
// pictures and the videos also raise "SHOW" (the cars' button is the
// flow's own way to the box's cars).
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CVOS_ZVExtraAlfaMito : public CVOS_ZView {
 public:
  enum eButton { kCars = 0, kPictures, kVideos, kButtons };

  explicit CVOS_ZVExtraAlfaMito(CKD_ZFlashFile* movie);

  int OnTransition(SKD_ZTransition* transition) override;

  CKD_ZOMultiStateTextButton& Button(int b) { return m_aoButtons[b >= 0 && b < kButtons ? b : 0]; }

 private:
  CKD_ZOMultiStateTextButton m_aoButtons[kButtons];
};
