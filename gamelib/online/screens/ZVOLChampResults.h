// ZVOLChampResults: the online championship's standings from the lobby
// ("Menu\mp_stats_champ_result.mwf"): the riders eight to a page with the
// points of three rounds (the current one and the two before at first),
// moved a round at a time with Left and Right or the arrows.
#pragma once

#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/OLChampResultsModel.h"
#include "gamelib/online/screens/OLChampRoundWindow.h"

class ZVOLChampResults : public CKD_ZVOLBaseView {
 public:
  explicit ZVOLChampResults(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  // The table lets go of the page's model first.
  ~ZVOLChampResults() override { m_oTable.SetModel(nullptr); }

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;

  OLChampResultsModel& Model() { return m_oModel; }
  OLChampRoundWindow& Rounds() { return m_oRounds; }
  ZTK_Table& Table() { return m_oTable; }

 private:
  OLChampResultsModel m_oModel;
  ZTK_Table m_oTable;
  ZTK_PagedTable m_oPages;
  OLChampRoundWindow m_oRounds;
  CKD_ZMovieInterface m_oRemainingTime{"MOV_rem_time"};
};
