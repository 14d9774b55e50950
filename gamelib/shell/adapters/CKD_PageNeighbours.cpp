/*
 * Gives the box, podium, grid and background video pages their view of the running game through
 * five function-static objects, which Install registers and Uninstall takes back. Flow questions
 * go to the state controller and the current race, podium scene calls to the box manager and the
 * camera link. Queries fall back on a plain value such as null, 0 or false when their source is
 * missing. The podium scene keeps a rebuild mark, set by StopPodiumAnimators and cleared by
 * PlayPodiumAnimators or Uninstall.
 */
#include "gamelib/shell/adapters/CKD_PageNeighbours.h"

#include <cmath>
#include <cstring>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_BoxCameraLink.h"
#include "gamelib/race/CRace.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/background/CKD_BackgroundMng.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/app/IKD_GameApp.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "libs/genericlib/CFSMState.h"

// ---- the box pages' flow

const char* CKD_PageNeighbours::BoxFlow::GetCurrentMovieName() {
  CGDController* controller = CGDController::GetInstance();
  CFSMState* state = controller ? controller->GetCurrentState() : nullptr;
  return state ? state->GetPageName() : nullptr;
}

bool CKD_PageNeighbours::BoxFlow::PostEvent(const char* event, int priority) {
  CGDController* controller = CGDController::GetInstance();
  return controller && event && controller->SetEvent(event, priority);
}

int32_t CKD_PageNeighbours::BoxFlow::GetRaceVehicleCount() {
  const CAbsRace* race = GetRace();
  const SKD_RaceParameters* parameters = race ? race->GetParameters() : nullptr;
  return parameters ? parameters->m_iRiderCount : 0;
}

int32_t CKD_PageNeighbours::BoxFlow::GetRaceWeather() {
  const CAbsRace* race = GetRace();
  const SKD_RaceParameters* parameters = race ? race->GetParameters() : nullptr;
  return parameters ? parameters->m_iWeather : 0;
}

float CKD_PageNeighbours::BoxFlow::GetRemainingSessionTime() {
  const CAbsRace* race = GetRace();
  const SKD_RaceParameters* parameters = race ? race->GetParameters() : nullptr;
  // The result -1 means no time limit, as opposed to 0 for time run out. The negated test also
  // counts a NaN limit as none. A limit of 900 with the clock at 850 gives 50; at 910 it gives 0.
  if (!parameters || !(parameters->m_fTimeLimit > 0.0f)) return -1.0f;
  const float left = parameters->m_fTimeLimit - race->GetRaceClock();
  return left > 0.0f ? left : 0.0f;
}

void CKD_PageNeighbours::BoxFlow::SkipSessionTime() {
  if (CAbsRace* race = GetRace()) race->SkipBoxTime();
}

// ---- the podium

CDB_Pilot* CKD_PageNeighbours::PodiumFlow::GetPodiumRider() {
  int32_t riders[3];
  GetPodiumRiders(riders);
  CDB_PilotMng* list = CDB_PilotMng::Instance();
  // Only the first of the three entries is used. A negative number means no rider and is caught
  // before the cast would turn it into a huge unsigned index.
  return list && riders[0] >= 0 ? list->GetItem(static_cast<uint32_t>(riders[0])) : nullptr;
}

const char* CKD_PageNeighbours::PodiumFlow::GetPodiumKind() {
  // As the flow's podium state names it.
  return IsFinalChampionshipEvent(nullptr) && IsWeekendEnd(nullptr) ? "Championship" : nullptr;
}

namespace {

CKD_BoxCamera* PageNeighboursPodiumCamera(CKD_BoxCameraLink* cameras) {
  return cameras ? cameras->GetManager().GetCurrentAnimatedCamera() : nullptr;
}

}  // namespace

int CKD_PageNeighbours::PodiumScene::CountCameraNodes(const char* containing) {
  CKD_BoxCamera* camera = PageNeighboursPodiumCamera(m_pCameras);
  if (!camera || !containing) return 0;
  int count = 0;
  for (const auto& node : camera->GetNodes()) {
    // Node names are fixed fields: read no further than the field.
    const size_t length = strnlen(node.m_szName, sizeof node.m_szName);
    // A name that fills its field has no terminator, so the string is built from the measured
    // length. The text may match anywhere in the name, case counts, and an empty text matches
    // every node.
    if (std::string(node.m_szName, length).find(containing) != std::string::npos) ++count;
  }
  return count;
}

