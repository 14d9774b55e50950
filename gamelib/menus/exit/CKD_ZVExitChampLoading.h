// CKD_ZVExitChampLoading: the page shown while the menus load after a
// championship race run as an instant race: its result, the player's
// place among the riders and the player's race time.
#pragma once

#include "gamelib/menus/exit/CKD_ZVExitRace.h"

class CKD_ZVExitChampLoading : public CKD_ZVExitRace {
 public:
  explicit CKD_ZVExitChampLoading(CKD_ZFlashFile* movie);
  void RefreshPage() override;
  void FillRows() override { FillLinesFrom(m_aoRecords, m_iRiders, m_iPageOffset); }

 protected:
  bool HasNextPage() const override { return m_iPageOffset < m_iRiders - kLines; }

 private:
  int m_iRiders = 0;
};
