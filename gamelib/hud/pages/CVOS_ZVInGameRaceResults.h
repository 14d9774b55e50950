// CVOS_ZVInGameRaceResults ("Menu\race_result."): the finishing order of
// the race that just ended, over the paused track. Two sets of ten rows
// ("MOV_row1" to "MOV_row20") show position, rider, the race time of the
// winner and the gap of the others, laps behind or "DNF"; a rider shows
// "Running" only while the race has not closed his result (a rider still
// out when the race ended has his estimated time). The player's place in
// the whole field and his time stand apart ("TXT_player_pos",
// "MOV_player_time").
// Confirm goes on (to the podium when the player is on it), extra 1 to
// the replay, extra 2 restarts: the game flow reads the PC buttons'
// transitions. The rows are read from the HUD's race once, on opening.
#pragma once

#include <cstdint>

#include "gamelib/menus/results/CVOS_ZVResultBackground.h"
#include "gamelib/menus/widgets/CKD_ZOStandingRow.h"
#include "gamelib/menus/widgets/CKD_ZOTime.h"

class CDB_Pilot;
class IKD_HudRace;
struct SKD_RaceTimeRecord;

class CVOS_ZVInGameRaceResults : public CVOS_ZVResultBackground {
 public:
  static constexpr int kRowsPerSet = 10;
  static constexpr int kRowSets = 2;
  static constexpr int kRows = kRowsPerSet * kRowSets;
  static constexpr int kLogos = 15;  // the bikes of the database, at most

  explicit CVOS_ZVInGameRaceResults(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;

  // Fills the rows and the player's texts from the race in finishing
  // order; rows past the race's riders are cleared and inactive.
  void Fill(const IKD_HudRace* race, int32_t playerVehicle);

  // A time in whole hundredths.
  static int64_t Hundredths(float seconds);

  const SKD_ZOStandingRowData& RowData(int row) const { return m_aoData[row]; }
  CKD_ZOStandingRow& Row(int row) { return m_aoRows[row]; }
  CVOS_ZOText& PlayerPosition() { return m_oPlayerPosition; }
  // The bike logo of a rider's bike among the rows' pictures (-1: none).
  int32_t LogoItemOf(const CDB_Pilot* rider) const;
  int32_t GetLogoCount() const { return m_iLogoCount; }
  // The player's row, -1 when the player is not in the table.
  int32_t GetPlayerRow() const { return m_iPlayerRow; }
  // The player's place in the field (from 0, beyond the rows too), -1
  // when he has none.
  int32_t GetPlayerPlace() const { return m_iPlayerPlace; }
  float GetPlayerTime() const { return m_fPlayerTime; }
  CKD_ZOTime& PlayerTime(int which) { return which ? m_oPlayerTime2 : m_oPlayerTime; }

 protected:
  // Fills the page when it opens (the race results: from the HUD's race).
  virtual void FillRows();
  // Row r shows d (inactive and cleared for a null d).
  void ShowRow(int row, const SKD_ZOStandingRowData* d);
  // The player's place (row, -1 none) and first and second times.
  void ShowPlayer(int32_t row, float time, float secondTime);
  // The row of vehicle v with result t under the leader's result: a
  // classified rider's time and gap, laps behind, "DNF", or still running.
  SKD_ZOStandingRowData RowOf(const IKD_HudRace& race, int32_t v, const SKD_RaceTimeRecord& t,
                              const SKD_RaceTimeRecord* leader) const;

 private:
  // Before the rows: they give their pictures back before the items go.
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoLogos[kLogos];
  int32_t m_iLogoCount = 0;
  CKD_ZOStandingRow m_aoRows[kRows];
  SKD_ZOStandingRowData m_aoData[kRows];
  CVOS_ZOText m_oPlayerPosition{"TXT_player_pos"};
  CKD_ZOTime m_oPlayerTime{"MOV_player_time"};
  CKD_ZOTime m_oPlayerTime2{"MOV_player_time2"};
  int32_t m_iPlayerRow = -1;
  int32_t m_iPlayerPlace = -1;
  float m_fPlayerTime = CKD_ZOTime::kNoTime;
};
