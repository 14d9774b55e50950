// ZVOLEndQualify: the online qualifying's results ("Menu\race_result_mp_
// qual.mwf", "Menu\race_result_mp_team.mwf"): ten rows of the current
// round's qualifying order of the online championship (place, rider, bike
// logo, team icon, lap and gap). Proceeding always leaves.
#pragma once

#include "gamelib/online/screens/ZTK_QualifyResultsModelBase.h"
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"

class ZVOLEndQualify : public ZVOLBaseEndSessionResults {
 public:
  static constexpr int kRows = 10;
  explicit ZVOLEndQualify(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  // The base's table outlives this page's model: it lets go of it first.
  ~ZVOLEndQualify() override { m_oTable.SetModel(nullptr); }
  void RefreshResults() override { m_oResults.NotifyChanged(); }
  ZTK_QualifyCHResultsModel& Results() { return m_oResults; }

 private:
  ZTK_QualifyCHResultsModel m_oResults;
};
