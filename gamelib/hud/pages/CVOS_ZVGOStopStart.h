// CVOS_ZVGOStopStart ("Menu\GO_StopStart."): the start page of sessions
// that start from the pit lane or standing (time attack, practice,
// qualifying, some challenges). It is the start page with its layouts and
// a black fade; the menu player's pad message waits while the fade shows.
#pragma once

#include "gamelib/hud/pages/CKD_GameMain.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class CVOS_ZVGOStopStart : public CKD_GameMain {
 public:
  explicit CVOS_ZVGOStopStart(CKD_ZFlashFile* movie) : CKD_GameMain(movie) {}

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  // The fade rule both grid pages share: the pad message is allowed once
  // the fade has gone, held back while it shows.
  static void FollowFade(const CKD_ZOGOImage& fade, bool* wasVisible);

 private:
  CKD_ZOGOImage m_oFade{"IMG_fade_black"};
  bool m_bFadeVisible = false;
};
