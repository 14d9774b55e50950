// CKD_ZVBoxTimeAttackRanking ("Menu\box_tattack_stats_player."): the
// track's ten best times for the time attack's weather with the player's
// timed laps of the session ranked among them (a lap equal to a stored
// time comes after it; laps outside the first ten are left out), eight
// rows a page, up and down turning the pages. A panel shows the player's
// best lap of the session, its rank and its gap to the top of the table.
// Built once, when the page is made.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOStandingRow.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

class CKD_ZVBoxTimeAttackRanking : public CVOS_ZView {
 public:
  static constexpr int kRows = 8;
  static constexpr int kStoredTimes = 10;
  static constexpr int kSessionLaps = 20;
  static constexpr int kRecords = 30;
  enum eText { kTrack = 0, kWeather, kRider, kTeam, kPos, kTexts };

  explicit CKD_ZVBoxTimeAttackRanking(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;

  int32_t GetRowCount() const { return m_iRows; }
  int32_t GetPageCount() const { return m_iPages; }
  int32_t GetCurrentPage() const { return m_iPage; }
  // The record at a list index (rows, then the blank fill-ins); null past them.
  const SKD_ZOStandingRowData* Data(int32_t k) const { return k >= 0 && k < m_iListed ? m_apoList[k] : nullptr; }
  bool IsPlayers(int32_t k) const { return k >= 0 && k < m_iListed && m_abPlayer[m_apoList[k] - m_aoRecords]; }
  // The session's best lap (-1: none) and its rank from 0.
  float GetBestLap() const { return m_fBestLap; }
  int32_t GetBestRank() const { return m_iBestRank; }
  CKD_ZOStandingRow& Row(int r, bool player) {
    return player ? m_aoPlayerRows[r >= 0 && r < kRows ? r : 0] : m_aoRows[r >= 0 && r < kRows ? r : 0];
  }
  CVOS_ZOText& Text(int t) { return m_aoTexts[t >= 0 && t < kTexts ? t : 0]; }
  CKD_ZOTime& LapTime() { return m_oLapTime; }
  CKD_ZOTime& DiffTime() { return m_oDiffTime; }
  CKD_ZOTextButton& Arrow(bool down) { return down ? m_oDown : m_oUp; }

 private:
  void Fill();
  void ShowPanel();
  void Show();
  // Inserts a record at list index `at`; false when the list is full.
  bool Insert(int32_t at, SKD_ZOStandingRowData* record);

  CVOS_ZOText m_aoTexts[kTexts];
  CVOS_ZOBitmap m_oTrackLogo{"IMG_track"};
  CVOS_ZOBitmap::CKD_ZOBitmapData m_oTrackLogoItem;
  CKD_ZOTextButton m_oUp{"BTN_up"};
  CKD_ZOTextButton m_oDown{"BTN_down"};
  CKD_ZOTime m_oLapTime{"MOV_lap_time"};
  CKD_ZOTime m_oDiffTime{"MOV_diff_time"};
  CKD_ZOStandingRow m_aoRows[kRows];
  CKD_ZOStandingRow m_aoPlayerRows[kRows];
  SKD_ZOStandingRowData m_aoRecords[kRecords];
  bool m_abPlayer[kRecords] = {};
  SKD_ZOStandingRowData* m_apoList[kRecords] = {};
  int32_t m_iListed = 0;  // records in the list, blank fill-ins too
  int32_t m_iUsed = 0;  // records taken from the pool
  float m_fBestLap = -1.f;
  int32_t m_iBestRank = 0;
  CKD_ZTextEntry m_oPlayerName;
  int32_t m_iRows = 0;
  int32_t m_iPages = 1;
  int32_t m_iPage = 0;
};
