/*
 * Connects the current race to the race pages and the HUD through one link object that both
 * contexts point to. Install makes the link and fills the contexts, Refresh passes the call on to
 * it, and Uninstall clears the pointers before destroying it. The layout file getters ask the
 * controller's game model and return null without a controller.
 */
#include "gamelib/shell/CKD_RacePagesLink.h"

#include "gamelib/hud/CKD_HudContext.h"
#include "gamelib/hud/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/CKD_RacePageContext.h"
#include "gamelib/hud/CKD_RacePageRaceLink.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/shell/CGDController.h"
#include "gamelib/shell/ShellNeighbours.h"
#include "libs/genericlib/EngineDelete.h"

namespace {

CKD_RacePageRaceLink* g_poRacePagesRace = nullptr;

CVOS_GameModel* RacePagesModel() {
  CGDController* controller = CGDController::GetInstance();
  return controller ? &controller->GetGameModel() : nullptr;
}

}  // namespace

void CKD_RacePagesLink::Install(CAbsRace* race) {
  // Runs before the null check, so Install with null just removes the previous race, and a
  // repeated Install destroys the old link first.
  Uninstall();
  if (!race) return;
  // Static, so the pointer stored in the page context stays valid after Install returns.
  static CKD_RacePagesLink s_files;
  g_poRacePagesRace = GenericLib::EngineNew<CKD_RacePageRaceLink>(race);
  if (!g_poRacePagesRace) return;
  SKD_RacePageContext& pages = CKD_RacePageContext::Get();
  pages.race = g_poRacePagesRace;
  pages.files = &s_files;
  pages.currentPlayerIndex = 0;
  pages.pauseOwner = -1;
  // Without a database the page context keeps its earlier game mode, and the HUD is given that
  // same value.
  if (IKD_GameDatabase* database = Shell::Neighbours().database) pages.gameMode = database->GetGameMode();
  CKD_HudContext::Get().race = g_poRacePagesRace;
  CKD_HudContext::Get().gameMode = pages.gameMode;
  // A new race: nothing is drawn over it until the flow opens its pages.
  CKD_Layout_EnableDrawThreadsync::SetCounter(0);
}

void CKD_RacePagesLink::Uninstall() {
  SKD_RacePageContext& pages = CKD_RacePageContext::Get();
  // Only a pointer to this link is cleared, so a race set by other code stays in place.
  if (pages.race == g_poRacePagesRace) pages.race = nullptr;
  pages.files = nullptr;
  if (CKD_HudContext::Get().race == g_poRacePagesRace) CKD_HudContext::Get().race = nullptr;
  GenericLib::EngineDestroy(g_poRacePagesRace);
  g_poRacePagesRace = nullptr;
}

void CKD_RacePagesLink::Refresh() {
  if (g_poRacePagesRace) g_poRacePagesRace->Refresh();
}

CKD_RacePageRaceLink* CKD_RacePagesLink::Current() { return g_poRacePagesRace; }

const char* CKD_RacePagesLink::GetOverprintFile(int32_t view) {
  CVOS_GameModel* model = RacePagesModel();
  return model ? model->GetGOLayout(view) : nullptr;
}

const char* CKD_RacePagesLink::GetChangeSceneFile(int32_t view) {
  CVOS_GameModel* model = RacePagesModel();
  return model ? model->GetChangeSceneFile(view) : nullptr;
}

const char* CKD_RacePagesLink::GetEndRaceFile(int32_t view) {
  CVOS_GameModel* model = RacePagesModel();
  return model ? model->GetEndRaceFile(view) : nullptr;
}

const char* CKD_RacePagesLink::GetRPMGaugeFile(int32_t) { return nullptr; }
