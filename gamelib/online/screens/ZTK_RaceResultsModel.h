// ZTK_RaceResultsModel: the rows of the online race's results, in the
// standings' order: place, name (literal; "OL_PLAYERNAME_LEFT" once the
// player is no longer known), laps behind or "DNF" or the left notice,
// the team icon, and two times: the total (the leader) or the gap to it,
// and the best lap. Standings come from the peers: a row past them answers
// nothing, a time of 3600 s or more shows empty.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "gamelib/menus/toolkit/ZTK_TimeModel.h"
#include "gamelib/race/SNetRaceResult.h"

namespace ONLINE {
class OnlineManagerBase;
}

class ZTK_RaceResultsModel : public ZTK_ListModel {
 public:
  static constexpr int kMaxRows = 12;
  enum eTextColumn { kPlace, kName, kBike, kLaps };
  enum eTimeColumn { kTotalOrGap, kBestLap };

  explicit ZTK_RaceResultsModel(ONLINE::OnlineManagerBase* manager) : m_poManager(manager) {}

  // The standings shown (copied, at most twelve rows).
  void SetStandings(const std::vector<SNetStanding>& standings);
  const std::vector<SNetStanding>& GetStandings() const { return m_oRows; }

  int GetItemStyle(int row) override;
  int GetTextColumnCount() override { return 4; }
  int GetImageColumnCount() override { return 1; }
  int GetTimeColumnCount() override { return 2; }
  int GetLast() override { return static_cast<int>(m_oRows.size()) - 1; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;
  ZTK_TimeModel* GetItemTime(int row, int column) override;

 private:
  bool Completed(const SNetRaceResult& r) const;

  ONLINE::OnlineManagerBase* m_poManager;
  std::vector<SNetStanding> m_oRows;
  ZTK_TimeModel m_aoTimes[kMaxRows][2];
};
