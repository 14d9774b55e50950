/*
 * Links the session's join and leave messages, the countdown timer and the running race on one
 * overlay page. The page listens to its timer for its whole life and to the race between Enable
 * and Disable; OnEvent tells the two apart by sender and passes other senders to the base view.
 * The countdown tag records which of two countdowns was started last: 0 for the championship's pit
 * countdown, 1 for one the race asked for. Messages go to a race queue while the page is enabled
 * and to a lobby queue otherwise.
 */
#include "gamelib/online/screens/OLOverprint.h"

#include <cstdio>

#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {
constexpr int32_t kOLRaceOver = 200;
constexpr int32_t kOLPitCountdownOver = 221;
constexpr int32_t kOLPitCountdown = 222;
constexpr int32_t kOLLeftPitBox = 218;
}  // namespace

OLOverprint::OLOverprint(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLBaseView(movie, manager) {
  AddPlugin(&m_oTimer);
  m_oTimer.AddListener(this);
  if (movie) movie->AddTextureLibrary("IconsTeam_mp.lib", true);
}

OLOverprint::~OLOverprint() {
  m_oTimer.RemoveListener(this);
  // The race is still called here, so it must outlive the page unless Disable has run first.
  if (m_poRace) m_poRace->RemoveListener(this);
}

bool OLOverprint::InitWindow(int initParameter) {
  const bool opened = CKD_ZVOLBaseView::InitWindow(initParameter);
  m_aoQueues[kRace].SetActive(true);
  m_aoQueues[kRaceTeam].SetActive(true);
  // This queue stays off because PostPlayerMessage sends lobby messages, with or without teams, to
  // kLobbyTeam.
  m_aoQueues[kLobby].SetActive(false);
  m_aoQueues[kLobbyTeam].SetActive(true);
  return opened;
}

void OLOverprint::Update(float dt) {
  if (m_poMovie && !m_poMovie->IsInputEnabled()) return;
  CKD_ZVOLBaseView::Update(dt);
}

bool OLOverprint::RegisterObj(CKD_ZPlacedObj* object) {
  for (OLMessageOverprint& q : m_aoQueues)
    if (q.Bind(object)) return true;
  return CKD_ZVOLBaseView::RegisterObj(object);
}

bool OLOverprint::IsTeamChampionship() const {
  ONLINE::OnlineSessionBase* session = Manager() ? Manager()->GetSession() : nullptr;
  const ONLINE::MatchData* match = session ? session->GetMatchData().get() : nullptr;
  return match && match->m_iGameMode == ONLINE::GAMEMODE_OL_CHAMPIONSHIP && match->m_iTeamChamp != 0;
}

void OLOverprint::Enable(IObject* race, int32_t sessionKind) {
  m_bEnabled = true;
  // Enabling again with the same race must not add the page as a listener twice; a different race
  // replaces the old one.
  if (race != m_poRace) {
    if (m_poRace) m_poRace->RemoveListener(this);
    m_poRace = race;
    if (m_poRace) m_poRace->AddListener(this);
  }
  ONLINE::OnlineSessionBase* session = Manager() ? Manager()->GetSession() : nullptr;
  const ONLINE::MatchData* match = session ? session->GetMatchData().get() : nullptr;
  if (match && match->m_iGameMode == ONLINE::GAMEMODE_OL_CHAMPIONSHIP && sessionKind == kPitCountdownSession) {
    m_iCountdownTag = 0;
    m_oTimer.StartTagged(kPitCountdownSeconds, 0, true);
    ONLINE::OnlineLog("OLOverprint: the pit countdown of %d s runs", kPitCountdownSeconds);
  }
}

void OLOverprint::Disable() {
  m_bEnabled = false;
  // The race goes after its overlay: stop hearing it now.
  if (m_poRace) m_poRace->RemoveListener(this);
  // The timer is not stopped here, but with no race set its end is passed on to nobody.
  m_poRace = nullptr;
}

void OLOverprint::OnEvent(IObject* sender, int32_t code, int32_t data) {
  if (sender == &m_oTimer) {
    // Just the countdown tagged 0 is reported to the race as 221; the end of one tagged 1 is
    // ignored.
    if (code == 0 && data == 0 && m_poRace) m_poRace->OnEvent(this, kOLPitCountdownOver, 0);
    return;
  }
  if (!sender || sender != m_poRace) {
    CKD_ZVOLBaseView::OnEvent(sender, code, data);
    return;
  }
  switch (code) {
    case kOLPitCountdown:
      // The new tag replaces 0, so leaving the pit box later no longer stops the timer. A negative
      // duration is taken as 0.
      m_iCountdownTag = 1;
      m_oTimer.StartTagged(data > 0 ? data : 0, 1, true);
      break;
    case kOLRaceOver:
      if (m_poMovie && m_poMovie->GetTransitionMng())
        m_poMovie->GetTransitionMng()->AddTransition("FORCE_END_RACE", 60, nullptr);
      break;
    case kOLLeftPitBox:
      if (GetCountdownTag() == 0) m_oTimer.Stop();
      break;
    default:
      break;
  }
}

void OLOverprint::PostPlayerMessage(const CKD_ZTextEntry& event, const char16_t* name, int32_t team) {
  const bool teams = IsTeamChampionship();
  char icon[24] = "";
  // Team numbers start at 0 and picture names at 1, so team 2 gives "team03_small". Outside a team
  // championship, or for a number out of range, the icon stays empty.
  if (teams && team >= 0 && team < ONLINE::PlayerData::TEAM_COUNT) std::snprintf(icon, sizeof icon, "team0%d_small", static_cast<int>(team) + 1);
  if (m_bEnabled)
    m_aoQueues[teams ? kRaceTeam : kRace].Push(event, name, icon);
  else
    m_aoQueues[kLobbyTeam].Push(event, name, teams ? icon : "");
}

void OLOverprint::ClearMessages() {
  for (OLMessageOverprint& q : m_aoQueues) q.Clear();
}
