// CVOS_ZVTabSessions: the pit box's page of the weekend's sessions
// ("Menu\box_we_race_session"): eight rows (two free practices, two
// qualifyings, the superpole, the warm-up and the two races), each marked
// with a cross once run. Only a later session the weekend allows can be
// chosen; the current one shows locked and cannot be pressed. Choosing a
// session asks the game flow to confirm ("ASK_CHNGSESSION"); its answer
// comes back as "TAB_CHNGSESSION" (the choice becomes the flow's requested
// session) or "TAB_NOTCHNGSESS" (input back on).
//
// Each row's cross sits in the row's own clip ("MC_sess1".."MC_sess8") as
// "MOV_cross", the way the option rows keep their arrows.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "libs/plyxplayer/ZPlugin.h"

// A session row's clip: its "done" cross is the object of that name
// placed inside it.
class CKD_ZOSessionCrossClip : public CKD_ZPlugin {
 public:
  CKD_ZOSessionCrossClip() = default;
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override { return m_oCross.Bind(object); }
  CKD_ZMovieInterface& Cross() { return m_oCross; }

 private:
  CKD_ZMovieInterface m_oCross{"MOV_cross"};
};

class CVOS_ZVTabSessions : public CVOS_ZView {
 public:
  static constexpr int kRows = 8;
  // The session of each row, and the column of "TAB_RACE_SESSION" it shows.
  static constexpr int32_t kRowSessions[kRows] = {2, 3, 4, 5, 6, 9, 10, 11};
  static constexpr uint16_t kRowColumns[kRows] = {0, 2, 3, 1, 4, 5, 6, 7};
  static constexpr int32_t kWeekendOver = 12;

  explicit CVOS_ZVTabSessions(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  int OnTransition(SKD_ZTransition* transition) override;

  // The row showing a session (2 and anything unknown: row 0).
  static int RowOfSession(int32_t session);
  // Where the flow takes the requested session; the game flow installs it.
  static void SetSessionRequest(void (*request)(int32_t session)) { s_pfnRequest = request; }

  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }
  CKD_ZMovieInterface& Cross(int row) { return m_aoClips[row >= 0 && row < kRows ? row : 0].Cross(); }
  int32_t GetChosenSession() const { return m_iChosen; }
  bool IsSessionChanged() const { return m_bSessionChanged; }

 private:
  void RefreshSessions();

  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZOSessionCrossClip m_aoClips[kRows];
  int32_t m_iChosen = 0;
  bool m_bSessionChanged = false;
  bool m_bFirstSelection = true;
  static void (*s_pfnRequest)(int32_t session);
};
