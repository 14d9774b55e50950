// The online championship's standings as table rows, over the database's
// online championship. OLChampResultsModelBase keeps the window of three
// consecutive rounds the table shows (setting it tells the table); the
// local player's row is highlighted. OLChampResultsModel has a row per
// rider in standings order: place, name (the left notice once the rider
// is no longer in the session), the points of the three rounds (empty for
// rounds not yet run), the total; the team icon in a team championship and,
// from the second round on, the arrow of the change of place. Rows past
// the standings answer nothing.
#pragma once

#include <cstdint>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

class CDB_OLChampionship;

namespace ONLINE {
class OnlineManagerBase;
}

class OLChampResultsModelBase : public ZTK_ListModel {
 public:
  static constexpr int kRounds = 3;  // round columns shown at once
  enum eTextColumn { kPlace, kName, kRound1, kRound2, kRound3, kTotal };

  explicit OLChampResultsModelBase(ONLINE::OnlineManagerBase* manager) : m_poManager(manager) {}

  // The first round shown (0 or more).
  void SetFirstRound(int first);
  int GetFirstRound() const { return m_iFirst; }
  // The window after a race (the three rounds just run) or in the lobby
  // (the current round and the two before).
  void SetInitialWindow(bool afterRace);
  int GetRoundCount() const;
  int GetRoundsPlayed() const;
  bool CanScrollLeft() const { return m_iFirst > 0; }
  bool CanScrollRight() const { return GetRoundCount() >= m_iFirst + kRounds; }

  int GetTextColumnCount() override { return 6; }

 protected:
  CDB_OLChampionship* Championship() const;
  // Points of one of the window's rounds, or the empty text when it has
  // not been run.
  bool RoundText(int column, int32_t points, CKD_ZTextEntry& text) const;
  int RoundOf(int column) const { return m_iFirst + column - kRound1; }

  ONLINE::OnlineManagerBase* m_poManager;
  int m_iFirst = 0;
};

class OLChampResultsModel : public OLChampResultsModelBase {
 public:
  using OLChampResultsModelBase::OLChampResultsModelBase;

  int GetImageColumnCount() override { return 3; }
  int GetLast() override;
  int GetItemStyle(int row) override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;
};
