/*
 * Runs the lobby page: it shows the match's settings and players, and turns button presses into
 * ready, start, leave and team calls on the session. Changes come back as events to OnEvent, which
 * redraws, shows the wait overlay, goes on to the race or returns to the browser. Refresh does
 * nothing until m_bLive is set, by the movie's navigation label with a session present or by a
 * manager or session event. RefreshReadyButtons works out the team flags that UpdateReadyControls
 * reads, so the second follows the last run of the first.
 */
#include "gamelib/online/screens/CKD_ZVOLLobbyBase.h"

#include <cstring>
#include <string>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyInfo.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {
// The index in this list is also the index in both settings arrays and in FillSettingsBox: 0
// style, 1 track, 2 laps, 3 weather.
const char* const kLobbySettingNames[4] = {"TXT_style", "TXT_track", "TXT_lap", "TXT_weather"};
}  // namespace

CKD_ZVOLLobbyBase::CKD_ZVOLLobbyBase(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager, int imageColumns)
    : CKD_ZVOLBaseView(movie, manager),
      m_oPlayers(Manager()),
      m_oRanked(Manager(), &m_oPlayers),
      m_oTable(kRows, 3, imageColumns, 0, true, true, "BTN_your", "BTN_row", "MOV_table"),
      m_oPages(&m_oTable, true, "TXT_page", "TXT_page_of", "BTN_up", "BTN_down"),
      m_oNickTitle("TXT_nick_title", "OL_NICK_TITLE", 0),
      m_oWarning("TXT_warning", "OL_TEAM_CH_WARNING", 0),
      m_oRemainingTime("MOV_rem_time") {
  // The pictures of the players' rows and of the team selector.
  if (movie) {
    movie->AddTextureLibrary("Online.lib", true);
    movie->AddTextureLibrary("IconsBikeName.lib", true);
    movie->AddTextureLibrary("IconsTeam_mp.lib", true);
  }
  static const char* const kTexts[3] = {"TXT_num", "TXT_rname", "TXT_status"};
  static const char* const kImages[4] = {"IMG_ready", "IMG_mic", "IMG_logo_bike", "IMG_team"};
  for (int c = 0; c < 3; ++c) m_oTable.SetTextName(c, kTexts[c]);
  // Naming stops at whichever count is smaller, so a page built with 2 picture columns gets just
  // IMG_ready and IMG_mic.
  for (int c = 0; c < imageColumns && c < 4; ++c) m_oTable.SetImageName(c, kImages[c]);
  m_oTable.SetModel(&m_oRanked);
  AddPlugin(&m_oPages);
  // Both settings boxes name their texts alike: each is bound by its box
  // (RegisterObj).
  for (int i = 0; i < 4; ++i) {
    m_aoSettings[i].SetName(kLobbySettingNames[i]);
    m_aoChampSettings[i].SetName(kLobbySettingNames[i]);
  }
  // The team selector: a button whose value chooser shows the team's name
  // and picture between two arrows.
  m_oTeamSet.SetName(CKD_ZPlugin::kUnusedName);
  m_oTeamSet.SetTextName(0, "TXT_op_value");
  m_oTeamSet.SetImageName(0, "IMG_team");
  m_oTeamSwitch.SetObjectSet(&m_oTeamSet, "BTN_dx", "BTN_sx");
  m_oTeamSwitch.SetModel(&m_oTeams);
  m_oTeamSwitch.AddListener(this);
  m_oTeamButton.SetName("BTN_opt0");
  m_oTeamButton.Append(&m_oTeamSwitch);
  m_oTeamClip.SetRow("MC_team", &m_oTeamSwitch);
  AddPlugin(&m_oTeamButton);
  AddPlugin(&m_oTeamClip);
  const bool created = Manager() && Manager()->GetLobbyOrigin() == 2;
  PcButton(kExtra1).SetEnabled(true);
  PcButton(kExtra1).SetTextKey(created ? "OL_LOBBY_CHANGE_OPT" : "OL_LOBBY_CHANGE_BIKE", 0);
  PcButton(kExtra2).SetEnabled(false);
  // "Match": the match's information panel over the lobby.
  PcButton(kExtra3).SetEnabled(true);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kConfirm).SetTextKey("OL_LOBBY_READY", 0);
  PcButton(kBack).SetEnabled(true);
  m_oPlayers.AddListener(&m_oRanked);
}