bool CKD_PageNeighbours::PodiumScene::HasActiveCameraNode() {
  CKD_BoxCamera* camera = PageNeighboursPodiumCamera(m_pCameras);
  return camera && camera->HasActiveNode();
}

void CKD_PageNeighbours::PodiumScene::TeleportCameraTo(const char* node) {
  CKD_BoxManager::GetInstance().TeleportCamera(node);
}

void CKD_PageNeighbours::PodiumScene::WalkCameraTo(const char* node) {
  CKD_BoxManager::GetInstance().BeginCameraWalk(node);
}

void CKD_PageNeighbours::PodiumScene::StopPodiumAnimators() {
  CKD_BoxManager::GetInstance().StopPodium();
  m_bRebuild = true;
}

void CKD_PageNeighbours::PodiumScene::PlayPodiumAnimators() {
  CKD_BoxManager::GetInstance().PlayPodium();
  m_bRebuild = false;
}

float CKD_PageNeighbours::PodiumScene::Random() {
  // The podium's own generator (seeded from the time of day).
  constexpr int32_t kSteps = 10000;
  const int32_t draw = CKD_BoxManager::GetInstance().GetPodium().RandomInRange(0, kSteps);
  // Keeps the result from 0 up to but not including 1: a draw of 9999 gives 0.9999, while 10000 or
  // a negative draw gives 0.
  return draw >= 0 && draw < kSteps ? static_cast<float>(draw) / kSteps : 0.0f;
}

// ---- the starting grid and the background video

IObject* CKD_PageNeighbours::RaceGridScene::GetNotifier() { return &CKD_RaceGridManager::GetInstance(); }

bool CKD_PageNeighbours::BackgroundVideo::IsPlaying() {
  IKD_GameApp* app = Shell::Neighbours().app;
  CKD_BackgroundMng* background = app ? app->GetBackgroundMng() : nullptr;
  return background && background->m_oVideo.IsPlaying();
}

// ---- registration

CKD_PageNeighbours::BoxFlow& CKD_PageNeighbours::GetBoxFlow() {
  static BoxFlow s;
  return s;
}
CKD_PageNeighbours::PodiumFlow& CKD_PageNeighbours::GetPodiumFlow() {
  static PodiumFlow s;
  return s;
}
CKD_PageNeighbours::PodiumScene& CKD_PageNeighbours::GetPodiumScene() {
  static PodiumScene s;
  return s;
}
CKD_PageNeighbours::RaceGridScene& CKD_PageNeighbours::GetRaceGridScene() {
  static RaceGridScene s;
  return s;
}
CKD_PageNeighbours::BackgroundVideo& CKD_PageNeighbours::GetBackgroundVideo() {
  static BackgroundVideo s;
  return s;
}

void CKD_PageNeighbours::Install(CKD_BoxCameraLink* cameras) {
  // The camera link is set before the scene is registered, so a page that finds the scene finds
  // its cameras too. Null is accepted and leaves the scene without a camera.
  GetPodiumScene().SetCameras(cameras);
  IKD_BoxFlow::SetInstance(&GetBoxFlow());
  IKD_PodiumFlow::SetInstance(&GetPodiumFlow());
  IKD_PodiumScene::SetInstance(&GetPodiumScene());
  IKD_RaceGridScene::SetInstance(&GetRaceGridScene());
  IKD_BackgroundVideo::SetInstance(&GetBackgroundVideo());
}

// Each slot is cleared only while it still holds this class's object, so an instance registered by
// others since then stays. A second call changes nothing more.
void CKD_PageNeighbours::Uninstall() {
  if (IKD_RaceGridScene::Instance() == &GetRaceGridScene()) {
    // The pages still listening let go before the scene is unregistered.
    CKD_RaceGridManager::GetInstance().RemoveAllListeners();
    IKD_RaceGridScene::SetInstance(nullptr);
  }
  if (IKD_BoxFlow::Instance() == &GetBoxFlow()) IKD_BoxFlow::SetInstance(nullptr);
  if (IKD_PodiumFlow::Instance() == &GetPodiumFlow()) IKD_PodiumFlow::SetInstance(nullptr);
  if (IKD_PodiumScene::Instance() == &GetPodiumScene()) IKD_PodiumScene::SetInstance(nullptr);
  if (IKD_BackgroundVideo::Instance() == &GetBackgroundVideo()) IKD_BackgroundVideo::SetInstance(nullptr);
  // The static scene outlives this call, so its camera pointer and rebuild mark are dropped by
  // hand; otherwise the next Install would start with the old mark.
  GetPodiumScene().SetCameras(nullptr);
  GetPodiumScene().ClearRebuild();
}
