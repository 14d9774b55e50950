// CKD_ZVExitWELoading: the page shown while the menus load after a session
// of a race weekend: the ranking of the session just run and those of the
// earlier sessions of its kind (both qualifyings, the superpole's three
// runs, both races), up to three tables one after the other, each page
// titled with its session. After a second session of a kind the page
// opens on the first page of the session just run.
#pragma once

#include "gamelib/menus/exit/CKD_ZVExitRace.h"

class CDB_WeekEndMng;

class CKD_ZVExitWELoading : public CKD_ZVExitRace {
 public:
  static constexpr int kTables = 3;
  static constexpr int kPages = 9;
  // The page title of the ranking after the weekend: left as it is.
  static constexpr uint16_t kNoTitle = 0xffff;

  // One page of the tables: the title column of "RACE_SESSION", its
  // number (from 1), the table and the first place it shows.
  struct SPage {
    uint16_t titleColumn = 0;
    int number = 0;
    int table = 0;
    int first = 0;
  };
  // The tables a session shows (the sessions' numbers, up to three; 0
  // ends the list), the first title column (-1: none), and whether it is a
  // superpole session, whose tables have fixed counts. False for a session that
  // shows none.
  struct STables {
    int sessions[kTables] = {0, 0, 0};
    int titleBase = 0;
    bool superpole = false;
  };
  static bool TablesOf(int session, STables* out);
  // The pages of tables with these entry counts, and the page the screen
  // opens on; the count of pages.
  static int BuildPages(const STables& tables, const int counts[kTables], SPage* pages, int* startPage);

  explicit CKD_ZVExitWELoading(CKD_ZFlashFile* movie);

  void RefreshPage() override;
  void FillRows() override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  int GetPageCount() const { return m_iPageCount; }
  CVOS_ZOText& SessionText() { return m_oSession; }

 protected:
  bool HasNextPage() const override { return m_iPageOffset / kLines + 1 < m_iPageCount; }

 private:
  void Fill(CDB_WeekEndMng* weekend);

  CVOS_ZOText m_oSession{"TXT_session"};
  SKD_ZOStandingRowData m_aoTableRecords[kTables][kRecords];
  int m_iSession = 0;
  int m_aiCounts[kTables] = {0, 0, 0};
  int m_iPageCount = 0;
  SPage m_aoPages[kPages];
};