CKD_ZVOLLobbyBase::~CKD_ZVOLLobbyBase() {
  m_oTeamSwitch.RemoveListener(this);
  StopListeningToSession();
}

CKD_ZVOLLobbyInfo* CKD_ZVOLLobbyBase::GetInfoPanel() const {
  return OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP ? m_oChampPanel.Get() : m_oQuickPanel.Get();
}

ONLINE::OnlineSessionBase* CKD_ZVOLLobbyBase::Session() const { return Manager() ? Manager()->GetSession() : nullptr; }

// Can be called repeatedly: the same session is left alone, a new one replaces the old. The
// pointer is kept only if AddListener accepts, so after a refusal the next call tries again.
void CKD_ZVOLLobbyBase::ListenToSession() {
  ONLINE::OnlineSessionBase* session = Session();
  if (session == m_poListenedSession) return;
  StopListeningToSession();
  if (session && session->AddListener(this)) m_poListenedSession = session;
}

void CKD_ZVOLLobbyBase::StopListeningToSession() {
  // Only the session still owned by the manager: a closed one is gone.
  if (m_poListenedSession && m_poListenedSession == Session()) m_poListenedSession->RemoveListener(this);
  // Cleared even when the session is gone, so no later event or call is matched against a stale
  // pointer.
  m_poListenedSession = nullptr;
}

bool CKD_ZVOLLobbyBase::InitWindow(int initParameter) {
  const bool result = CKD_ZVOLBaseView::InitWindow(initParameter);
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  m_oChampPanel.Load(player, true, Manager());
  m_oQuickPanel.Load(player, false, Manager());
  if (ONLINE::OnlineSessionBase* session = Session()) {
    session->LeaveResults();
    ShowRemainingTime();
    ListenToSession();
    CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
    // A started team championship shows its boxes at once; the other cases wait for the movie's
    // FRM_NAV_EN label or a manager event.
    if (champ && champ->m_bTeam && champ->m_bStarted) ShowSettingsBoxes();
  }
  UpdateReadyControls();
  return result;
}

void CKD_ZVOLLobbyBase::CloseWindow() {
  CKD_ZVOLBaseView::CloseWindow();
  StopListeningToSession();
  m_oChampPanel.Release();
  m_oQuickPanel.Release();
}

void CKD_ZVOLLobbyBase::ShowRemainingTime() {
  ONLINE::OnlineSessionBase* session = Session();
  if (!session) return;
  // The division drops the fraction: 59999 shows as 59, and 999 already shows as 0.
  const int32_t seconds = static_cast<int32_t>(session->GetLobbyTimerDuration() / 1000);
  if (seconds == m_iShownSeconds) return;
  m_iShownSeconds = seconds;
  m_oRemainingTime.SetNumber(seconds, 0, 0);
}

void CKD_ZVOLLobbyBase::Update(float dt) {
  ONLINE::OnlineSessionBase* session = Session();
  if (session && session->IsLobbyTimerActive()) {
    const int32_t before = m_iShownSeconds;
    ShowRemainingTime();
    // Comparing with the earlier value makes this happen once, on the update that brings the shown
    // count to 0, and not on each one after it.
    if (m_iShownSeconds == 0 && before != 0) RefreshReadyButtons();
  }
  CKD_ZVOLBaseView::Update(dt);
}

bool CKD_ZVOLLobbyBase::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVOLBaseView::RegisterObj(object)) return true;
  if (m_oNickTitle.Bind(object) || m_oWarning.Bind(object) || m_oRemainingTime.Bind(object)) return true;
  if (m_oInfoBox.Bind(object) || m_oChampBox.Bind(object) || m_oWarningMovie.Bind(object)) return true;
  if (!object) return false;
  for (int i = 0; i < 4; ++i) {
    if (!ZEqualNoCase(object->GetName(), kLobbySettingNames[i])) continue;
    // The two boxes hold texts of the same names, so the parent decides: under MOV_box_champ the
    // text goes to m_aoChampSettings, under another parent or none to m_aoSettings.
    const CKD_ZPlacedObj* box = object->GetParent();
    const bool champ = box && ZEqualNoCase(box->GetName(), "MOV_box_champ");
    return (champ ? m_aoChampSettings[i] : m_aoSettings[i]).Bind(object);
  }
  return false;
}

