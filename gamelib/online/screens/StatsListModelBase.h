// StatsListModelBase: a leaderboard as a list: row i is place i + 1 of the
// whole leaderboard (at most 999999 places), read from the online service
// a page at a time through the online manager. A row not loaded yet shows
// nothing and asks for the page that holds it; the local player's row is
// highlighted. Listeners hear 0 when a read starts and the list's change
// notification when one ends. OLEloStatsListModel adds the riding style
// and the Elo rating.
#pragma once

#include <cstdint>
#include <memory>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "gamelib/online/EloStatsHelper.h"

namespace ONLINE {
class OnlineManagerBase;
}

class StatsListModelBase : public ZTK_ListModel {
 public:
  static constexpr int32_t kReadStarted = 0;
  static constexpr int kLastRow = 999998;

  StatsListModelBase(ONLINE::OnlineManagerBase* manager, std::shared_ptr<ONLINE::StatsReadingHelper> reading,
                     int rowsPerPage);
  ~StatsListModelBase() override;

  int GetItemStyle(int row) override;
  int GetTextColumnCount() override { return 2; }
  int GetLast() override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  void OnEvent(IObject* source, int32_t event, int32_t value) override;

  // Reads the page that holds row a: from max(0, (a / s + 1) x s - 24).
  virtual void RequestPageOfRow(int row);
  // Queues the reading with the online manager.
  virtual void Read();
  // Starts a read from start (listeners hear kReadStarted first).
  void StartRead(uint32_t start);
  // Withdraws a read not answered yet; its answer, if one comes, is
  // dropped and listeners hear nothing of it.
  void CancelRead();

  ONLINE::StatsReadingHelper& Reading() { return *m_pReading; }
  const ONLINE::OnlineGameStatsContainerBase* Rows() const { return m_pReading->GetContainer(); }
  int GetRowsPerPage() const { return m_iRowsPerPage; }
  void SetReading(bool reading) { m_bReading = reading; }
  bool IsReading() const { return m_bReading; }
  // The local player's place (1-based) among the loaded rows, 0 when not.
  int FindLocalPlace() const;
  // Drops the loaded rows.
  void ClearResults();

 protected:
  const ONLINE::OnlineStatsRowBase* LoadedRow(int row) const;
  bool IsAnswering() const;

  ONLINE::OnlineManagerBase* m_poManager;
  std::shared_ptr<ONLINE::StatsReadingHelper> m_pReading;
  int m_iRowsPerPage;
  bool m_bReading = false;
  // A read of this model is queued and not answered yet.
  bool m_bQueued = false;
  // The start row of the last read (-1: none since the results were
  // cleared).
  int64_t m_iLastStart = -1;
};

class OLEloStatsListModel : public StatsListModelBase {
 public:
  explicit OLEloStatsListModel(ONLINE::OnlineManagerBase* manager, int rowsPerPage = 8);

  int GetTextColumnCount() override { return 4; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  ONLINE::EloStatsHelper& Elo() { return *m_pElo; }

 private:
  std::shared_ptr<ONLINE::EloStatsHelper> m_pElo;
};
