#include "gamelib/shell/adapters/CKD_RaceSceneAdapter.h"

#include <cstdio>

#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_BoxCameraLink.h"
#include "gamelib/race/CRace.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/worlds/CMenuWorld.h"
#include "gamelib/racerender/worlds/RaceGridHooks.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_MenuWorldOps.h"
#include "gamelib/shell/adapters/CKD_BoxMenuLink.h"
#include "gamelib/shell/adapters/CKD_PageNeighbours.h"
#include "gamelib/shell/adapters/CKD_RaceWorldLink.h"
#include "gamelib/shell/app/ShellReport.h"
#include "orv/Memory.h"

namespace {

// The box cameras over the menu world's animations.
CKD_BoxCameraLink& RaceSceneBoxCameras() {
  static CKD_BoxCameraLink cameras;
  return cameras;
}

// The menu world joins the engine's drawn worlds while the box manager
// holds it, as the race's world does while a race runs.
class CKD_MenuWorldListOps : public CKD_MenuWorldOps {
 public:
  void SetEngine(ORV::CEngine* engine) { m_poEngine = engine; }
  void SetRendered(ORV::CWorld* world, bool rendered) override {
    if (m_poEngine && world) CKD_RaceWorldLink::QueueListChange(*m_poEngine, world, rendered);
  }

 private:
  ORV::CEngine* m_poEngine = nullptr;
};

CKD_MenuWorldListOps& RaceSceneMenuWorldOps() {
  static CKD_MenuWorldListOps ops;
  return ops;
}

}  // namespace

CKD_RaceSceneAdapter* CKD_RaceSceneAdapter::Instance() {
  static CKD_RaceSceneAdapter adapter;
  return &adapter;
}

void CKD_RaceSceneAdapter::BindEngine(ORV::CEngine* engine) {
  m_poEngine = engine;
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  CKD_GraphicsComponent::InstallMaker();
  helper.GetArchiveLoader().SetDevice(engine ? engine->GetRenderDevice() : nullptr);
  helper.SetReleaseQueue(engine ? &engine->GetReleaseQueue() : nullptr);
  // The effects are device objects: race rendering makes them on the
  // render side when it draws (made here, on the update side, through the
  // shared effect cache they broke the menus' own effects).
  helper.SetEffectsDeferred(engine != nullptr);
  // The scenes' visibility and box jobs run at the engine's
  // synchronisation point; the box cameras are the race layer's.
  ORV::CThreadManager* threads = engine ? &engine->GetThreadManager() : nullptr;
  CKD_BoxManager& box = CKD_BoxManager::GetInstance();
  box.SetThreadManager(threads);
  box.SetCameras(engine ? &RaceSceneBoxCameras() : nullptr);
  RaceSceneMenuWorldOps().SetEngine(engine);
  box.SetWorldOps(engine ? &RaceSceneMenuWorldOps() : nullptr);
  CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
  grid.SetThreadManager(threads);
  // Race rendering holds the grid's worlds together: the grid world's hold
  // on the race world, the race world's update byte, the girls' reflections.
  grid.SetHooks(engine ? RaceRender::GridWorldHooks() : SKD_GridWorldHooks());
  IKD_BoxCamera::SetInstance(engine ? CKD_BoxMenuLink::Instance() : nullptr);
  // The box and race pages reach the flow, the race and these scenes.
  CKD_PageNeighbours::Install(engine ? &RaceSceneBoxCameras() : nullptr);
}

void CKD_RaceSceneAdapter::ScheduleRaceReleases() {
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  if (m_poEngine) {
    auto* job = ORV::GMemNew<CRaceResourceHelper::CThreadRaceSync>(ORV::gmem, __FILE__, __LINE__, __func__, nullptr,
                                                                  nullptr, &helper);
    if (job) {
      m_poEngine->GetThreadManager().Add(job);
      return;
    }
  }
  helper.ProcessReleases();
}

void CKD_RaceSceneAdapter::CreateBoxWorld() {
  // The box keeps the world it has: its cameras are bound to that world's.
  CKD_BoxManager& box = CKD_BoxManager::GetInstance();
  if (!box.HasWorld()) {
    MakeMenuWorld();
    if (m_poBoxWorld) box.SetWorld(m_poBoxWorld);
  }
  box.Init();
}