int CKD_ZVOLLobbyBase::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  if (verdict == 0 || !transition) return 0;
  CKD_ZNavigationMng* navigation = GetNavigationMng();
  // Locked navigation drops the press. Leaving sets this lock below, so a repeated LEAVE_ROOM does
  // not call Leave a second time while the session closes.
  if (navigation && navigation->IsLocked()) return verdict;
  ONLINE::OnlineSessionBase* session = Session();
  const ONLINE::PlayerDataPtr local = session ? session->GetLocalPlayerData() : nullptr;
  // Read once before the branches, so one press of confirm either makes the player ready or starts
  // the game, never both.
  const bool ready = local && local->m_uStatus == ONLINE::PLAYER_READY;
  if (ZEqualNoCase(transition->name, "LEAVE_ROOM")) {
    if (ONLINE::CKD_OnlineSearchManager* search = Manager() ? Manager()->GetSearchManager() : nullptr)
      search->ClearResults();
    if (session) {
      if (OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP)
        if (CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship()) champ->Reset(champ->m_bTeam);
      if (m_poMovie) m_poMovie->SetInputEnabled(false);
      if (navigation) navigation->SetLocked(true);
      // The page keeps listening: the session's closing sends it back.
      session->Leave();
      StartWait();
    } else {
      BackToBrowser();
    }
    return verdict;
  }
  // Back first takes ready off; only a player who is not ready, or has no session, gets the
  // question about leaving.
  if (IsFrom(transition, "PCBTN_BACK")) {
    if (session && ready)
      session->SetReady(false);
    else
      RaiseTransition("CONFIRM_LEAVE");
    UpdateReadyControls();
    ShowLocalStatus();
  } else if (IsFrom(transition, "PCBTN_EXTRA3") || ZEqualNoCase(transition->name, "PCBTN_extra3")) {
    if (CKD_ZVOLLobbyInfo* panel = GetInfoPanel()) panel->Show(true);
  } else if (IsFrom(transition, "PCBTN_CONFIRM")) {
    if (session) {
      if (ready)
        session->StartGame();
      else
        session->SetReady(true);
    }
    UpdateReadyControls();
    ShowLocalStatus();
  }
  // This is a separate test, so a transition named PCBTN_extra3 has normally shown the panel above
  // and now also raises the info transition.
  if (ZEqualNoCase(transition->name, "PCBTN_extra3"))
    RaiseTransition(OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP ? "CHAMP_INFO" : "QUICK_INFO");
  else if (ZEqualNoCase(transition->name, "PCBTN_extra1"))
    RaiseTransition("CUSTOMIZE");
  return verdict;
}

void CKD_ZVOLLobbyBase::ShowLocalStatus() {
  // The session tells others of the local player's status, not this page:
  // its buttons and its row follow at once.
  if (!m_bLive || !Session()) return;
  RefreshReadyButtons();
  m_oTable.Refresh();
}

void CKD_ZVOLLobbyBase::BackToBrowser() {
  EndWait();
  RaiseTransition("GO_BACK");
}

void CKD_ZVOLLobbyBase::GoToRace() {
  // Only a CKD_OnlineManager has its error notices turned off; with another manager type, or none,
  // the cast gives null and the step is skipped.
  if (auto* manager = dynamic_cast<ONLINE::CKD_OnlineManager*>(Manager())) manager->EnableErrorNotification(false);
  if (CKD_OLBaseViewHelper* helper = Helper()) helper->RequestClose(false);
  RaiseTransition("GOTO_RACE");
}

bool CKD_ZVOLLobbyBase::HandleWaitState() {
  // Race set-up is kept from the base handler: this page goes on to the race from the session's
  // event or from its navigation label.
  if (Manager() && Manager()->GetWaitState() == ONLINE::WAIT_RACE_SETUP) {
    ONLINE::OnlineLog("Online-HandleWaitState:%u This should be handled by someone else\n",
                      unsigned{ONLINE::WAIT_RACE_SETUP});
    return false;
  }
  return CKD_ZVOLBaseView::HandleWaitState();
}

