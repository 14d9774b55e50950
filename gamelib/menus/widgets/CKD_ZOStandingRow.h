// CKD_ZOStandingRow: one line of a session result or standings table:
// position, rider, team, a status (did not finish, still running, laps
// behind) or the gap, the time and the bike logo; SKD_ZOStandingRowData is
// what a line shows.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOTime.h"
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"

struct SKD_ZOStandingRowData {
  SKD_ZOStandingRowData() { Reset(); }
  void Reset();

  CKD_ZTextEntry rider;
  CKD_ZTextEntry team;
  uint8_t gapSignShown = 1;
  uint8_t stillRunning = 0;
  uint8_t didNotFinish = 0;
  int32_t lapsBehind = 0;
  int32_t position = -1;  // from 0
  int32_t logoItem = -1;
  uint8_t noGapSign = 0;
  float gap = CKD_ZOTime::kNoTime;
  float time = CKD_ZOTime::kNoTime;
};

class CKD_ZOStandingRow : public CKD_ZMovieInterface {
 public:
  explicit CKD_ZOStandingRow(const char* name = nullptr);

  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetRow(const SKD_ZOStandingRowData& data);
  void ClearRow() { SetRow(SKD_ZOStandingRowData()); }
  void SetHideMissingTime(bool hide) { m_bHideMissingTime = hide; }
  void SetHideMissingGap(bool hide) { m_bHideMissingGap = hide; }
  void SetObeyNoGapSign(bool obey) { m_bObeyNoGapSign = obey; }

  CVOS_ZOText& Position() { return m_oPosition; }
  CVOS_ZOText& Rider() { return m_oRider; }
  CVOS_ZOText& Team() { return m_oTeam; }
  CVOS_ZOText& Status() { return m_oStatus; }
  CKD_ZOTime& Gap() { return m_oGap; }
  CKD_ZOTime& Time() { return m_oTime; }
  // The logo's picture items (the page's, shown by number).
  CVOS_ZOBitmap& Logo() { return m_oLogo; }

 private:
  CVOS_ZOText m_oPosition{"TXT_pos"};
  CVOS_ZOText m_oRider{"TXT_rider"};
  CVOS_ZOText m_oTeam{"TXT_team"};
  CVOS_ZOText m_oStatus{"TXT_Lap"};
  CKD_ZOTime m_oGap{"MOV_diff_time"};
  CKD_ZOTime m_oTime{"MOV_lap_time"};
  CKD_ZOTime m_oGap2{"MOV_diff_time"};
  CKD_ZOTime m_oTime2{"MOV_lap_time"};
  CVOS_ZOBitmap m_oLogo{"IMG_logo_bike"};
  CKD_ZMovieInterface m_oUnused1{"_NOT_USED_"};
  CKD_ZMovieInterface m_oUnused2{"_NOT_USED_"};
  bool m_bHideMissingTime = false;
  bool m_bHideMissingGap = false;
  bool m_bObeyNoGapSign = false;
};
