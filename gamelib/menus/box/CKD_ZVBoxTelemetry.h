// CKD_ZVBoxTelemetry ("Menu\box_telemetry."): the pit box's telemetry
// menu, reached from the engineer: load a saved lap to compare, save the
// recorded lap, delete a saved one ("BTN_load", "BTN_save", "BTN_delete";
// labels "BOX_TELEMETRY_MENU" 0 to 2). Their presses go to the game flow,
// which opens the slot page or the graphs. Save can be pressed only while
// the telemetry manager holds a recorded lap; without one it shows its
// disabled look. The session clock ("MOV_rem_time") stays off here.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_ZVBoxTelemetry : public CVOS_ZView {
 public:
  explicit CKD_ZVBoxTelemetry(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;

  // A lap is recorded: the manager's recorded lap has a time.
  static bool HasRecordedLap();

  CKD_ZOMultiStateTextButton& Load() { return m_oLoad; }
  CKD_ZOMultiStateTextButton& Save() { return m_oSave; }
  CKD_ZOMultiStateTextButton& Delete() { return m_oDelete; }
  CKD_ZMovieInterface& RemainingTime() { return m_oRemainingTime; }

 private:
  CKD_ZOMultiStateTextButton m_oLoad{"BTN_load", "TXT_menu", "BOX_TELEMETRY_MENU", 0};
  CKD_ZOMultiStateTextButton m_oSave{"BTN_save", "TXT_menu", "BOX_TELEMETRY_MENU", 1};
  CKD_ZOMultiStateTextButton m_oDelete{"BTN_delete", "TXT_menu", "BOX_TELEMETRY_MENU", 2};
  CKD_ZMovieInterface m_oRemainingTime{"MOV_rem_time"};
};
