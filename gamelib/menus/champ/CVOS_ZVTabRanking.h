// CVOS_ZVTabRanking: the championship menu's standings tab
// ("Menu\champ_stats"): the 27 riders with their points, six at a time, and
// for three events at a time each rider's points in both races. The up and
// down arrows page the riders, left and right the events. Built once, when
// the tab is made: it shows the championship as it stood then. Before the
// season starts every place shows a dash and the player's rider comes last.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/champ/ChampStandingsRecords.h"
#include "gamelib/menus/toolkit/CKD_ZItemList.h"
#include "gamelib/menus/widgets/CKD_ZOChampionshipRankingRow.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CVOS_ZVTabRanking : public CKD_ZVTabView {
 public:
  static constexpr int kRiders = KDChampStandings::kRiders;
  static constexpr int kEvents = KDChampStandings::kEvents;
  static constexpr int kRows = 6;
  static constexpr int kColumns = CKD_ZOChampionshipRankingRow::kEvents;
  enum eArrow { kUp, kDown, kLeft, kRight, kArrows };

  using SRiderEntry = KDChampStandings::SRiderEntry;
  using SEventEntry = KDChampStandings::SEventEntry;

  explicit CVOS_ZVTabRanking(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  void ShowPcButtons() override;
  bool BeginEdit() override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  const CKD_ZItemList& Standings() const { return m_oStandings; }
  const CKD_ZItemList& Events() const { return m_oEvents; }
  const SRiderEntry* RiderAt(int row) const;
  CKD_ZOChampionshipRankingRow& Line(int row, bool player) {
    return player ? m_aoPlayerRows[row >= 0 && row < kRows ? row : 0] : m_aoRows[row >= 0 && row < kRows ? row : 0];
  }
  CVOS_ZOText& Header(int column) { return m_aoHeaders[column >= 0 && column < kColumns ? column : 0]; }
  CKD_ZOMultiStateTextButton& Arrow(int which) { return m_aoArrows[which >= 0 && which < kArrows ? which : 0]; }
  int GetLastEventWithResults() const { return m_iLastEvent; }

 private:
  void BuildRecords();
  void ResetLists();
  void ShownRiders(const SRiderEntry** riders) const;
  void RefreshRows();
  void RefreshEvents();
  void RefreshArrows();

  CKD_ZOMultiStateTextButton m_aoArrows[kArrows];
  CKD_ZOChampionshipRankingRow m_aoRows[kRows];
  CKD_ZOChampionshipRankingRow m_aoPlayerRows[kRows];
  CVOS_ZOText m_aoHeaders[kColumns];
  SRiderEntry m_aoRiders[kRiders];
  SEventEntry m_aoEventRecords[kEvents];
  CKD_ZItemList m_oStandings{kRows, false, kRiders};
  CKD_ZItemList m_oEvents{kColumns, false, kEvents};
  int m_iLastEvent = 0;
};
