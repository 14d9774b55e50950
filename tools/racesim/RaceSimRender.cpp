/*
 * Draws a race without a window: it sets up an engine on a headless device, has the race make its
 * world, advances that world in fixed steps and saves the back buffer as PNG, while the print
 * methods report what the scene holds. Start comes first, then Attach, then optionally StartGrid,
 * then one Frame after each update of the race. The engine state belongs to this object from Start
 * to Stop, but the race is only borrowed and has to be detached before it is destroyed. Stop
 * detaches by itself and then releases resources while the device still exists.
 */
#include "RaceSimRender.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/cockpit/CKD_3DCockpit.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/racerender/marks/CKD_MarkDrawable.h"
#include "gamelib/racerender/worlds/RaceGridHooks.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/DrawScreenQuad.h"
#include "gamelib/renderlib/PrivateRenderTargetManager.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/scene/CKD_CrowdManager.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"
#include "orv/Report.h"
#include "orv/TypeRegistry.h"
#include "pl/gfx/image.h"

namespace {
// The engine's and the game's reports, on the error stream.
void RaceSimReport(const char* text) { std::fputs(text, stderr); }
}  // namespace

// Made by Start and deleted by Stop. The engine is initialised from the address of params, so they
// are kept here beside it. The time is the world's own clock, advanced by Frame and not by the
// wall, and start is filled by the first Frame.
struct RaceSimRender::State {
  ORV::CPCFileSystem files;
  ORV::SEngineParams params;
  ORV::CEngine* engine = nullptr;
  ORV::CRenderDevice* device = nullptr;
  unsigned width = 0, height = 0;
  float time = 0.0f;
  // Each bike's place in the first frame.
  std::vector<ORV::GVector3> start;
};

// The result is false in every case, so a caller can store the message and leave in one statement.
bool RaceSimRender::Fail(const char* why) {
  m_sError = why;
  return false;
}

bool RaceSimRender::Start(unsigned width, unsigned height) {
  // The device is chosen before the engine makes it.
  setenv("PL_GFX_BACKEND", "headless", 1);
  // Installed before any other setup step, so that reports from those steps already reach the
  // error stream.
  ORV::SetReportHandler(&RaceSimReport);
  m_pState = new State();
  m_pState->width = width;
  m_pState->height = height;
  m_pState->files.Initialize();
  // Types and classes are registered before the engine exists and before Attach lets the race load
  // its models. Stop releases the last two groups in the reverse order, the race renderer's before
  // the render library's.
  ORV::RegisterCoreArchiveTypes();
  ORV::RegisterBufferArchiveTypes();
  ORV::RegisterTextureArchiveTypes();
  ORV::RegisterMaterialArchiveTypes();
  ORV::RegisterSceneArchiveTypes();
  ORV::RegisterSceneClasses();
  ORV::RegisterMaterialClasses();
  RenderLib::RegisterModuleClasses();
  RaceRender::RegisterRaceRenderClasses();
  // Allocated from gmem, so Stop has to give it back with GMemDelete on the same heap and not with
  // plain delete.
  ORV::CEngine* engine = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!engine) return Fail("no engine");
  m_pState->engine = engine;
  // Parameters not set below reach the engine as zero.
  std::memset(&m_pState->params, 0, sizeof m_pState->params);
  m_pState->params.width = width;
  m_pState->params.height = height;
  // The tests run left to right: the device is only initialised after the engine itself succeeded,
  // and only fetched after both.
  if (engine->Initialize(&m_pState->params) != ORV::eEngineResult_Success ||
      engine->InitRenderDevice(&m_pState->params) != ORV::eEngineResult_Success || !engine->GetRenderDevice())
    return Fail("no engine device");
  m_pState->device = engine->GetRenderDevice();
  if (!RenderLib::RenderTargetManager::Initialize(engine, RenderLib::TargetSize{width, height, 0}))
    return Fail("the render targets cannot be made");
  // The race's models load on this device and go through its release queue.
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  // The resource helper is a singleton that outlives this object, so Stop takes back the device,
  // the queue and the deferred setting made here.
  helper.GetArchiveLoader().SetDevice(m_pState->device);
  helper.SetReleaseQueue(&engine->GetReleaseQueue());
  helper.SetEffectsDeferred(true);
  return true;
}

