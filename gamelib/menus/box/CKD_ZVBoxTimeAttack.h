// CKD_ZVBoxTimeAttack ("Menu\box_tattack."): the pit box of time attack:
// the five buttons of the weekend box (its engineer button also spelled
// "BTN_engeneer"), the unread-advice marker and the movie's own weather
// text. Leaving works as in the weekend box: after "BTN_race" every press
// is refused and the end of "BTN_go" starts the run. Back from an entry's
// pages the box focuses that entry again (BoxEntryFocus.h).
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/box/CKD_ZVBox.h"

class CKD_ZVBoxTimeAttack : public CVOS_ZView {
 public:
  explicit CKD_ZVBoxTimeAttack(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool OnTransitionEnd(SKD_ZTransition* transition) override;

  CKD_ZOMultiStateTextButton& Button(CKD_ZVBox::eButton b) { return m_aoButtons[b]; }
  bool IsLeaving() const { return m_bLeaving; }

 private:
  NewAdviceBtn m_oAdvice{"MOV_advice"};
  CKD_ZOMultiStateTextButton m_aoButtons[CKD_ZVBox::kButtons];
  // Bound so the movie's weather text stays as the movie has it.
  CVOS_ZOText m_oWeather{"TXT_weather"};
  bool m_bLeaving = false;
  bool m_bEntryFocused = false;  // the entry left from has the focus again
};
