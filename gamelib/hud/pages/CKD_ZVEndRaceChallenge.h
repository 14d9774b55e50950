// CKD_ZVEndRaceChallenge ("Menu\ch_result_challenge."): the result of a
// challenge or a tutorial lesson over the stilled track. It decides once,
// when made, from the challenge race's medal whether the run was won,
// shows the win or the loss clip, the medal (or the loss) and the reason
// of a failure. A won run turns confirm into leaving the challenge and
// back into the retry question; a lost run lets both go to the game flow
// as they are. Yes on the retry question runs the challenge again.
#pragma once

#include <cstdint>

#include "gamelib/menus/results/CVOS_ZVResultBackground.h"

class CKD_ZVEndRaceChallenge : public CVOS_ZVResultBackground {
 public:
  explicit CKD_ZVEndRaceChallenge(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  bool IsWon() const { return m_bWon; }
  CVOS_ZOText& ResultText() { return m_oResult; }
  CVOS_ZOText& FailureText() { return m_oFailure; }
  CVOS_ZOText& TitleText() { return m_oTitleText; }
  CKD_ZMovieInterface& WinClip() { return m_oWin; }
  CKD_ZMovieInterface& LoseClip() { return m_oLose; }

 private:
  void Raise(const char* event, int priority);
  static void RaceSounds(bool on);

  CVOS_ZOText m_oResult{"TXT_info1"};
  CVOS_ZOText m_oFailure{"TXT_info2"};
  CVOS_ZOText m_oTitleText{"TXT_title"};
  CKD_ZMovieInterface m_oLose{"MOV_result_lose"};
  CKD_ZMovieInterface m_oWin{"MOV_result_win"};
  bool m_bWon = false;
  bool m_bTutorial = false;
};
