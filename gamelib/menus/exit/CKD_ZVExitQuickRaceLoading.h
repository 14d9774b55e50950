// CKD_ZVExitQuickRaceLoading: the page shown while the menus load after a
// quick or instant race: the race's result, the player's line in its own
// colours and the player's best lap.
#pragma once

#include "gamelib/menus/exit/CKD_ZVExitRace.h"

class CKD_ZVExitQuickRaceLoading : public CKD_ZVExitRace {
 public:
  explicit CKD_ZVExitQuickRaceLoading(CKD_ZFlashFile* movie);
  void FillRows() override { FillLinesFrom(m_aoRecords, m_iRowCount, m_iPageOffset); }
};
