// CKD_ZVOLLobbyBase: the lobby of a hosted or joined match. It lists the
// session's players (place, name, status, ready light, bike, team), counts
// the lobby countdown down, lets the player get ready (the host: start the
// race once it may), open the customise pages and leave. It follows the
// online manager and the session: the lobby is live once its movie reaches
// "FRM_NAV_EN" in a session or the manager reports the session set up;
// the race set-up being complete raises "GOTO_RACE", the session closing
// "GO_BACK". Extra 3 shows the match information panel of the mode; in a
// team championship a selector picks the local rider's team while the
// rider is not ready and the championship has not started.
#pragma once

#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/toolkit/ZTK_AbstractObjectSet.h"
#include "gamelib/menus/toolkit/ZTK_LabelSwitch.h"
#include "gamelib/menus/toolkit/ZTK_OnlineChampionshipTeamModel.h"
#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "gamelib/online/screens/CKD_OLInfoPanelHolder.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/ZTK_OLPlayersListModel.h"
#include "gamelib/online/screens/ZTK_OLPlayersListRankModel.h"

namespace ONLINE {
class OnlineSessionBase;
class MatchData;
}

class CKD_ZVOLLobbyInfo;

class CKD_ZVOLLobbyBase : public CKD_ZVOLBaseView {
 public:
  static constexpr int kRows = 6;

  // imageColumns: 4 with the team icons, 3 without (the standard lobby).
  explicit CKD_ZVOLLobbyBase(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr,
                             int imageColumns = 4);
  ~CKD_ZVOLLobbyBase() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool HandleWaitState() override;
  int OnFrameLabelEx(const char* label) override;
  void OnEvent(IObject* source, int32_t type, int32_t data) override;

  void BackToBrowser();
  void GoToRace();
  void Refresh();
  void RefreshReadyButtons();
  void UpdateReadyControls();
  void ShowSettingsBoxes();

  bool IsLive() const { return m_bLive; }
  int32_t GetShownSeconds() const { return m_iShownSeconds; }
  uint16_t GetWarningColumn() const { return m_uWarningColumn; }
  ZTK_OLPlayersListModel& Players() { return m_oPlayers; }
  // The players in their places (the standings a spectator received).
  ZTK_OLPlayersListRankModel& Ranked() { return m_oRanked; }
  ZTK_Table& Table() { return m_oTable; }
  CVOS_ZOText& RemainingTime() { return m_oRemainingTime; }
  // The match settings box (quick race) and the championship's box.
  CVOS_ZOText& SettingText(int which) { return m_aoSettings[which >= 0 && which < 4 ? which : 0]; }
  CVOS_ZOText& ChampSettingText(int which) { return m_aoChampSettings[which >= 0 && which < 4 ? which : 0]; }
  CKD_ZMovieInterface& InfoBox() { return m_oInfoBox; }
  CKD_ZMovieInterface& ChampBox() { return m_oChampBox; }
  CKD_ZMovieInterface& WarningMovie() { return m_oWarningMovie; }
  CVOS_ZOText& WarningText() { return m_oWarning; }
  // The team selector (team championships).
  CKD_ZOMultiStateTextButton& TeamButton() { return m_oTeamButton; }
  ZTK_LabelSwitch& TeamSelector() { return m_oTeamSwitch; }
  bool IsTeamSelectorLocked() const { return m_bTeamLocked; }
  // The information panel of the current mode (null until loaded).
  CKD_ZVOLLobbyInfo* GetInfoPanel() const;

 protected:
  ONLINE::OnlineSessionBase* Session() const;
  void ListenToSession();
  void StopListeningToSession();
  void ShowRemainingTime();
  void ShowLocalStatus();
  void FillSettings();
  static void FillSettingsBox(const ONLINE::MatchData& match, CVOS_ZOText* texts);
  bool IsTeamChampionshipStarted() const;
  void LockTeamSelector(bool locked);
  void ChangeLocalTeam(int32_t team);

  ZTK_OLPlayersListModel m_oPlayers;
  ZTK_OLPlayersListRankModel m_oRanked;
  ZTK_Table m_oTable;
  ZTK_PagedTable m_oPages;
  CVOS_ZOText m_oNickTitle;
  CVOS_ZOText m_oWarning;
  CVOS_ZOText m_oRemainingTime;
  CVOS_ZOText m_aoSettings[4];
  CVOS_ZOText m_aoChampSettings[4];
  CKD_ZMovieInterface m_oInfoBox{"MOV_info_box"};
  CKD_ZMovieInterface m_oChampBox{"MOV_box_champ"};
  CKD_ZMovieInterface m_oWarningMovie{"MOV_warning"};
  ZTK_OnlineChampionshipTeamModel m_oTeams;
  ZTK_TemplatedObjectSet<1, 1, 0> m_oTeamSet{"BTN_opt0"};
  ZTK_LabelSwitch m_oTeamSwitch;
  CKD_ZOMultiStateTextButton m_oTeamButton;
  CKD_ZORowClip m_oTeamClip;
  CKD_OLInfoPanelHolder m_oQuickPanel;
  CKD_OLInfoPanelHolder m_oChampPanel;
  ONLINE::OnlineSessionBase* m_poListenedSession = nullptr;
  int32_t m_iShownSeconds = -1;
  uint16_t m_uWarningColumn = 0;
  bool m_bLive = false;
  bool m_bTwoTeams = false;
  bool m_bMoreThanThree = false;
  bool m_bBothTeamFlags = false;
  bool m_bCustomiseAllowed = false;
  bool m_bTeamLocked = true;
};
