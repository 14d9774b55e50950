// CKD_ZVExitRace: the base of the pages shown while the game leaves a race
// and loads the menus again. It is a loading screen that also shows a
// result table, ten row pairs a page (a normal row and the player's own
// row for each line, at most one of the two active). While the menus load
// a table longer than a page turns by itself every nine seconds, forward
// to the last page and back; once loading is done the confirm button and,
// for long tables, the arrows appear, and left and right turn the pages.
// The variants fill the 27 row records and say how far a page may go.
#pragma once

#include "gamelib/menus/front/CKD_ZVLoading.h"
#include "gamelib/menus/widgets/CKD_ZOStandingRow.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

class CDB_Pilot;
class CDB_Ranking;

class CKD_ZVExitRace : public CKD_ZVLoading {
 public:
  static constexpr int kLines = 10;
  static constexpr int kRecords = 27;
  static constexpr int kLogos = 15;
  static constexpr float kPagingInterval = 9.0f;

  explicit CKD_ZVExitRace(CKD_ZFlashFile* movie);
  ~CKD_ZVExitRace() override;

  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;

  // Shows the current page (arrows, page number) and fills its rows.
  virtual void RefreshPage();
  // The ten row pairs from the records of the current page.
  virtual void FillRows() {}

  int GetPageOffset() const { return m_iPageOffset; }
  int GetRowCount() const { return m_iRowCount; }
  bool IsAutoPaging() const { return m_bAutoPaging; }
  const SKD_ZOStandingRowData& Record(int i) const { return m_aoRecords[i]; }
  CKD_ZOStandingRow& NormalRow(int line) { return m_aoRows[line]; }
  CKD_ZOStandingRow& PlayerRow(int line) { return m_aoPlayerRows[line]; }
  CKD_ZOTextButton& NextArrow() { return m_oNext; }
  CKD_ZOTextButton& PreviousArrow() { return m_oPrevious; }
  CVOS_ZOText& PageText() { return m_oPage; }
  CVOS_ZOText& PageCountText() { return m_oPageOf; }
  CVOS_ZOText& PlayerPositionText() { return m_oYourNum; }
  CVOS_ZOText& RiderCountText() { return m_oOpNum; }
  CKD_ZOTime& LapRecord() { return m_oLapRecord; }
  CKD_ZOTime& PlayerTime() { return m_oYourTime; }

  // Half a hundredth away from zero, then cut to whole hundredths: the
  // difference of two times as the player reads them off the page.
  static float GapOf(float time, float reference);

 protected:
  bool NextPage();
  bool PreviousPage();
  void AutoPage();
  // Whether a right press may turn to the next page.
  virtual bool HasNextPage() const { return m_iPageOffset < m_iRowCount - kLines; }
  // Line i from the records whose position is offset + i (the last such
  // record when several match), among the first count records.
  void FillLinesFrom(const SKD_ZOStandingRowData* records, int count, int offset);
  void ShowLine(int line, const SKD_ZOStandingRowData* record);
  // The "%s_L" logo of each bike of the bike list, given to every row.
  void SetLogoItems();
  // Record i from ranking item i as the offline quick race shows it: the
  // first entry's total time is the reference; the rider's name and team.
  bool FillFromRankingItem(int i, const CDB_Ranking* ranking, int laps, const CDB_Pilot* player);
  static int32_t LogoIndexOf(const CDB_Pilot* rider);
  static int CeilPages(int rows) { return rows > 0 ? (rows + kLines - 1) / kLines : 0; }

  CKD_ZOTextButton m_oNext{"BTN_dx"};
  CKD_ZOTextButton m_oPrevious{"BTN_sx"};
  CVOS_ZOText m_oDate{"TXT_date"};
  CVOS_ZOText m_oDay{"TXT_day"};
  CVOS_ZOText m_oPage{"TXT_page"};
  CVOS_ZOText m_oPageOf{"TXT_page_of"};
  CVOS_ZOText m_oOpNum{"TXT_op_num"};
  CVOS_ZOText m_oYourNum{"TXT_your_num"};
  CKD_ZOTime m_oYourTime{"MOV_your_time"};
  CKD_ZOTime m_oLapRecord{"MOV_lap_record"};
  CKD_ZOStandingRow m_aoRows[kLines];
  CKD_ZOStandingRow m_aoPlayerRows[kLines];
  SKD_ZOStandingRowData m_aoRecords[kRecords];
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoLogos[kLogos];
  int m_iLogoCount = 0;
  int m_iPageOffset = 0;
  int m_iPlayerPosition = 0;
  int m_iRowCount = 0;
  int m_iLaps = 0;
  int m_iTableCount = 1;
  bool m_bAutoPaging = true;
  float m_fPagingTimer = 0.0f;
  int m_iPagingDirection = 0;  // 0 forward, 1 backward
};
