#include "gamelib/shell/adapters/CKD_RacePagesLink.h"

#include <cstdio>

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/overprints/HudChallengeData.h"
#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/menus/results/CVOS_ZVResultBackground.h"
#include "gamelib/hud/pages/CKD_RacePageRaceLink.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/IKD_RaceGraphics.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "libs/genericlib/EngineDelete.h"

namespace {

CKD_RacePageRaceLink* g_poRacePagesRace = nullptr;

// The bike record of a view's human rider in the current race.
const CDB_Vehicle* RacePagesBike(int32_t view) {
  CAbsRace* race = g_poRacePagesRace ? g_poRacePagesRace->GetRace() : nullptr;
  const int32_t index = g_poRacePagesRace ? g_poRacePagesRace->GetHumanVehicleIndex(view) : -1;
  const SKD_RaceParameters* parameters = race ? race->GetParameters() : nullptr;
  if (!parameters || index < 0 || index >= DB::TOTAL_COMPETITORS) return nullptr;
  const SKD_VehicleEntry* entry = parameters->m_apoEntries[index];
  return entry ? entry->m_poVehicle : nullptr;
}

// The radar map of the current race's track: its map name when that is a
// plain name (letters, digits, "_", "-"; it becomes a file name), else none.
const char* RacePagesTrackMap() {
  static char s_map[48];
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_GenericRace* current = races ? races->GetCurrentRace() : nullptr;
  const char* name = current ? current->GetMapName() : nullptr;
  size_t n = 0;
  for (; name && name[n]; ++n) {
    const char c = name[n];
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain || n + 1 >= sizeof s_map) return "no_map";
  }
  if (!n) return "no_map";
  std::snprintf(s_map, sizeof s_map, "%s", name);
  return s_map;
}

// The timed challenge's pace tint goes to the race's racing-line ribbon.
void RacePagesTint(uint32_t colour) {
  CAbsRace* race = g_poRacePagesRace ? g_poRacePagesRace->GetRace() : nullptr;
  if (IKD_RaceGraphics* graphics = race ? race->GetRaceGraphics() : nullptr) graphics->SetSplineColour(colour);
}

CVOS_GameModel* RacePagesModel() {
  CGDController* controller = CGDController::GetInstance();
  return controller ? &controller->GetGameModel() : nullptr;
}

}  // namespace

void CKD_RacePagesLink::Install(CAbsRace* race) {
  Uninstall();
  if (!race) return;
  static CKD_RacePagesLink s_files;
  g_poRacePagesRace = GenericLib::EngineNew<CKD_RacePageRaceLink>(race);
  if (!g_poRacePagesRace) return;
  SKD_RacePageContext& pages = CKD_RacePageContext::Get();
  pages.race = g_poRacePagesRace;
  pages.files = &s_files;
  pages.currentPlayerIndex = 0;
  pages.pauseOwner = -1;
  pages.trackMap = RacePagesTrackMap();
  if (IKD_GameDatabase* database = Shell::Neighbours().database) pages.gameMode = database->GetGameMode();
  CKD_HudContext::Get().race = g_poRacePagesRace;
  CKD_HudContext::Get().gameMode = pages.gameMode;
  // The player's race display options: the unit of the speed and which
  // gadgets show.
  CKD_HudContext::Get().options = CDB_Options::Instance();
  // The challenge HUDs read the challenge this race runs (none outside the
  // challenge and tutorial modes).
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_ChallengeRace* challengeRace = races ? races->GetChallengeRace() : nullptr;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  KD_HudSetChallenge(CKD_HudContext::Get(), challengeRace ? challengeRace->GetChallenge() : nullptr, pages.gameMode,
                     db ? db->m_poGameConfig : nullptr);
  CKD_HudContext::Get().speedTint.apply = &RacePagesTint;
  // The online pages (results, starting grid) hear the online race's own
  // manager: its standings and its peers' start.
  if (auto* online = dynamic_cast<CRaceOnline*>(race)) ZVOLBaseEndSessionResults::SetRaceManager(online->GetManager());
  // The result pages pause the race behind them and turn its camera.
  CVOS_ZVResultBackground::SetRace(race);
  // A new race: nothing is drawn over it until the flow opens its pages.
  CKD_Layout_EnableDrawThreadsync::SetCounter(0);
}

void CKD_RacePagesLink::Uninstall() {
  ZVOLBaseEndSessionResults::SetRaceManager(nullptr);
  CVOS_ZVResultBackground::SetRace(nullptr);
  SKD_RacePageContext& pages = CKD_RacePageContext::Get();
  if (pages.race == g_poRacePagesRace) pages.race = nullptr;
  pages.files = nullptr;
  if (CKD_HudContext::Get().race == g_poRacePagesRace) CKD_HudContext::Get().race = nullptr;
  CKD_HudContext::Get().options = nullptr;
  if (CKD_HudContext::Get().speedTint.apply == &RacePagesTint) CKD_HudContext::Get().speedTint.apply = nullptr;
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

const char* CKD_RacePagesLink::GetRPMGaugeFile(int32_t view) {
  if (CKD_RacePageContext::Get().gameMode == CVOS_GameModel::eMode_Attract) return nullptr;
  const CDB_Vehicle* bike = RacePagesBike(view);
  if (!bike || !bike->m_pcGaugeName || !bike->m_pcGaugeName[0]) return nullptr;
  const int n = std::snprintf(m_szGauge, sizeof m_szGauge, "Menu\\%s.mwf", bike->m_pcGaugeName);
  return n > 0 && n < static_cast<int>(sizeof m_szGauge) ? m_szGauge : nullptr;
}

int32_t CKD_RacePagesLink::GetGaugeShiftPoint(int32_t view) {
  const CDB_Vehicle* bike = RacePagesBike(view);
  return bike ? bike->m_iChangePoint : 0;
}