bool RaceSimRender::Attach(CAbsRace& race) {
  if (!m_pState || !m_pState->engine) return Fail("no engine");
  IKD_RaceWorld* world = race.CreateRaceWorld(m_pState->engine, RenderLib::RenderTargetManager::GetInstance());
  if (!world) return Fail("the race world cannot be made (see the report above)");
  // Stored only once the world exists, so after a failed creation the other methods still find no
  // race from this call.
  m_pRace = &race;
  // The scenes' commands run at the next synchronisation point.
  m_pState->engine->GetThreadManager().SynchronizeMT();
  // Has to follow the synchronisation above: until then the scenes' queued commands have not run.
  world->OnRaceLoaded();
  std::printf("race world: type %d, %u scenes, %u sections\n", race.GetRaceWorldType(),
              world->GetRenderWorld()->GetSceneCount(), world->GetRenderWorld()->GetSectionCount());
  // Scenery is only reported; a track without any still attaches successfully.
  CKD_CrowdManager& crowd = CKD_CrowdManager::GetInstance();
  std::printf("scenery: %s, %u models placed, %u objects\n", crowd.IsLoaded() ? "loaded" : "none",
              crowd.GetStaticCount(), crowd.GetCrowdObjects().GetSize());
  return true;
}

bool RaceSimRender::StartGrid() {
  if (!m_pState || !m_pRace || !m_pRace->GetRaceWorld()) return Fail("no race world for the grid");
  CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
  // The grid manager is shared by the process, so it gets this engine's thread manager and the
  // world hooks before it loads a scene into the race world. DetachRace takes both away again.
  grid.SetThreadManager(&m_pState->engine->GetThreadManager());
  grid.SetHooks(RaceRender::GridWorldHooks());
  if (!m_pRace->LoadGridScene(m_pRace->GetRaceWorld()->GetRenderWorld(), DB::QUICKRACE, 0))
    return Fail("the grid scene does not load");
  grid.Start();
  // The girls that found their models, one per rider.
  int girls = 0;
  // Counts riders whose girl was found. A pilot with the umbrella name Red is looked up as
  // "girlRed", a rider without a pilot or name as plain "girl".
  const SKD_RaceParameters* p = m_pRace->GetParameters();
  for (int i = 0; p && i < p->m_iRiderCount; ++i) {
    const SKD_VehicleEntry* e = p->m_apoEntries[i];
    const char* umbrella = e && e->m_poPilot ? e->m_poPilot->m_pcUmbrellaName : nullptr;
    const std::string key = std::string("girl") + (umbrella ? umbrella : "");
    const CKD_SceneAnimatedObject* girl = grid.FindAnimatedObject(key.c_str());
    // Adds 1 only if the object was found and its model was too.
    girls += girl && girl->GetObject() != nullptr;
  }
  std::printf("grid scene: %d girls for %d riders, camera %s\n", girls, p ? p->m_iRiderCount : 0,
              grid.IsPlaying() ? "flying" : "missing");
  // From here on Frame advances the grid and DetachRace stops it.
  m_bGrid = true;
  return true;
}

