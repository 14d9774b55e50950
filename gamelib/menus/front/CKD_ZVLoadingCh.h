// CKD_ZVLoadingCh: the loading page of a challenge: its title and help,
// the two riding aids it fixes, the goals of its medals (only the
// platinum goal once gold is won) and the board of the medals won in every
// challenge, five categories of five.
#pragma once

#include "gamelib/menus/front/CKD_ZVLoading.h"
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"

class CDB_Challenge;

class CKD_ZVLoadingCh : public CKD_ZVLoading {
 public:
  static constexpr int kAidLines = 2;
  static constexpr int kObjectives = 3;
  static constexpr int kMedalItems = 10;
  static constexpr int kBoardRows = 5;
  static constexpr int kBoardColumns = 5;

  // One goal line: its clip, the goal text and the medal picture.
  struct SObjectiveRow {
    CKD_ZMovieInterface row;
    CVOS_ZOText text;
    CVOS_ZOBitmap medal;
  };
  // One place of the medal board: its clip and the medal picture.
  class CKD_WonMedal {
   public:
    CKD_ZMovieInterface clip;
    CVOS_ZOBitmap medal;
  };

  explicit CKD_ZVLoadingCh(CKD_ZFlashFile* movie);

  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  SObjectiveRow& Objective(int i) { return m_aoObjectives[i]; }
  SObjectiveRow& PlatinumRow() { return m_oPlatinum; }
  CVOS_ZOText& AidLine(int i) { return m_aoAids[i]; }
  CKD_WonMedal& BoardMedal(int category, int challenge) { return m_aoBoard[category][challenge]; }
  CVOS_ZOText& ChallengeName() { return m_oName; }
  bool IsPlatinumOnly() const { return m_bPlatinumOnly; }

  // The realism options the aid lines name, in the order they are taken,
  // with their columns of "OPTIONS_REALISM"; the count.
  static int AidColumns(const CDB_Challenge& challenge, int* columns, int max);

 private:
  void Fill(const CDB_Challenge& challenge);
  void FillObjective(SObjectiveRow& row, int number, int medal, const CDB_Challenge& challenge);

  CVOS_ZOText m_oName{"TXT_chname"};
  CVOS_ZOText m_oHelp{"TXT_titlehelp"};
  CVOS_ZOText m_aoAids[kAidLines];
  SObjectiveRow m_aoObjectives[kObjectives];
  SObjectiveRow m_oPlatinum;
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoItems[kMedalItems];
  bool m_bPlatinumOnly = false;
  CKD_WonMedal m_aoBoard[kBoardRows][kBoardColumns];
};
