// CVOS_ZVStartView: the start page ("press start"). Any key starts the
// game ("BTN_start"); OK or start also make the pressing pad the menu's and
// the game's first pad. Cancel or back ask to quit. Two minutes without
// input fall into the attract mode ("ATTRACT" to the game flow), again
// after each further two minutes.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CVOS_ZVStartView : public CVOS_ZView {
 public:
  static constexpr float kIdleLimit = 120.0f;

  explicit CVOS_ZVStartView(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;

  float GetIdleTime() const { return m_fIdle; }
  // The idle time that posts the next attract demo (the default comes back
  // once it is posted, or once the page is left); scripted runs shorten it.
  static void SetIdleLimit(float seconds);
  CKD_ZOTextButton& StartButton() { return m_oStart; }

 private:
  void RaiseStart();
  void RefreshPads();

  CKD_ZOTextButton m_oStart{"BTN_start"};
  CKD_ZMovieInterface m_oQaMessage{"TXT_msg"};
  float m_fIdle = 0.0f;
};
