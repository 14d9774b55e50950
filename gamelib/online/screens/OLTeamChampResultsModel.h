// OLTeamChampResultsModel: the team standings of an online team
// championship, a row per team in standings order: place, team name, the
// points of the window's three rounds, the total and the team's icon.
#pragma once

#include "gamelib/online/screens/OLChampResultsModel.h"

class OLTeamChampResultsModel : public OLChampResultsModelBase {
 public:
  using OLChampResultsModelBase::OLChampResultsModelBase;

  int GetImageColumnCount() override { return 2; }
  int GetLast() override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;
};