void RaceSimRender::PrintMarks() const {
  // A null pointer passes through the cast as null, so a missing race, a missing world and a world
  // of another kind all print nothing.
  auto* world = dynamic_cast<ORV::CGameWorld*>(
      m_pRace && m_pRace->GetRaceWorld() ? m_pRace->GetRaceWorld()->GetRenderWorld() : nullptr);
  if (!world) return;
  // In the order of the index given to GetMarkDrawable; entry 0 is the skid mark used again below.
  static const char* const kNames[ORV::CGameWorld::kMarkKinds] = {"skid", "front furrow", "rear furrow", "stamps"};
  std::printf("marks:");
  for (unsigned k = 0; k < ORV::CGameWorld::kMarkKinds; ++k) {
    ORV::CKD_MarkDrawable* marks = world->GetMarkDrawable(k);
    if (!marks) {
      std::printf("%s %s none", k ? "," : "", kNames[k]);
      continue;
    }
    // Stamps are kept in a ring of their own, but both kinds share the base that holds the
    // counters.
    const ORV_MarkRing& ring = marks->GetKind() == ORV::CKD_MarkDrawable::kStamps
                                   ? static_cast<const ORV_MarkRing&>(marks->GetStamps())
                                   : marks->GetRing();
    const unsigned buffer = ring.GetCurrentBuffer();
    // Until the ring wraps, the counter is the number placed; afterwards every slot is in use.
    // With a length of 256 and a counter of 40 this gives 40 before the wrap and 256 after it.
    const unsigned placed = ring.HasWrapped(buffer) ? ring.GetRingLength() : ring.GetCounter(buffer);
    std::printf("%s %s %u (%s)", k ? "," : "", kNames[k], placed, marks->GetMaterial() ? "textured" : "untextured");
  }
  std::printf("\n");
  // Where the latest skid mark runs in the world, and the part of it that
  // lies a metre or more in front of the camera in the frame's pixels
  // (a point behind the camera has no place in the frame).
  ORV::CKD_MarkDrawable* skid = world->GetMarkDrawable(0);
  const ORV::CCamera* camera = world->GetRenderCamera();
  ORV::GVector3 from, to;
  // Without a start or an end there is no skid mark to describe, and the output stops after the
  // summary line.
  if (!skid || !camera || !skid->GetRing().GetStart(from) || !skid->GetRing().GetEnd(to)) return;
  std::printf("skid mark: from %.2f %.2f %.2f to %.2f %.2f %.2f", from.x, from.y, from.z, to.x, to.y, to.z);
  const ORV::GMatrix& view = camera->GetViewMatrix();
  const float nearest = camera->GetNearPlane() + 1.0f;
  // Depth is the view-space z, which grows away from the camera; the comparisons below depend on
  // that.
  const float depthFrom = from.GetTransformedPoint(view).z, depthTo = to.GetTransformedPoint(view).z;
  ORV::GVector3 seenFrom = from, seenTo = to;
  if (depthFrom < nearest && depthTo < nearest) {
    std::printf(", out of view\n");
    return;
  }
  // Moves the near end along the mark to the depth limit. With depths -2 and 6 and a limit of 2,
  // the fraction is (2 + 2) / (6 + 2) = 0.5, the middle of the mark. The divisor cannot be zero:
  // one end lies below the limit and the other does not.
  if (depthFrom < nearest) seenFrom = from + (to - from) * ((nearest - depthFrom) / (depthTo - depthFrom));
  if (depthTo < nearest) seenTo = to + (from - to) * ((nearest - depthTo) / (depthFrom - depthTo));
  ORV::GVector2 a, b;
  camera->ProjectPoint(seenFrom, a);
  camera->ProjectPoint(seenTo, b);
  // Only the depth was clipped; nothing here tests the sides of the frame, so being in view does
  // not promise a pixel inside the picture.
  std::printf(", in view from pixel %.1f %.1f to pixel %.1f %.1f\n", a.x, a.y, b.x, b.y);
}

void RaceSimRender::PrintAfterEffects() const {
  RenderLib::Base3dWorld* world =
      m_pRace && m_pRace->GetRaceWorld() ? m_pRace->GetRaceWorld()->GetRenderWorld() : nullptr;
  if (!world) return;
  static const struct {
    RenderLib::Base3dWorld::EOption option;
    const char* name;
  } kEffects[] = {{RenderLib::Base3dWorld::OPT_FOG, "fog"},
                  {RenderLib::Base3dWorld::OPT_DOF, "depth of field"},
                  {RenderLib::Base3dWorld::OPT_MOTION_BLUR, "motion blur"},
                  {RenderLib::Base3dWorld::OPT_WATER_DROPS, "water drops"},
                  {RenderLib::Base3dWorld::OPT_BLOOM, "bloom"}};
  std::printf("after effects:");
  for (const auto& e : kEffects) {
    const RenderLib::CWorldRenderSection* section = world->GetEffectSection(e.option);
    // "none" means the world has no section for the effect, "off" that the section exists but is
    // disabled. The address comparison leaves out the comma before the first name.
    std::printf("%s %s %s", &e == kEffects ? "" : ",", e.name,
                !section ? "none" : section->IsRenderEnabled() ? "on" : "off");
  }
  std::printf("\n");
}