int CKD_ZVOLLobbyBase::OnFrameLabelEx(const char* label) {
  ONLINE::OnlineSessionBase* session = Session();
  if (!label || std::strcmp(label, "FRM_NAV_EN") != 0 || !session) return 0;
  EndWait();
  m_bLive = true;
  ListenToSession();
  ShowSettingsBoxes();
  UpdateReadyControls();
  Refresh();
  RefreshReadyButtons();
  // The set-up may have finished before this page listened, and its event would then be missed, so
  // the state itself is checked. A game that is only starting gets back the wait overlay that
  // EndWait took away above.
  if (Manager()->GetWaitState() == ONLINE::WAIT_RACE_SETUP || session->GetMatchmakerState() == NET::MM_STATE_INGAME)
    GoToRace();
  else if (session->IsGameStarting())
    StartWait();
  return 0;
}

void CKD_ZVOLLobbyBase::OnEvent(IObject* source, int32_t type, int32_t data) {
  if (!source) return;
  if (source == &m_oTeamSwitch) {
    if (type == 0) ChangeLocalTeam(data);
    return;
  }
  ONLINE::OnlineManagerBase* manager = Manager();
  if (manager && source == manager) {
    if ((type == 0 || type == 1) && Session()) {
      ListenToSession();
      ShowSettingsBoxes();
      UpdateReadyControls();
      EndWait();
      m_bLive = true;
      Refresh();
    }
    return;
  }
  if (!m_poListenedSession || source != m_poListenedSession) return;
  switch (type) {
    case ONLINE::SESSION_CLOSED:
      StopListeningToSession();
      BackToBrowser();
      break;
    case ONLINE::SESSION_PLAYER_JOINED:
    case ONLINE::SESSION_PLAYER_LEFT:
      Refresh();
      RefreshReadyButtons();
      // Runs after the ready buttons, because a player coming or going can change the team flags
      // that the warning depends on.
      UpdateReadyControls();
      break;
    case ONLINE::SESSION_PLAYER_CHANGED:
      RefreshReadyButtons();
      // One player's change redraws the rows without sorting them again; joins, leaves and match
      // updates go through Refresh, which does sort.
      m_oTable.Refresh();
      break;
    case ONLINE::SESSION_CLIENT_UPDATED:
    case ONLINE::SESSION_MATCH_CONFIG:
    case ONLINE::SESSION_SNAPSHOT:
      Refresh();
      break;
    case ONLINE::SESSION_VOICE_CHANGED:
      m_oTable.Refresh();
      break;
    case ONLINE::SESSION_ARBITRATION:
    case ONLINE::SESSION_RACE_START:
      StartWait();
      break;
    case ONLINE::SESSION_RACE_SETUP:
      GoToRace();
      break;
    case ONLINE::SESSION_ALL_BACK_IN_LOBBY:
      EndWait();
      m_bLive = true;
      Refresh();
      break;
    default:
      break;
  }
}

void CKD_ZVOLLobbyBase::Refresh() {
  if (!m_bLive || !Session()) return;
  RefreshReadyButtons();
  // The order is worked out before the models report a change and the table draws, so the rows
  // drawn are already in the new order.
  m_oRanked.UpdateOrder();
  m_oPlayers.NotifyChanged();
  m_oRanked.NotifyChanged();
  m_oTable.Refresh();
  m_oPages.Refresh();
  FillSettings();
}

// Both boxes are filled, shown or not, so swapping which one is visible leaves neither out of
// date. With no match data the texts stay as they are.
void CKD_ZVOLLobbyBase::FillSettings() {
  ONLINE::OnlineSessionBase* session = Session();
  const ONLINE::MatchDataPtr& match = session ? session->GetMatchData() : nullptr;
  if (!match) return;
  // Values from peers: each checked against its list before it names a text.
  for (CVOS_ZOText* box : {m_aoSettings, m_aoChampSettings}) FillSettingsBox(*match, box);
}

