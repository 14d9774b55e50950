// CKD_ZVChCategory: one challenge category's page ("Menu\challenge_sel_
// test"), opened by the game flow on the name of the category button
// pressed on the challenge page. Five rows, one per challenge, each with
// its medal (or lock); the focused row's header, help, track and rider are
// described beside them. Pressing a row chooses its challenge for the
// challenge race and goes to the game flow; a locked one is refused.
//
// CKD_ZVTutorial is the same page over the tutorial's lessons.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/challenge/CKD_ZVChallenge.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CDB_Challenge;
class CDB_ChallengeCategory;

class CKD_ZVChCategory : public CVOS_ZView {
 public:
  static constexpr int kRows = 5;
  enum eText { kTitle, kMiniTitle, kTrack, kRider, kTexts };

  explicit CKD_ZVChCategory(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  int OnTransition(SKD_ZTransition* transition) override;

  // The category of a category button's name; -1 for any other name.
  static int CategoryOfButton(const char* name);
  // The picture of a challenge's own medal, the lock for a locked one.
  static int RowMedalItem(const CDB_Challenge* challenge, bool lockTest);

  int GetCategory() const { return m_iCategory; }
  int GetCurrentRow() const { return m_iCurrentRow; }
  int GetMedalItem(int row) const { return row >= 0 && row < kRows ? m_aiMedalItems[row] : -1; }
  CKD_ZOMultiStateTextImageButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }
  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }

 protected:
  // The tutorial page: its own texts and lessons, no lock test.
  CKD_ZVChCategory(CKD_ZFlashFile* movie, bool tutorial);
  void SelectCategory(int category);
  CDB_Challenge* RowChallenge(int row) const;

  bool m_bTutorial = false;
  int m_iCategory = -1;
  const CDB_ChallengeCategory* m_poCategory = nullptr;
  int m_iCurrentRow = 0;
  CVOS_ZOText m_aoTexts[kTexts];
  CKD_ZOMultiStateTextButton m_aoArrows[2];
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoMedalPictures[kMedalItems];
  CKD_ZOMultiStateTextImageButton m_aoRows[kRows];
  int m_aiMedalItems[kRows] = {};
};

class CKD_ZVTutorial : public CKD_ZVChCategory {
 public:
  explicit CKD_ZVTutorial(CKD_ZFlashFile* movie);
  bool InitWindow(int initParameter) override;
};