namespace {
// The models (objects with meshes) of a tree, and how many of them draw.
void CountDrawnModels(const ORV::CObject3d* node, unsigned& models, unsigned& drawn) {
  if (!node) return;
  if (node->GetMeshArray() && !node->GetMeshArray()->empty()) {
    ++models;
    // Asks this node alone. The children are visited even when it is hidden, and each is counted
    // by its own answer.
    drawn += !node->IsHidden();
  }
  const auto& children = node->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i) CountDrawnModels(children[i], models, drawn);
}
}  // namespace

void RaceSimRender::PrintCockpit() const {
  // Without a race, or with graphics of another kind, the cast gives null and nothing is printed.
  auto* graphics = dynamic_cast<CKD_GraphicsManager*>(m_pRace ? m_pRace->GetRaceGraphics() : nullptr);
  const CKD_3DCockpit* cockpit = graphics ? graphics->GetRaceHooks().GetCockpit() : nullptr;
  if (!cockpit || !cockpit->GetRoot()) return;
  unsigned models = 0, drawn = 0;
  CountDrawnModels(cockpit->GetRoot(), models, drawn);
  std::printf("cockpit: %s, %u of %u models drawn\n", cockpit->IsActive() ? "shown" : "hidden", drawn, models);
}

void RaceSimRender::PrintBikes() const {
  RenderLib::Base3dWorld* world =
      m_pRace && m_pRace->GetRaceWorld() ? m_pRace->GetRaceWorld()->GetRenderWorld() : nullptr;
  const ORV::CCamera* camera = world ? world->GetRenderCamera() : nullptr;
  if (!camera) return;
  // Writes into a buffer of the caller's, since one output line below needs five such texts at
  // once.
  const auto pixel = [camera](const ORV::GVector3& p, char* out, size_t size) {
    ORV::GVector2 s;
    camera->ProjectPoint(p, s);
    std::snprintf(out, size, "%.1f %.1f", s.x, s.y);
  };
  // The sun's way: the shadow of a point lies where that way meets the
  // ground (none without the world's light for the dynamic objects).
  RenderLib::CWorldRenderSection* shadows = world->GetShadowMapSection();
  const ORV::CObject3d* sun = shadows ? shadows->GetDefaultLight() : nullptr;
  // The light shines along its z axis. Without a light the way is straight down, which puts the
  // shadow point vertically below the body.
  const ORV::GVector3 way = sun ? sun->GetWorldMatrix().GetZAxis().Normalized() : ORV::GVector3(0, -1, 0);
  const SKD_RaceParameters* parameters = m_pRace->GetParameters();
  for (int i = 0; i < m_pRace->GetVehicleCount(); ++i) {
    auto* g = dynamic_cast<CKD_GraphicsComponent*>(m_pRace->GetVehicleGraphics(i));
    CKD_PhysicsComponent* physics = g ? g->GetPhysics() : nullptr;
    // Bikes lacking a model or physics are left out; the others keep their own index in the
    // output.
    if (!g || !g->GetModel() || !physics) continue;
    ModelDefinition::CVehicleNames names;
    const SKD_VehicleEntry* entry = parameters && i < parameters->m_iRiderCount ? parameters->m_apoEntries[i] : nullptr;
    if (entry && entry->m_poPilot) names.Fill(*entry->m_poPilot);
    const ORV::GMatrix& pose = g->GetChassisPose();
    const ORV::GVector3 ground = pose.GetTranslation();
    // Measured along the bike's own up axis, so the point leans over with the bike.
    const ORV::GVector3 body = ground + pose.GetYAxis() * 0.7f;
    // Follows the light from the body down to the height of the chassis origin, as if the ground
    // were level there. With the body 0.7 above it and a way of (0.6, -0.8, 0), the factor is -0.7
    // / -0.8 = 0.875 and the shadow falls 0.525 to the side. Light that is nearly level or rising
    // would make the division useless, so the ground point stands in.
    const ORV::GVector3 shadow = way.y < -0.01f ? body + way * ((ground.y - body.y) / way.y) : ground;
    char bodyAt[40], groundAt[40], shadowAt[40], patchAt[2][40];
    pixel(body, bodyAt, sizeof bodyAt);
    pixel(ground, groundAt, sizeof groundAt);
    pixel(shadow, shadowAt, sizeof shadowAt);
    for (int w = 0; w < 2; ++w) pixel(physics->m_aWheels[w].m_oPatch.m_vGroundPoint, patchAt[w], sizeof patchAt[w]);
    // The rims' turn about their axles, in degrees.
    float rims[2];
    for (int w = 0; w < 2; ++w) {
      const ORV::GVector3 up = g->GetWheel(w).m_mRim.GetYAxis();
      // An up axis along y gives 0 degrees, one along z gives 90. The result stays between -180
      // and 180, so whole turns do not show.
      rims[w] = std::atan2(up.z, up.y) * 57.29578f;
    }
    // Before the first Frame no start is recorded, and the distance then comes out as 0.
    const ORV::GVector3 from = static_cast<size_t>(i) < m_pState->start.size() ? m_pState->start[i] : ground;
    // The level the chassis model draws, as the render side set it.
    const auto* lods = dynamic_cast<const ORV::CLODModel3d*>(g->GetModel());
    // -1 marks a model without levels of detail.
    const int drawn = lods ? static_cast<int>(lods->GetActiveLOD()) : -1;
    std::printf(
        "bike %d: livery %s, body at %s, ground at %s, shadow at %s, patches at %s / %s, %.1f m away, lod %d, "
        "alpha %d, steer %.3f, rims %.1f %.1f, moved %.2f m\n",
        i, names.GetVariantName(0, 0, 0).GetQualifiedName().c_str(), bodyAt, groundAt, shadowAt, patchAt[0],
        patchAt[1], (body - camera->GetWorldMatrix().GetTranslation()).Length(), drawn, g->GetAppliedAlpha(),
        g->GetSteerAngle(), rims[0], rims[1], (ground - from).Length());
  }
}

