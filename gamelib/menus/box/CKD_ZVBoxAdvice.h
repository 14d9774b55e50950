// CKD_ZVBoxAdvice ("Menu\box_eng_meeting_advice_sel."): one advice of the
// engineer, the advice manager's current one: the session it came in, its
// time, its title and its text. Opening marks it read; leaving (confirm or
// back) removes an advice that is shown only once.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CDB_RaceAdvice;

class CKD_ZVBoxAdvice : public CVOS_ZView {
 public:
  enum eText { kSession = 0, kDate, kTitle, kAdvice, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_session", "TXT_date", "TXT_title", "TXT_advice"};

  explicit CKD_ZVBoxAdvice(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CVOS_ZOText& Text(eText t) { return m_aoTexts[t]; }

 private:
  CVOS_ZOText m_aoTexts[kTexts];
  CDB_RaceAdvice* m_poAdvice = nullptr;
};
