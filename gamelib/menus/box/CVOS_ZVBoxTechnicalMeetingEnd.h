// CVOS_ZVBoxTechnicalMeetingEnd ("Menu\box_eng_meeting_end."): the
// meeting's conclusion ("TXT_Question"), introduced by "TXT_intro" when
// it repeats the last applied one. It can only be confirmed: a conclusion
// that costs session time is applied when the session has that time left
// (always in time attack and online championships, and in race sessions),
// else the flow hears "NOTENOUGHTIME"; either way it goes back to the box
// ("BACKTOBOX").
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CDB_TechnicalMeetingTree;

class CVOS_ZVBoxTechnicalMeetingEnd : public CVOS_ZView {
 public:
  explicit CVOS_ZVBoxTechnicalMeetingEnd(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CVOS_ZOText& Conclusion() { return m_oConclusion; }
  CVOS_ZOText& Intro() { return m_oIntro; }
  bool IsChangePending() const { return m_bPending; }

 private:
  void QueueEvent(const char* name);

  CDB_TechnicalMeetingTree* m_poTree = nullptr;
  CVOS_ZOText m_oConclusion{"TXT_Question"};
  CVOS_ZOText m_oIntro{"TXT_intro", "TECHNICAL_MEETING_CONCLUSIONS", 39};
  bool m_bPending = false;
};