// Each call is one sixtieth of a second of world time, however long it really takes, which keeps
// the output independent of the machine's speed. The time is read before it is advanced, so the
// first frame runs at 0 and its update and render use the same value.
void RaceSimRender::Frame(bool draw) {
  if (!m_pState || !m_pRace || !m_pRace->GetRaceWorld()) return;
  RenderLib::Base3dWorld* world = m_pRace->GetRaceWorld()->GetRenderWorld();
  ORV::CThreadManager& jobs = m_pState->engine->GetThreadManager();
  float time = m_pState->time, elapsed = 1.0f / 60.0f;
  m_pState->time += elapsed;
  if (m_pState->start.empty())
    for (int i = 0; i < m_pRace->GetVehicleCount(); ++i) {
      auto* g = dynamic_cast<CKD_GraphicsComponent*>(m_pRace->GetVehicleGraphics(i));
      // A bike without graphics still gets an entry, so that positions in the list match the
      // vehicle numbers.
      m_pState->start.push_back(g ? g->GetChassisPose().GetTranslation() : ORV::GVector3(0, 0, 0));
    }
  if (m_bGrid) CKD_RaceGridManager::GetInstance().Update(elapsed);
  world->Update(time, elapsed);
  jobs.UpdateMT();
  // The synchronisation passes the update's results to the render side, so it has to stand between
  // UpdateMT and RenderMT.
  jobs.SynchronizeMT();
  // The jobs' render side runs every frame, drawn or not, as the game's
  // render thread does: what a job copied at the synchronisation (a new
  // mark quad) is written only there, and the next one replaces it.
  if (!draw) {
    jobs.RenderMT();
    return;
  }
  // Asked for only when a picture is drawn, before anything renders into the targets.
  RenderLib::RenderTargetManager::GetInstance()->RequestClear();
  jobs.RenderMT();
  ORV::CRenderDevice* device = m_pState->device;
  world->Render(device, time, elapsed);
  // The race view is left in target 1; the game's 2-D layer shows it, here
  // it is copied to the back buffer.
  if (ORV::ITexture* view = RenderLib::RenderTargetManager::GetInstance()->GetTexture(1)) {
    // Covers the whole back buffer, whatever viewport the world's render left set.
    device->SetViewport(ORV::SViewport(0, 0, m_pState->width, m_pState->height, 0.0f, 1.0f));
    RenderLib::DrawScreenQuad(device, view, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, ORV::GColor(0xFFFFFFFFu),
                              ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR);
  }
}