// A match with style 2, track -1, laps 5 and weather 7 shows column 2 of REALISM_STYLE, the free
// text, the number 5 and the free text again.
void CKD_ZVOLLobbyBase::FillSettingsBox(const ONLINE::MatchData& match, CVOS_ZOText* texts) {
  const int32_t style = match.m_iStyle;
  if (style >= 0 && style <= 4)
    texts[0].SetId("REALISM_STYLE", static_cast<uint16_t>(style));
  else
    texts[0].SetId("OL_CREATE_PARAM_FREE", 0);
  if (match.GetTrack() == -1)
    texts[1].SetId("OL_CREATE_PARAM_FREE", 0);
  else
    OnlineMenuDb::ShowTrackTitle(match.GetTrack(), texts[1]);
  if (match.GetLaps() > 0)
    texts[2].SetNumber(match.GetLaps(), 0, 0);
  else
    texts[2].SetId("OL_CREATE_PARAM_FREE", 0);
  const int32_t weather = match.GetWeather();
  if (weather >= 0 && weather <= 3)
    texts[3].SetId("WEATHER_CONDITION", static_cast<uint16_t>(weather));
  else
    texts[3].SetId("OL_CREATE_PARAM_FREE", 0);
}

void CKD_ZVOLLobbyBase::ShowSettingsBoxes() {
  const bool champ = OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP;
  m_oInfoBox.SetActive(!champ);
  m_oInfoBox.SetVisible(!champ);
  m_oChampBox.SetActive(champ);
  m_oChampBox.SetVisible(champ);
  FillSettings();
  // The selector points at the local rider's team (from the session; a
  // value off the list is left alone).
  if (!OnlineMenuDb::IsTeamChampionshipMode()) return;
  ONLINE::OnlineSessionBase* session = Session();
  const ONLINE::PlayerDataPtr local = session ? session->GetLocalPlayerData() : nullptr;
  if (local && local->m_iTeam >= 0 && local->m_iTeam <= m_oTeams.GetLast() && local->m_iTeam != m_oTeamSwitch.GetValue())
    m_oTeamSwitch.SetValue(local->m_iTeam, false);
}

// Only the started flag is tested here; UpdateReadyControls has already ruled out the other modes
// when it asks.
bool CKD_ZVOLLobbyBase::IsTeamChampionshipStarted() const {
  const CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
  return champ && champ->m_bStarted;
}

void CKD_ZVOLLobbyBase::ChangeLocalTeam(int32_t team) {
  // The selector's own echo of the local team, a locked selector or a
  // value off the team list change nothing.
  ONLINE::OnlineSessionBase* session = Session();
  const ONLINE::PlayerDataPtr local = session ? session->GetLocalPlayerData() : nullptr;
  if (!local || m_bTeamLocked || !OnlineMenuDb::IsTeamChampionshipMode()) return;
  if (team < 0 || team > m_oTeams.GetLast() || team == local->m_iTeam) return;
  ONLINE::PlayerData changed = *local;
  changed.m_iTeam = team;
  session->UpdateLocalPlayerData(changed);
  m_oPages.Refresh();
  m_oTable.Refresh();
  RefreshReadyButtons();
}

void CKD_ZVOLLobbyBase::LockTeamSelector(bool locked) {
  m_bTeamLocked = locked;
  if (locked) {
    m_oTeamButton.ResetStates();
  } else {
    m_oTeamButton.ShowCurrent();
  }
  m_oTeamButton.SetEnabled(!locked);
}

