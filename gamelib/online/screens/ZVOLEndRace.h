// ZVOLEndRace: the online race's results ("Menu\race_result_mp_qr.mwf",
// "Menu\race_result_mp_team_qr.mwf"): ten rows of the race's standings.
// Proceeding goes to the championship standings in a championship
// ("VIEW_CHAMP_RES"), otherwise leaves.
#pragma once

#include "gamelib/online/screens/ZTK_RaceResultsModel.h"
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"

class ZVOLEndRace : public ZVOLBaseEndSessionResults {
 public:
  static constexpr int kRows = 10;
  explicit ZVOLEndRace(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  // The base's table outlives this page's model: it lets go of it first.
  ~ZVOLEndRace() override { m_oTable.SetModel(nullptr); }
  void Proceed() override;
  void RefreshResults() override;
  ZTK_RaceResultsModel& Results() { return m_oResults; }

 private:
  ZTK_RaceResultsModel m_oResults;
};
