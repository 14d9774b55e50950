#include "gamelib/online/screens/ZVOLStartingGrid.h"

#include <cstdio>
#include <string>

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"

ZVOLStartingGrid::ZVOLStartingGrid(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_GameMain(movie),
      m_poManager(manager ? manager : ONLINE::CKD_OnlineManager::GetInstance()),
      m_oTable(kRows, 2, 2, 0, true, false, "MOV_your_pos", "MOV_pos", "MOV_table"),
      m_oModel(m_poManager) {
  if (movie) {
    movie->AddTextureLibrary("Online.lib", true);
    movie->AddTextureLibrary("IconsTeam_mp.lib", true);
  }
  m_oTable.SetTextName(0, "TXT_pos");
  m_oTable.SetTextName(1, "TXT_rider");
  m_oTable.SetImageName(0, "IMG_ready");
  m_oTable.SetImageName(1, "IMG_team");
  m_oTable.SetModel(&m_oModel);
  for (int i = 0; i < kGridLines; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "MOV_row%d", i + 1);
    m_aoGridLines[i].SetName(name);
  }
}

ZVOLStartingGrid::~ZVOLStartingGrid() {
  StopListeningToManager();
  m_oTable.SetModel(nullptr);
}

int ZVOLStartingGrid::GridLinesFor(int players) {
  if (players <= 0) return 0;
  const int lines = (players + kBikesPerLine - 1) / kBikesPerLine;
  return lines < kGridLines ? lines : kGridLines;
}

void ZVOLStartingGrid::ShowGridLines() {
  const int shown = GridLinesFor(m_oModel.GetLast() + 1);
  for (int i = 0; i < kGridLines; ++i) m_aoGridLines[i].SetActive(i < shown);
}

void ZVOLStartingGrid::StopListeningToManager() {
  // The manager goes with its race: only the one still handed out is told.
  if (m_poRaceMngListened && m_poRaceMngListened == ZVOLBaseEndSessionResults::GetRaceManager())
    m_poRaceMngListened->RemoveListener(this);
  m_poRaceMngListened = nullptr;
  m_oModel.SetRaceManager(nullptr);
}

// The clip goes to the last label heard by the next update: a peer that
// passes the lights late hears the agreed start, the red and the green
// light in one frame, and the clip must run from the last of them alone.
void ZVOLStartingGrid::SendLights(const char* label) {
  m_pcLightsLabel = label;
  m_bLightsPending = true;
}

void ZVOLStartingGrid::Update(float dt) {
  if (m_bLightsPending && KD_HudGoToLabel(m_oLights.GetPlacedObj(), m_pcLightsLabel)) m_bLightsPending = false;
  CKD_GameMain::Update(dt);
}

bool ZVOLStartingGrid::InitWindow(int initParameter) {
  const bool opened = CKD_GameMain::InitWindow(initParameter);
  StopListeningToManager();
  if (CNetOnlineRaceMng* race = ZVOLBaseEndSessionResults::GetRaceManager()) {
    m_oModel.SetRaceManager(race);
    if (race->AddListener(this)) m_poRaceMngListened = race;
  }
  ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
  const ONLINE::MatchDataPtr match = session ? session->GetMatchData() : nullptr;
  // The track's own name; the name it travels under only without a track
  // list.
  if (!match || !OnlineMenuDb::ShowTrackName(match->GetTrack(), m_oEvent)) {
    const char* track = match ? ONLINE::GetTrackName(match->GetTrack()) : nullptr;
    const std::string name = track ? track : "";
    const std::u16string text(name.begin(), name.end());
    m_oEvent.SetString(text.c_str(), true);
  }
  ShowGridLines();
  m_oTable.Refresh();
  // The overprint waits for the agreed start.
  m_bOpen = true;
  m_bDrawRaised = false;
  m_oLineUp.SetActive(true);
  EnableLayoutDraw(false);
  // Opened again once the start is past (the race goes on after the pit
  // box): straight to the race.
  const CNetOnlineRaceMng* manager = ZVOLBaseEndSessionResults::GetRaceManager();
  const bool started = manager && manager->GetSyncState() >= CNetOnlineRaceMng::SYNC_WAIT_GREEN;
  if (!started && StartsInTheBox()) {
    HoldInBox(true);
    return opened;
  }
  // The line-up shows through the TV view, as on an offline grid; the
  // in-game view comes with the overprint.
  if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) race->SelectDefaultCamera();
  if (started) EndLineUp();
  return opened;
}