void CKD_RaceSceneAdapter::MakeMenuWorld() {
  if (m_poBoxWorld || !m_poEngine) return;
  auto* world = dynamic_cast<ORV::CMenuWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CMenuWorld));
  if (!world) {
    Shell::Report("CKD_RaceSceneAdapter::MakeMenuWorld", "no menu world class registered");
    return;
  }
  world->SetEngine(m_poEngine, RenderLib::RenderTargetManager::GetInstance());
  // The default pipeline until the box has its own; the box's scene
  // managers make the scenes.
  if (!world->InitFromXML(ORV::TString<char>("Data\\WorldDefaultConfiguration.xml"), ORV::TString<char>(""))) {
    Shell::Report("CKD_RaceSceneAdapter::MakeMenuWorld", "the menu world's pipeline does not read");
    world->Terminate();
    world->Release();
    return;
  }
  m_poBoxWorld = world;
  const SKD_BoxSceneSettings& box = world->GetBoxSettings();
  std::fprintf(stderr, "qrb2009: menu world 0x%08X behind the pit box (dynamic ambient %08X, shadow ambient %08X)\n",
               world->GetClassId(), box.m_uDynamicAmbient, box.m_uShadowAmbient);
}

void CKD_RaceSceneAdapter::ReleaseResources() {
  // The scenes let go of what they hold before the helper releases it.
  CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
  grid.Unload();
  grid.SetThreadManager(nullptr);
  grid.SetHooks(SKD_GridWorldHooks());
  CKD_BoxManager::GetInstance().Shutdown();
  CKD_BoxManager::GetInstance().SetWorldOps(nullptr);
  RaceSceneMenuWorldOps().SetEngine(nullptr);
  // The cameras let go of the menu world's animations before it goes.
  RaceSceneBoxCameras().SetAnimationWorld(nullptr);
  if (IKD_BoxCamera::Instance() == CKD_BoxMenuLink::Instance()) IKD_BoxCamera::SetInstance(nullptr);
  if (m_poBoxWorld) {
    auto* world = static_cast<ORV::CMenuWorld*>(m_poBoxWorld);
    m_poBoxWorld = nullptr;
    world->Terminate();
    world->Release();
  }
  CKD_PageNeighbours::Uninstall();
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  helper.ProcessReleases();
  helper.ReleasePendingWorld(true);
  helper.ReleaseAll();
  helper.ReleaseEffects();
  // Nothing the helper queued may outlive the engine's queue.
  helper.SetReleaseQueue(nullptr);
  helper.SetEffectsDeferred(false);
  helper.GetArchiveLoader().SetDevice(nullptr);
  helper.SetTextureSizeLimit(0);
  m_poEngine = nullptr;
}

void CKD_RaceSceneAdapter::BuildGhostModels() {
  // The ghost rides for the player: the human entry of the current race.
  CAbsRace* race = GetRace();
  SKD_RaceParameters* parameters = race ? race->GetParameters() : nullptr;
  if (!parameters) return;
  for (int32_t i = 0; i < parameters->m_iRiderCount && i < DB::TOTAL_COMPETITORS; ++i) {
    const SKD_VehicleEntry* e = parameters->m_apoEntries[i];
    if (e && (e->m_uFlags & SKD_VehicleEntry::HUMAN) && e->m_poPilot) {
      CRaceResourceHelper::GetInstance().CreateGhostGraphics(e->m_poPilot);
      return;
    }
  }
}

void CKD_RaceSceneAdapter::PreloadResources() { CRaceResourceHelper::GetInstance().PreloadResources(); }

void CKD_RaceSceneAdapter::ReleasePendingWorld() { CRaceResourceHelper::GetInstance().ReleasePendingWorld(false); }

bool CKD_RaceSceneAdapter::AreResourcesReady() { return CRaceResourceHelper::GetInstance().IsPreloaded(); }

void CKD_RaceSceneAdapter::FrameUpdate(float frameTime) {
  CKD_BoxManager::GetInstance().SetFrameTime(frameTime);
  CKD_RaceGridManager::GetInstance().Update(frameTime);
  LogBoxBike();
}

