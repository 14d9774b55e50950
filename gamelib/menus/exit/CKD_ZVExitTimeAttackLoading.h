// CKD_ZVExitTimeAttackLoading: the page shown while the menus load after a
// time attack: the track's ten best times with the run's laps in, the
// holder of the best one, and the place the run's best lap took among
// them (the player's line and number) when it got in.
#pragma once

#include "gamelib/database/roster/SDB_RecordsMng.h"
#include "gamelib/menus/exit/CKD_ZVExitRace.h"

class CKD_ZVExitTimeAttackLoading : public CKD_ZVExitRace {
 public:
  explicit CKD_ZVExitTimeAttackLoading(CKD_ZFlashFile* movie);

  void RefreshPage() override;
  void FillRows() override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CVOS_ZOText& PlaceText() { return m_oPos; }
  CVOS_ZOText& HolderText() { return m_oRider; }
  CVOS_ZOBitmap& PlayerLogo() { return m_oLogoBike; }
  CKD_ZOTime& BestTime() { return m_oLapTime; }
  const SDB_RecordsMng& Records() const { return m_oBestTimes; }

 protected:
  bool HasNextPage() const override { return false; }

 private:
  void Fill();
  // How many records of that time and driver the table held before the run.
  int HeldBefore(const SKD_TrackRecord& record) const;

  CKD_ZOTime m_oLapTime{"MOV_lap_time"};
  CVOS_ZOText m_oRider{"TXT_rider"};
  CVOS_ZOText m_oPos{"TXT_pos"};
  SDB_RecordsMng m_oBestTimes{1};
  SDB_RecordsMng m_oBefore{1};
  CVOS_ZOBitmap m_oLogoBike{"IMG_logo_bike"};
};
