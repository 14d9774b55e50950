// ZTK_OnlineChampionshipTeamModel: the six teams a rider of an online team
// championship can ride for: row r shows column r of "OL_TEAM_NAMES" and,
// while the online championship is a team championship, the picture
// "team01" to "team06".
#pragma once

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

class ZTK_OnlineChampionshipTeamModel : public ZTK_ListModel {
 public:
  static constexpr int kTeams = 6;

  int GetTextColumnCount() override { return 1; }
  int GetImageColumnCount() override { return 1; }
  int GetLast() override { return kTeams - 1; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;
};
