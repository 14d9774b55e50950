// CKD_ZVBoxWeekendRanking ("Menu\box_we_race_session_result."): the
// ranking of any session of the current weekend, chosen with the session
// switch on "BTN_track1", eight rows a page, up and down turning the
// pages. The rows are built again every frame, so the ranking follows the
// running session. Riders out of a superpole show in the eliminated
// styles; after a race the winner's total stands in the gap column and the
// others' gaps to it, lapped riders their laps, riders without a total
// "DNF". The player's place and time are shown apart; "PCBTN_EXTRA2" skips
// ahead in the session (practices, qualifying, superpole, warm-up).
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/box/BoxRankings.h"
#include "gamelib/menus/box/CKD_ZOBoxRemainingTime.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CKD_ZOStandingRow.h"
#include "gamelib/menus/widgets/CKD_ZOStatsLabelSwitch.h"

class CKD_ZVBoxWeekendRanking : public CVOS_ZView {
 public:
  static constexpr int kRows = KDBoxRanking::kRowsPerPage;
  enum eStyle { kNormal = 0, kPlayer, kOut, kPlayerOut, kStyles };
  enum eText { kDate = 0, kDay, kYourNum, kRowCount, kTexts };

  explicit CKD_ZVBoxWeekendRanking(CKD_ZFlashFile* movie);

  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;

  void Fill();
  void Show();

  int32_t GetRowCount() const { return m_iRows; }
  int32_t GetPageCount() const { return m_iPages; }
  int32_t GetCurrentPage() const { return m_iPage; }
  const SKD_ZOStandingRowData& Data(int32_t k) const { return m_aoData[k >= 0 && k < KDBoxRanking::kMaxRows ? k : 0]; }
  CKD_ZOStandingRow& Row(int style, int r) {
    return m_aaoRows[style >= 0 && style < kStyles ? style : 0][r >= 0 && r < kRows ? r : 0];
  }
  CKD_ZOStatsLabelSwitch& Sessions() { return m_oSwitch; }
  CKD_ZOMultiStateTextButton& Arrow(bool down) { return down ? m_oDown : m_oUp; }
  CVOS_ZOText& Text(int t) { return m_aoTexts[t >= 0 && t < kTexts ? t : 0]; }
  CKD_ZOTime& YourTime() { return m_oYourTime; }
  CKD_ZOBoxRemainingTime& RemainingTime() { return m_oRemainingTime; }

 private:
  CKD_ZOBoxRemainingTime m_oRemainingTime;
  CKD_ZOMultiStateTextButton m_oSession;
  CKD_ZORowClip m_oSessionClip;
  CKD_ZOStatsLabelSwitch m_oSwitch{"BTN_right", "BTN_left", "TXT_value"};
  CVOS_ZOText m_aoTexts[kTexts];
  CKD_ZOTime m_oYourTime{"MOV_your_time"};
  CKD_ZOMultiStateTextButton m_oUp{"BTN_up"};
  CKD_ZOMultiStateTextButton m_oDown{"BTN_down"};
  CKD_ZOStandingRow m_aaoRows[kStyles][kRows];
  SKD_ZOStandingRowData m_aoData[KDBoxRanking::kMaxRows];
  bool m_abPlayer[KDBoxRanking::kMaxRows] = {};
  KDBoxRanking::SKD_RankingPage m_oPage;
  int32_t m_iRows = 0;
  int32_t m_iPages = 1;
  int32_t m_iPage = 0;
};