// Works out the team flags, then shows, hides and names the confirm and customise buttons by role
// (host or guest), by status and by whether the race may start. Without a session nothing changes,
// the flags included.
void CKD_ZVOLLobbyBase::RefreshReadyButtons() {
  ONLINE::OnlineSessionBase* session = Session();
  if (!session) return;
  const bool teamMode = OnlineMenuDb::IsTeamChampionshipMode();
  CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
  m_bTwoTeams = session->GetTeamCount() > 1;
  m_bMoreThanThree = session->GetNumClients() > 3;
  // The team rule needs at least two teams and at least four clients: 4 clients in 2 teams pass, 3
  // in 2 teams or 5 in one team do not.
  m_bBothTeamFlags = m_bTwoTeams && m_bMoreThanThree;
  m_bCustomiseAllowed = OnlineMenuDb::GetGameMode() != DB::ONLINE_CHAMPIONSHIP || !(champ && champ->m_bStarted);
  const ONLINE::PlayerDataPtr local = session->GetLocalPlayerData();
  // Without a local record the status is PLAYER_NONE, which no guest branch below takes, so a
  // guest's two buttons then stay shown or hidden as they were.
  const uint32_t status = local ? local->m_uStatus : ONLINE::PLAYER_NONE;
  CKD_ZOTextButton& confirm = PcButton(kConfirm);
  CKD_ZOTextButton& customise = PcButton(kExtra1);
  // The label takes the movie's own (empty) text when the button binds,
  // after the constructor named it: name it again for the live lobby.
  customise.SetTextKey(Manager() && Manager()->GetLobbyOrigin() == 2 ? "OL_LOBBY_CHANGE_OPT" : "OL_LOBBY_CHANGE_BIKE", 0);
  auto show = [](CKD_ZOTextButton& b, bool on) {
    if (on) {
      b.Show();
      b.SetEnabled(true);
    } else {
      b.Hide();
      b.SetEnabled(false);
    }
  };
  const bool teamRuleHolds = !teamMode || m_bBothTeamFlags;
  if (session->IsHost()) {
    const bool countdownOver = session->IsLobbyTimerActive() && session->GetLobbyTimerDuration() == 0;
    // In team mode the flags alone decide. Otherwise all must be ready or the timer at 0, and
    // there must be a second client: a host alone with the timer at 0 still may not start.
    const bool mayStart = teamMode ? m_bBothTeamFlags
                                   : (session->AreAllPlayersReady() || countdownOver) && session->GetNumClients() > 1;
    if (mayStart) {
      show(confirm, status == ONLINE::PLAYER_IN_LOBBY || status == ONLINE::PLAYER_READY);
      if (status == ONLINE::PLAYER_IN_LOBBY) {
        confirm.SetTextKey("OL_LOBBY_READY", 0);
        show(customise, m_bCustomiseAllowed);
      } else if (status == ONLINE::PLAYER_READY) {
        confirm.SetTextKey("START_RACE", 0);
        show(customise, false);
      }
    } else if (status == ONLINE::PLAYER_IN_LOBBY) {
      show(confirm, teamRuleHolds);
      confirm.SetTextKey("OL_LOBBY_READY", 0);
      // A host no longer ready (its back while ready) gets the customise
      // button its ready hid back, as a guest does.
      show(customise, m_bCustomiseAllowed);
    } else if (status == ONLINE::PLAYER_READY) {
      // A ready host who may not start yet has both buttons hidden; confirm comes back when a
      // later refresh finds the conditions met.
      show(confirm, false);
      show(customise, false);
    }
  } else if (status == ONLINE::PLAYER_IN_LOBBY) {
    show(confirm, teamRuleHolds);
    confirm.SetTextKey("READY", 0);
    show(customise, m_bCustomiseAllowed);
  } else if (status == ONLINE::PLAYER_READY) {
    show(confirm, false);
    show(customise, false);
  } else if (status == ONLINE::PLAYER_SPECTATOR) {
    show(confirm, false);
    show(customise, m_bCustomiseAllowed);
  }
  // Column 0 when the rule holds, 1 for too few clients, 2 for too few teams. The client count is
  // tested first, so 3 clients in one team give 1.
  if (m_bBothTeamFlags)
    m_uWarningColumn = 0;
  else if (!m_bMoreThanThree)
    m_uWarningColumn = 1;
  else
    m_uWarningColumn = 2;
  m_oWarning.SetId("OL_TEAM_CH_WARNING", m_uWarningColumn);
}

void CKD_ZVOLLobbyBase::UpdateReadyControls() {
  if (!OnlineMenuDb::IsTeamChampionshipMode()) {
    LockTeamSelector(true);
    m_oWarningMovie.SetActive(false);
    m_oWarning.SetVisible(false);
    return;
  }
  m_oWarningMovie.SetActive(true);
  m_oWarning.SetVisible(true);
  if (IsTeamChampionshipStarted()) {
    LockTeamSelector(true);
    // Once the championship has started the selector stays locked, and the warning is visible just
    // while the team rule fails, by the flags of the last RefreshReadyButtons.
    m_oWarningMovie.SetVisible(!m_bBothTeamFlags);
    return;
  }
  ONLINE::OnlineSessionBase* session = Session();
  const ONLINE::PlayerDataPtr local = session ? session->GetLocalPlayerData() : nullptr;
  // Before the start the selector locks while the player is ready and opens again when ready is
  // taken off. With no local record it is left open, but ChangeLocalTeam then does nothing.
  LockTeamSelector(local && local->m_uStatus == ONLINE::PLAYER_READY);
}
