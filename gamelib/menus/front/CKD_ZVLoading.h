// CKD_ZVLoading: the base of the loading screens. It waits for the player
// to come back from render-only mode ("ZMODE_TRM_ONLYR" queued on every
// movie) and for the render side to have moved on, then hides its loading
// animation and either lets the game go on ("ZMODE_NORMAL") or shows the
// confirm button for the player to press, with the focus on it. The end of the loading movie
// never ends the screen. While one lives, the application knows it.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CKD_ZVLoading : public CVOS_ZView {
 public:
  explicit CKD_ZVLoading(CKD_ZFlashFile* movie);
  ~CKD_ZVLoading() override;

  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  bool IsWaiting() const { return m_bWaiting; }
  CKD_ZMovieInterface& LoadingAnimation() { return m_oLoading; }
  CVOS_ZOText& UnitText() { return m_oUnit; }

  // The modes whose loading screens go on without the player's press:
  // attract and the two online modes.
  static bool GoesOnByItself(int mode) { return mode == 8 || mode == 10 || mode == 11; }

 protected:
  void QueueEvent(const char* name);
  // Waiting, and the render side has let go of the loading movie (its
  // buffer index moved on) or this runs on the application's own thread.
  bool IsWaitOver() const;
  // Shows the confirm button and gives it the focus.
  void ShowConfirm();

  bool m_bWaiting = false;
  int m_iCapturedIndex = -1;
  CKD_ZMovieInterface m_oLoading{"MOV_loading"};
  CVOS_ZOText m_oUnit{"TXT_unit"};
};