void CKD_RaceSceneAdapter::LogBoxBike() {
  IKD_BikeGraphics* bike = CKD_BoxManager::GetInstance().GetBikeGraphics();
  if (bike == m_pLoggedBoxBike) return;
  m_pLoggedBoxBike = bike;
  if (!bike) return;
  auto* component = dynamic_cast<CKD_GraphicsComponent*>(bike);
  if (!component) {
    std::fprintf(stderr, "qrb2009: box bike: not race rendering's graphics component\n");
    return;
  }
  std::fprintf(stderr, "qrb2009: box bike %s: race rendering's graphics component (%u objects, %d exhausts)\n",
               component->GetBikeModelName(), component->GetObjectCount(), component->GetExhaustCount());
}

// ---- the front end's scenes

void CKD_RaceSceneAdapter::CreateSceneManagers() {
  CKD_BoxManager::GetInstance();
  CKD_RaceGridManager::GetInstance();
}

bool CKD_RaceSceneAdapter::IsBoxSceneLoaded() {
  // A scene whose load waits for the world's clear counts: it follows.
  const CKD_BoxManager& box = CKD_BoxManager::GetInstance();
  return box.GetMode() != 0 || box.GetHeldMode() != 0;
}

bool CKD_RaceSceneAdapter::IsBoxManagerReady() { return CKD_BoxManager::GetInstance().IsInitialised(); }

int32_t CKD_RaceSceneAdapter::GetBoxState() { return CKD_BoxManager::GetInstance().GetMode(); }

void CKD_RaceSceneAdapter::LoadPaddockShow() { CKD_BoxManager::GetInstance().LoadPaddockShow(); }

void CKD_RaceSceneAdapter::UnloadBox() { CKD_BoxManager::GetInstance().UnloadBox(); }

void CKD_RaceSceneAdapter::LoadBoxScene() { CKD_BoxManager::GetInstance().LoadBox(); }

void CKD_RaceSceneAdapter::SetBoxSelection() {
  const CDB_RaceMng* selection = CDB_RaceMng::Instance();
  if (!selection) return;
  CKD_BoxManager& box = CKD_BoxManager::GetInstance();
  box.SetBike(selection->m_poPilot);
  box.SelectTeam(selection->m_poTeam);
}

void CKD_RaceSceneAdapter::ResetBoxScene() { CKD_BoxManager::GetInstance().UnloadPaddockShow(); }

void CKD_RaceSceneAdapter::RefreshScene() { CKD_BoxManager::GetInstance().RefreshScene(); }

void CKD_RaceSceneAdapter::AttachSelectedBikeGraphics() { CKD_BoxManager::GetInstance().AttachSelectedBikeGraphics(); }

void CKD_RaceSceneAdapter::AddBoxListener(IObject* listener) { CKD_BoxManager::GetInstance().AddListener(listener); }

void CKD_RaceSceneAdapter::RemoveBoxListener(IObject* listener) {
  CKD_BoxManager::GetInstance().RemoveListener(listener);
}

bool CKD_RaceSceneAdapter::BeginCameraWalk(const char* node) {
  return CKD_BoxManager::GetInstance().BeginCameraWalk(node);
}

void CKD_RaceSceneAdapter::LoadPodium(const int32_t* riders, const char* /*kind*/, const char* track) {
  // Rider indices of the rider list; the track, when named, is the race
  // selection's (the championship's podium has none).
  CDB_Pilot* podium[3] = {};
  const CDB_PilotMng* list = CDB_PilotMng::Instance();
  for (int i = 0; riders && list && i < 3; ++i)
    if (riders[i] >= 0) podium[i] = list->GetItem(static_cast<uint32_t>(riders[i]));
  const CDB_RaceMng* selection = CDB_RaceMng::Instance();
  CKD_BoxManager::GetInstance().LoadPodium(podium, track && selection ? selection->m_poTrack : nullptr);
}

void CKD_RaceSceneAdapter::UnloadPodium() { CKD_BoxManager::GetInstance().UnloadPodium(); }

void CKD_RaceSceneAdapter::PrepareGrid() { CKD_RaceGridManager::GetInstance().Start(); }

void CKD_RaceSceneAdapter::ReleaseGrid() { CKD_RaceGridManager::GetInstance().Stop(); }
