// CVOS_ZVBoxEngineer ("Menu\box_eng."): the race engineer's menu in the
// pit box: the technical meeting, the advices, the bike set-up and the
// telemetry. Meetings are refused in race sessions ("NO_MEETING") and
// after a reference set-up until it is reset ("NEED_RESET"); once the
// weekend is over the meeting and the advices are off, and online or in
// the instant race the telemetry.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

class CVOS_ZVBoxEngineer : public CVOS_ZView {
 public:
  explicit CVOS_ZVBoxEngineer(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CKD_ZOMultiStateTextButton& Technical() { return m_oTechnical; }
  CKD_ZOMultiStateTextButton& Advice() { return m_oAdvice; }
  CKD_ZOMultiStateTextButton& Telemetry() { return m_oTelemetry; }

 private:
  void QueueEvent(const char* name);

  CVOS_ZOText m_oTitleText{"TXT_title"};
  CKD_ZOMultiStateTextButton m_oTechnical{"BTN_technical", "TXT_menu", "ENGINEER_MENU", 0};
  CKD_ZOMultiStateTextButton m_oAdvice{"BTN_advice", "TXT_menu", "ENGINEER_MENU", 1};
  CKD_ZOTextButton m_oSettings;
  CKD_ZOMultiStateTextButton m_oTelemetry{"BTN_tel", "TXT_menu", "ENGINEER_MENU", 3};
};