// Saves what the back buffer holds, so the last Frame should have been called with draw set. It
// returns false when reading, encoding, opening or writing fails; a failed write can leave an
// incomplete file behind.
bool RaceSimRender::WritePng(const std::string& path) {
  if (!m_pState || !m_pState->device) return false;
  pl::gfx::Image image;
  std::vector<uint8_t> png;
  if (!pl::gfx::ReadBackBufferImage(m_pState->device->GetNativeDevice(), m_pState->width, m_pState->height, &image) ||
      pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png)))
    return false;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // The close comes first in the expression so that it also happens after a short write. Buffered
  // data may only reach the disk at that moment, so its failure counts as well.
  return std::fclose(out) == 0 && written;
}

// Does nothing without an attached race, so a caller may detach early and Stop can still call it
// again.
void RaceSimRender::DetachRace() {
  if (!m_pState || !m_pRace) return;
  if (m_bGrid) {
    CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
    // The grid goes before the race world its scene was loaded into. Default hooks and a null
    // thread manager then leave the shared manager with no tie to this engine.
    grid.Stop();
    grid.Unload();
    grid.SetHooks(SKD_GridWorldHooks());
    grid.SetThreadManager(nullptr);
    m_bGrid = false;
  }
  m_pRace->ReleaseRaceWorld();
  m_pRace = nullptr;
  // The world's last commands run and it goes.
  m_pState->engine->GetThreadManager().SynchronizeMT();
  m_pState->engine->GetThreadManager().SynchronizeMT();
}

// The destructor calls this too; after the first run the state pointer is null and a further call
// returns at once.
void RaceSimRender::Stop() {
  if (!m_pState) return;
  DetachRace();
  // Everything the helper holds goes through the engine's queue while the
  // device lives (as the shell does when it leaves the game).
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  helper.ReleasePendingWorld(true);
  helper.ReleaseAll();
  helper.ReleaseEffects();
  // Handles what the release calls above put in the queue. It has to run before the queue is taken
  // away, because the queue belongs to the engine deleted below.
  helper.ProcessReleases();
  helper.SetReleaseQueue(nullptr);
  helper.SetEffectsDeferred(false);
  helper.GetArchiveLoader().SetDevice(nullptr);
  // The cast is unchecked and relies on the installed manager being the private kind. The targets
  // are released while the engine that made their device still exists.
  static_cast<RenderLib::PrivateRenderTargetManager*>(RenderLib::RenderTargetManager::GetInstance())->ReleaseTargets();
  if (m_pState->engine) ORV::GMemDelete(ORV::gmem, m_pState->engine);
  m_pState->engine = nullptr;
  // The classes are released only once the engine is gone, and the file system is closed after
  // them.
  RaceRender::ReleaseRaceRenderClasses();
  RenderLib::ReleaseModuleClasses();
  m_pState->files.Destroy();
  delete m_pState;
  m_pState = nullptr;
}
