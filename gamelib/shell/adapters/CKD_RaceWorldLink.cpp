/*
 * Connects a race's world to the engine's list of worlds. Attach has the race make the world,
 * queues its listing, copies the graphics settings into it and loads the grid scene; OnLoaded
 * passes on the end of loading, and Detach queues the removal. Both list changes go through
 * QueueListChange, which hands the thread manager a job, so the list has not necessarily changed
 * when the call returns. The race holds the world throughout, and nothing here deletes it
 * directly.
 */
#include "gamelib/shell/adapters/CKD_RaceWorldLink.h"

#include <cstdio>

#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/racerender/jobs/CThreadWorldHelper.h"
#include "gamelib/racerender/jobs/CreateThreadSync.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/shell/saves/CVOSSettings.h"

namespace {

using RaceWorldListJob = ORV::CThreadWorldHelper<ORV::SSortWorlds>;

// The engine's world list changes only at the synchronisation point, while
// nothing draws it.
bool QueueRaceWorldListChange(ORV::CEngine& engine, ORV::CWorld* world, uint32_t flags) {
  ORV::CThreadManager& threads = engine.GetThreadManager();
  auto* job = RaceRender::CreateThreadSync<RaceWorldListJob>(threads, flags, &engine.GetWorldManager(), world,
                                                             nullptr, nullptr);
  // False means that no job could be made and nothing was queued; true means queued, not yet
  // carried out.
  if (!job) return false;
  threads.Add(job);
  return true;
}

}  // namespace

IKD_RaceWorld* CKD_RaceWorldLink::Attach(CAbsRace& race, ORV::CEngine* engine, int32_t gameMode, int32_t session) {
  if (!engine) return nullptr;
  IKD_RaceWorld* world = race.CreateRaceWorld(engine, RenderLib::RenderTargetManager::GetInstance());
  if (!world) return nullptr;
  RenderLib::Base3dWorld* base = world->GetRenderWorld();
  if (!QueueListChange(*engine, base, true)) {
    // Never listed, never drawn: the race goes on without it.
    race.ReleaseRaceWorld();
    return nullptr;
  }
  // The graphics settings' particle switch reaches the bikes' effects, the
  // others the world's passes: a switch turned off leaves its pass undrawn
  // whatever the cameras ask for.
  const CVOSSettings* settings = CVOSSettings::GetInstance();
  // With no settings object particles default to on here, while the block below is skipped and the
  // world keeps the option values it already has. The cast gives null for a race without graphics
  // or with another graphics class, and the bikes' switch is then left alone.
  if (auto* graphics = dynamic_cast<CKD_GraphicsManager*>(race.GetRaceGraphics()))
    graphics->GetRaceHooks().SetParticlesOn(!settings || settings->GetGraphicsSwitch(CVOSSettings::eParticles));
  if (settings) {
    using RenderLib::Base3dWorld;
    const struct {
      CVOSSettings::EGraphics setting;
      Base3dWorld::EOption option;
    } switches[] = {{CVOSSettings::eFog, Base3dWorld::OPT_FOG},
                    {CVOSSettings::eDepthOfField, Base3dWorld::OPT_DOF},
                    {CVOSSettings::eWetEffects, Base3dWorld::OPT_WATER_DROPS},
                    {CVOSSettings::eBloom, Base3dWorld::OPT_BLOOM},
                    {CVOSSettings::eDynamicShadows, Base3dWorld::OPT_DYNAMIC_SHADOWS},
                    {CVOSSettings::eParticles, Base3dWorld::OPT_PARTICLES},
                    {CVOSSettings::eMotionBlur, Base3dWorld::OPT_MOTION_BLUR}};
    for (const auto& s : switches) base->SetOption(s.option, settings->GetGraphicsSwitch(s.setting));
  }
  // A failed grid scene changes only the log line; the world is still returned.
  const bool grid = race.LoadGridScene(base, gameMode, session);
  std::fprintf(stderr, "qrb2009: race world 0x%08X of race type %d, %s\n", base->GetClassId(),
               race.GetRaceWorldType(), grid ? "with the grid scene" : "without a grid scene");
  // The bikes drawn are those whose model the race resources found.
  int32_t models = 0;
  // Each comparison adds 0 or 1. A vehicle without graphics still counts in the total: of three
  // vehicles, two with models and one without graphics, the log says 2 of 3.
  for (int32_t i = 0; i < race.GetVehicleCount(); ++i)
    if (IKD_BikeGraphics* g = race.GetVehicleGraphics(i)) models += g->GetModel() != nullptr;
  std::fprintf(stderr, "qrb2009: %d of %d bikes drawn with their models\n", static_cast<int>(models),
               static_cast<int>(race.GetVehicleCount()));
  return world;
}

void CKD_RaceWorldLink::OnLoaded(CAbsRace& race) {
  if (IKD_RaceWorld* world = race.GetRaceWorld()) world->OnRaceLoaded();
}

void CKD_RaceWorldLink::Detach(CAbsRace& race, ORV::CEngine* engine) {
  // The world is read from the race, so this has to run while the race still has it.
  IKD_RaceWorld* world = race.GetRaceWorld();
  if (!world || !engine) return;
  // The job holds the world until it has left the list.
  QueueListChange(*engine, world->GetRenderWorld(), false);
}

bool CKD_RaceWorldLink::QueueListChange(ORV::CEngine& engine, ORV::CWorld* world, bool drawn) {
  // Joining carries both flags in a single job, so adding and sorting are not queued separately.
  return QueueRaceWorldListChange(engine, world,
                                  drawn ? RaceWorldListJob::ADD | RaceWorldListJob::SORT : RaceWorldListJob::REMOVE);
}
