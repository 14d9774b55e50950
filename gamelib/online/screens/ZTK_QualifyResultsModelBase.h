// ZTK_QualifyResultsModelBase: what the two qualifying tables share: rows
// over a list of online ranking entries (at most twelve), place, name, the
// team icon in a team championship and two times: the entry's lap and,
// from the second row on, the gap to the first row's lap. A time of
// 3600 s or more, none (-1), or a player who left shows empty; a row past
// the entries answers nothing.
//
// ZTK_QualifyCHResultsModel reads the current round's qualifying of the
// online championship; ZTK_QualifyQRResultsModel the online race record's
// live qualifying ranking.
#pragma once

#include <cstdint>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "gamelib/menus/toolkit/ZTK_TimeModel.h"

class CDB_OLRankingItem;
struct CDB_OLPlayer;

namespace ONLINE {
class OnlineManagerBase;
}

class ZTK_QualifyResultsModelBase : public ZTK_ListModel {
 public:
  static constexpr int kMaxRows = 12;
  enum eTextColumn { kPlace, kName };
  enum eImageColumn { kBikeLogo, kTeam };
  enum eTimeColumn { kLapTime, kGap };

  explicit ZTK_QualifyResultsModelBase(ONLINE::OnlineManagerBase* manager) : m_poManager(manager) {}

  int GetTextColumnCount() override { return 2; }
  int GetImageColumnCount() override { return 2; }
  int GetTimeColumnCount() override { return 2; }
  int GetLast() override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;
  ZTK_TimeModel* GetItemTime(int row, int column) override;

 protected:
  // The entries shown and their count (null: none).
  virtual const CDB_OLRankingItem* Entries(int* count) const = 0;
  // The player's name is shown only while the session still knows him.
  virtual bool NameNeedsSession() const { return false; }
  const CDB_OLRankingItem* Entry(int row) const;
  static const CDB_OLPlayer* PlayerOf(const CDB_OLRankingItem& entry);
  static uint64_t PlayerIdOf(const CDB_OLPlayer& player);
  bool IsKnownToSession(const CDB_OLPlayer& player) const;
  // The entry's lap when it counts (none: false).
  static bool LapOf(const CDB_OLRankingItem& entry, float* seconds);

  ONLINE::OnlineManagerBase* m_poManager;
  ZTK_TimeModel m_aoTimes[kMaxRows][2];
};

class ZTK_QualifyCHResultsModel : public ZTK_QualifyResultsModelBase {
 public:
  using ZTK_QualifyResultsModelBase::ZTK_QualifyResultsModelBase;

 protected:
  const CDB_OLRankingItem* Entries(int* count) const override;
  bool NameNeedsSession() const override { return true; }
};

class ZTK_QualifyQRResultsModel : public ZTK_QualifyResultsModelBase {
 public:
  using ZTK_QualifyResultsModelBase::ZTK_QualifyResultsModelBase;
  // The local player's row is highlighted unless he left.
  int GetItemStyle(int row) override;

 protected:
  const CDB_OLRankingItem* Entries(int* count) const override;
};