bool ZVOLStartingGrid::StartsInTheBox() {
  const CDB_OLChampionship* championship = OnlineMenuDb::GetChampionship();
  return OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP && championship &&
         championship->m_iSessionKind == CDB_OLChampionship::kSessionRace;
}

void ZVOLStartingGrid::HoldInBox(bool held) {
  if (held == m_bHeldInBox) return;
  m_bHeldInBox = held;
  ONLINE::OnlineLog(held ? "online grid: waits in the pit box" : "online grid: plays");
  // Paused before its first frame, the movie has placed nothing to draw.
  if (!m_poMovie) return;
  if (held)
    m_poMovie->Pause();
  else
    m_poMovie->Resume();
}

void ZVOLStartingGrid::EndLineUp() {
  if (!m_bOpen || m_bDrawRaised) return;
  m_oLineUp.SetActive(false);
  EnableLayoutDraw(true);
  m_bDrawRaised = true;
  if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) race->SelectRaceView();
}

void ZVOLStartingGrid::CloseWindow() {
  StopListeningToManager();
  HoldInBox(false);
  // A page closed before its lights gives the overprint back its draw.
  if (m_bOpen && !m_bDrawRaised) EnableLayoutDraw(true);
  m_bOpen = false;
  CKD_GameMain::CloseWindow();
}

void ZVOLStartingGrid::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  if (m_oLights.Bind(object) || m_oStart.Bind(object) || m_oLineUp.Bind(object) || m_oTable.Bind(object)) return;
  // The rows are placed inside the table's clip.
  if (m_oTable.GetPlacedObj() && m_oTable.OnPlaceObject(object)) return;
  for (int i = 0; i < kGridLines; ++i)
    if (m_aoGridLines[i].Bind(object)) {
      m_aoGridLines[i].SetActive(i < GridLinesFor(m_oModel.GetLast() + 1));
      return;
    }
  if (m_oEvent.Bind(object)) return;
  CKD_GameMain::ViewRegisterObj(object);
}

void ZVOLStartingGrid::OnFrameLabel(const char* label) {
  if (label && ZEqualNoCase(label, "FRM_nav_en")) m_oTable.Refresh();
  if (label && ZEqualNoCase(label, "FRM_semaforo")) EndLineUp();
  CKD_GameMain::OnFrameLabel(label);
}

void ZVOLStartingGrid::OnEvent(IObject* sender, int32_t code, int32_t data) {
  CKD_GameMain::OnEvent(sender, code, data);
  if (!sender) return;
  if (sender == m_poRaceMngListened) {
    if (code == CNetOnlineRaceMng::NOTIFY_PLAYER_LEFT && data >= 0 && data < kRows) m_oTable.RefreshRow(data);
    if (code == CNetOnlineRaceMng::NOTIFY_PLAYER_READY) m_oTable.Refresh();
    if (code == CNetOnlineRaceMng::NOTIFY_START) {
      m_oTable.Refresh();
      SendLights("FRM_exit");
      EndLineUp();
    }
    return;
  }
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  if (!race || sender != race->GetNotifier()) return;
  switch (code) {
    case CAbsRace::NOTIFY_VEHICLE_FINISHED:
      // Someone finished: the start is long over.
      if (race->GetRaceState() == IKD_RacePageRace::kStateRacing) {
        m_oStart.SetActive(false);
        m_oLights.SetActive(false);
      }
      break;
    case CAbsRace::NOTIFY_LAUNCH:
      // Out of the box: the line-up, through the TV view, until the agreed
      // start (the movie plays from its first frame).
      if (!m_bHeldInBox) break;
      HoldInBox(false);
      if (!m_bDrawRaised) race->SelectDefaultCamera();
      break;
    case CRaceOnline::NOTIFY_RED:
      SendLights("FRM_lights");
      break;
    case CRaceOnline::NOTIFY_GREEN:
      SendLights("FRM_go");
      break;
    case CNetOnlineRaceMng::NOTIFY_PLAYER_READY:
      m_oTable.Refresh();
      break;
    default:
      break;
  }
}
