// ZTK_OLPlayersListRankModel: the lobby's players table ordered by the
// race standings spectators receive. Column 0 is the place; everything
// else comes from the wrapped players model at the ranked row. Outside
// the lobby and game start the matchmaker's order stands.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

namespace ONLINE {
class OnlineManagerBase;
struct RaceStandingEntry;
}  // namespace ONLINE

class ZTK_OLPlayersListRankModel : public ZTK_ListModel {
 public:
  static constexpr int kRows = 16;

  // Neither is owned; the wrapped model outlives this one.
  ZTK_OLPlayersListRankModel(ONLINE::OnlineManagerBase* manager, ZTK_ListModel* players);

  void UpdateOrder();
  // The rows in the list's order, each its standing (null without one):
  // the first `count` become ranked rows, players without a standing after
  // the ranked ones in list order; later table entries stay.
  static void RankRows(const std::vector<const ONLINE::RaceStandingEntry*>& standings, uint32_t count,
                       int order[kRows]);
  int GetOrder(int row) const { return row >= 0 && row < kRows ? m_aiOrder[row] : row; }

  int GetItemStyle(int row) override { return m_poPlayers->GetItemStyle(GetOrder(row)); }
  int GetTextColumnCount() override { return m_poPlayers->GetTextColumnCount(); }
  int GetImageColumnCount() override { return m_poPlayers->GetImageColumnCount(); }
  int GetTimeColumnCount() override { return m_poPlayers->GetTimeColumnCount(); }
  int GetFirst() override { return m_poPlayers->GetFirst(); }
  int GetLast() override { return m_poPlayers->GetLast(); }
  int Next(int row) override { return m_poPlayers->Next(row); }
  int Prev(int row) override { return m_poPlayers->Prev(row); }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override {
    return m_poPlayers->GetItemImage(GetOrder(row), column, image);
  }

 private:
  ONLINE::OnlineManagerBase* m_poManager;
  ZTK_ListModel* m_poPlayers;
  int m_aiOrder[kRows];
};
