// CKD_ZVBoxChampStandings ("Menu\box_champ_stats_result."): the
// championship standings in the pit box: eight riders a page with their
// places, nations, bike logos and points, and for three events at a time
// each rider's points in both races. Up and down turn the pages of
// riders, left and right move the events by one. Built once, when the
// page is made: it shows the championship as it stood then. Before the
// first event has results every place shows a dash.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/box/CKD_ZOBoxRemainingTime.h"
#include "gamelib/menus/champ/ChampStandingsRecords.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_ZVBoxChampStandings : public CVOS_ZView {
 public:
  static constexpr int kRows = 8;
  static constexpr int kColumns = CKD_ZOChampionshipRankingRow::kEvents;
  static constexpr int kLogos = 15;
  enum eArrow { kUp, kDown, kLeft, kRight, kArrows };

  explicit CKD_ZVBoxChampStandings(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;

  int32_t GetCurrentPage() const { return m_iPage; }
  // The rider shown at a visible row of the current page (null: none).
  const KDChampStandings::SRiderEntry* RiderAt(int row) const;
  const CKD_ZItemList& Events() const { return m_oEvents; }
  CKD_ZOChampionshipRankingRow& Line(int row, bool player) {
    return player ? m_aoPlayerRows[row >= 0 && row < kRows ? row : 0] : m_aoRows[row >= 0 && row < kRows ? row : 0];
  }
  CVOS_ZOText& Header(int column) { return m_aoHeaders[column >= 0 && column < kColumns ? column : 0]; }
  CKD_ZOBoxRemainingTime& RemainingTime() { return m_oRemainingTime; }
  CKD_ZOMultiStateTextButton& Arrow(int which) { return m_aoArrows[which >= 0 && which < kArrows ? which : 0]; }

 private:
  void Build();
  void ShownRiders(const KDChampStandings::SRiderEntry** riders) const;
  void RefreshRows();
  void RefreshEvents();
  void RefreshArrows();

  CKD_ZOBoxRemainingTime m_oRemainingTime;
  CKD_ZOMultiStateTextButton m_aoArrows[kArrows];
  CKD_ZOChampionshipRankingRow m_aoRows[kRows];
  CKD_ZOChampionshipRankingRow m_aoPlayerRows[kRows];
  CVOS_ZOText m_aoHeaders[kColumns];
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoLogos[kLogos];
  KDChampStandings::SRiderEntry m_aoRiders[KDChampStandings::kRiders];
  KDChampStandings::SEventEntry m_aoEventRecords[KDChampStandings::kEvents];
  CKD_ZItemList m_oStandings{kRows, false, KDChampStandings::kRiders};
  CKD_ZItemList m_oEvents{kColumns, false, KDChampStandings::kEvents};
  int32_t m_iPage = 0;
};
