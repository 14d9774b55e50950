/*
 * Passes the shell's scene requests to the shared race resource helper and owns the menu world
 * used for the box. BindEngine comes first, since it gives the helper its device and release
 * queue, and CreateBoxWorld does nothing without an engine. ReleaseResources undoes both and uses
 * the engine's queue and device, so it must run while the engine still exists.
 */
#include "gamelib/shell/CKD_RaceSceneAdapter.h"

#include <cstdio>

#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/database/SKD_RaceParameters.h"
#include "gamelib/database/SKD_VehicleEntry.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CRace.h"
#include "gamelib/racerender/CKD_GraphicsComponent.h"
#include "gamelib/racerender/CMenuWorld.h"
#include "gamelib/racerender/RaceRenderClassIds.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/shell/ShellReport.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "orv/Memory.h"

CKD_RaceSceneAdapter* CKD_RaceSceneAdapter::Instance() {
  static CKD_RaceSceneAdapter adapter;
  return &adapter;
}

void CKD_RaceSceneAdapter::BindEngine(ORV::CEngine* engine) {
  m_poEngine = engine;
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  CKD_GraphicsComponent::InstallMaker();
  // A null engine is valid here: the loader gets no device, the helper gets no queue, and effects
  // are not deferred.
  helper.GetArchiveLoader().SetDevice(engine ? engine->GetRenderDevice() : nullptr);
  helper.SetReleaseQueue(engine ? &engine->GetReleaseQueue() : nullptr);
  // The effects are device objects: race rendering makes them on the
  // render side when it draws (made here, on the update side, through the
  // shared effect cache they broke the menus' own effects).
  helper.SetEffectsDeferred(engine != nullptr);
}

void CKD_RaceSceneAdapter::ScheduleRaceReleases() {
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  // Without an engine, or when the job cannot be allocated, control falls through to
  // ProcessReleases and the work is done at once on the calling thread.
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
  // One world is kept until ReleaseResources clears it, so repeated calls do nothing.
  if (m_poBoxWorld || !m_poEngine) return;
  auto* world = dynamic_cast<ORV::CMenuWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CMenuWorld));
  if (!world) {
    Shell::Report("CKD_RaceSceneAdapter::CreateBoxWorld", "no menu world class registered");
    return;
  }
  world->SetEngine(m_poEngine, RenderLib::RenderTargetManager::GetInstance());
  // The default pipeline until the box has its own; the box's scene
  // managers make the scenes.
  if (!world->InitFromXML(ORV::TString<char>("Data\\WorldDefaultConfiguration.xml"), ORV::TString<char>(""))) {
    Shell::Report("CKD_RaceSceneAdapter::CreateBoxWorld", "the menu world's pipeline does not read");
    // The member has not been set yet, so the unfinished world is given back here and a later call
    // can try again.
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
  if (m_poBoxWorld) {
    auto* world = static_cast<ORV::CMenuWorld*>(m_poBoxWorld);
    // Cleared before the teardown, so GetBoxWorld already returns null while the world is being
    // ended.
    m_poBoxWorld = nullptr;
    world->Terminate();
    world->Release();
  }
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  // The helper is emptied while its queue and device are still bound. Detaching it first would
  // leave these releases without the engine objects they were set up with.
  helper.ProcessReleases();
  helper.ReleasePendingWorld(true);
  helper.ReleaseAll();
  helper.ReleaseEffects();
  // Nothing the helper queued may outlive the engine's queue.
  helper.SetReleaseQueue(nullptr);
  helper.SetEffectsDeferred(false);
  helper.GetArchiveLoader().SetDevice(nullptr);
  m_poEngine = nullptr;
}

void CKD_RaceSceneAdapter::BuildGhostModels() {
  // The ghost rides for the player: the human entry of the current race.
  CAbsRace* race = GetRace();
  SKD_RaceParameters* parameters = race ? race->GetParameters() : nullptr;
  if (!parameters) return;
  // Stops at the first human entry that has a pilot, so one call builds at most one ghost. If no
  // entry fits, nothing is built.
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
