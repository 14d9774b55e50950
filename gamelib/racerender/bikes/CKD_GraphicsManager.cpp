/*
 * Drives the drawing of a field of bikes by passing work to the graphics component each vehicle
 * carries. A world is set first, StartRace then readies each bike and the shared rider queue,
 * Update runs the bikes once a frame, and EndRace takes the race state back. Within Update, fades
 * and camera distances come first, because the sorted order decides which bikes claim the limited
 * detail slots. The rider queue and the mobile object job are both registered with the current
 * world, so they are removed before the world pointer changes. Scene objects are bound to mobile
 * objects by name and place, and follow them through that job.
 */
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/PVSWorld.h"
#include "gamelib/race/CKD_RiderSyncQueue.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/racerender/worlds/CKD_DrawableLine.h"
#include "gamelib/racerender/worlds/CKD_DrawableSpline.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/SKD_DetailBudgets.h"
#include "gamelib/racerender/cockpit/CKD_3DCockpit.h"
#include "gamelib/racerender/jobs/CMobileObjectSync.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/mobobj/CKD_MobObjMngr.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace graphics_manager {

constexpr float kPi = 3.14159265358979f;
// 35 degrees: half the field of view of the level-of-detail distances at
// 4:3.
constexpr float kReferenceHalfFov = 0.6108652f;
// A scene object and the mobile object it draws stand this close (m).
constexpr float kMobileObjectMatch = 0.5f;
// The stored sphere of a mobile object's scene object: never culled.
constexpr float kNeverCulled = 100000000.0f;

}  // namespace graphics_manager

using namespace graphics_manager;

namespace graphics_manager {
// A plain function, so that its address can be handed to SetMaker; each call gives a newly
// allocated manager.
IKD_RaceGraphics* MakeGraphicsManager() { return new CKD_GraphicsManager(); }
}  // namespace graphics_manager

void CKD_GraphicsManager::InstallMaker() { IKD_RaceGraphics::SetMaker(&graphics_manager::MakeGraphicsManager); }

// The world, the vehicles and the mobile object manager are all still used here, so each must be
// alive or have been replaced by null before the manager goes.
CKD_GraphicsManager::~CKD_GraphicsManager() {
  for (int32_t i = 0; i < m_iNumEntries; ++i) {
    auto* vehicle = dynamic_cast<CKD_Vehicle*>(GetVehicle(i));
    // Fetched before SetGraphics(nullptr) below, since GetComponent reaches the component through
    // the vehicle's own pointer.
    CKD_GraphicsComponent* g = GetComponent(i);
    if (g) g->DetachFromWorld();
    if (vehicle) vehicle->SetGraphics(nullptr);
  }
  if (m_pRiderQueue && m_pWorld) m_pWorld->RemoveThreadSync(m_pRiderQueue);
  UnbindMobileObjects();
  RemoveMobileObjectJob();
  if (m_pSpline) m_pSpline->Release();
  if (m_pLine) m_pLine->Release();
}

// An empty entry, a vehicle of another class and a vehicle with other graphics all end as null,
// because dynamic_cast passes null through. Callers therefore test the result for each entry.
CKD_GraphicsComponent* CKD_GraphicsManager::GetComponent(int32_t i) const {
  auto* vehicle = dynamic_cast<CKD_Vehicle*>(GetVehicle(i));
  return vehicle ? dynamic_cast<CKD_GraphicsComponent*>(vehicle->GetGraphics()) : nullptr;
}

CKD_RiderComponent* CKD_GraphicsManager::GetRider(int32_t vehicle) const {
  const CKD_GraphicsComponent* c = GetComponent(vehicle);
  return c ? c->GetRider() : nullptr;
}

// Setting the same world again skips the teardown but still hands the world to every bike, so
// bikes that joined the list since then get it too.
void CKD_GraphicsManager::SetWorld(IKD_RaceWorld* world) {
  if (world != m_pWorld) {
    m_oRaceHooks.WorldGone();
    // All removal in this block works on the old world, so it has to finish before m_pWorld is
    // overwritten below.
    if (m_pRiderQueue && m_pWorld) m_pWorld->RemoveThreadSync(m_pRiderQueue);
    m_pRiderQueue = nullptr;
    // The scene objects were the old world's.
    UnbindMobileObjects();
    RemoveMobileObjectJob();
  }
  m_pWorld = world;
  RenderLib::Base3dWorld* render = world ? world->GetRenderWorld() : nullptr;
  if (render && render->GetClassId() == IKD_RaceWorld::kClassId && !m_pLine) {
    m_pLine = ORV::GMemNew<ORV::CKD_DrawableLine>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (m_pLine) render->AddObject(m_pLine, false);
  }
  for (int32_t i = 0; i < m_iNumEntries; ++i)
    if (CKD_GraphicsComponent* g = GetComponent(i)) g->SetWorld(world);
}

// Hooks other than the manager's own also switch off what depends on m_oRaceHooks: StartRace then
// neither starts it nor binds marks, and LoadCockpitOnView returns at once. Null is allowed;
// Update checks before calling BeginFrame.
void CKD_GraphicsManager::SetHooks(IKD_BikeGraphicsHooks* hooks) {
  m_pHooks = hooks;
  for (int32_t i = 0; i < m_iNumEntries; ++i)
    if (CKD_GraphicsComponent* g = GetComponent(i)) g->SetHooks(hooks);
}

void CKD_GraphicsManager::InitVehicles() {
  // Entries without a vehicle or without physics are passed over.
  for (int32_t i = m_iNumEntries - 1; i >= 0; --i) {
    IKD_RaceVehicle* v = GetVehicle(i);
    if (CKD_PhysicsComponent* physics = v ? v->GetPhysicsComponent() : nullptr) physics->BuildHull();
  }
  UpdateEffectLimits();
}

void CKD_GraphicsManager::UpdateEffectLimits(int32_t) { SKD_DetailBudgets::Configure(m_iNumEntries); }

void CKD_GraphicsManager::SetEffectLimit(int32_t count) { SKD_DetailBudgets::SetLevel0Limit(count, m_iNumEntries); }

// Needs the vehicle list and the world to be set already: without a world there is no rider queue
// and no models are added, though the rest of the per-bike setup still runs.
void CKD_GraphicsManager::StartRace(const uint8_t* recordFlags, int32_t weather) {
  m_bCockpitTried = false;
  // One queue finishes every rider's pose at the synchronisation point.
  if (m_pWorld && !m_pRiderQueue) {
    m_pRiderQueue = ORV::GMemNew<CKD_RiderSyncQueue>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (m_pRiderQueue) m_pWorld->AddThreadSync(m_pRiderQueue);
  }
  if (m_pHooks == &m_oRaceHooks) {
    std::vector<CKD_GraphicsComponent*> bikes;
    // An entry without bike graphics is kept as null, so that position i in this list is still
    // entry i.
    for (int32_t i = 0; i < m_iNumEntries; ++i) bikes.push_back(GetComponent(i));
    m_oRaceHooks.StartRace(m_pWorld, bikes.data(), static_cast<int32_t>(bikes.size()), weather);
  }
  for (int32_t i = 0; i < m_iNumEntries; ++i) {
    CKD_GraphicsComponent* g = GetComponent(i);
    if (!g) continue;
    // Without record flags the value is 1 + 2 = 3, which the test for a human below turns down, so
    // no bike counts as human.
    const uint8_t flags = recordFlags ? recordFlags[i] : static_cast<uint8_t>(kRecordPresent | kRecordComputer);
    g->SetWeather(weather);
    // All three bits are masked and only "present" may remain: 1 is human, while 3 (computer), 5
    // (marked) and 0 (absent) are not.
    g->SetHuman((flags & (kRecordPresent | kRecordComputer | kRecordMark)) == kRecordPresent);
    g->SetWorld(m_pWorld);
    g->SetHooks(m_pHooks);
    if (m_pWorld) {
      g->AddModelsToWorld(m_pWorld->GetRenderWorld());
      g->AddRiderToWorld(m_pWorld->GetRenderWorld());
    }
    g->RegisterRenderJobs();
    g->SetupSuspensionGeometry();
    g->SetRiderSyncQueue(m_pRiderQueue);
    g->StartRider();
    g->SetupDamagePictures();
  }
  // The world draws the marks of every human rider's bike.
  if (m_pHooks == &m_oRaceHooks) {
    // A second pass, because IsHuman depends on the SetHuman calls of the loop above. Unlike the
    // list given to StartRace, this one leaves out empty entries.
    std::vector<const CKD_GraphicsComponent*> marked;
    for (int32_t i = 0; i < m_iNumEntries; ++i)
      if (CKD_GraphicsComponent* g = GetComponent(i); g && g->IsHuman()) marked.push_back(g);
    m_oRaceHooks.BindMarks(marked.data(), static_cast<unsigned>(marked.size()));
  }
}

// Undoes StartRace bike by bike, from last to first. Models, world and hooks stay with the bikes,
// and so do the bindings of the mobile objects.
void CKD_GraphicsManager::EndRace() {
  for (int32_t i = m_iNumEntries - 1; i >= 0; --i) {
    CKD_GraphicsComponent* g = GetComponent(i);
    if (!g) continue;
    g->EndRider();
    // Each bike lets go of the queue before the queue itself is removed from the world below.
    g->SetRiderSyncQueue(nullptr);
    g->UnregisterRenderJobs();
    g->SetWeather(CKD_GraphicsComponent::kSunny);
    g->ReleaseDamagePictures();
    g->SetHuman(false);
  }
  m_oRaceHooks.EndRace();
  if (m_pRiderQueue && m_pWorld) m_pWorld->RemoveThreadSync(m_pRiderQueue);
  // Null makes the next StartRace create and register a fresh queue.
  m_pRiderQueue = nullptr;
}

float CKD_GraphicsManager::RecoveryFade(const CKD_PhysicsComponent& physics) {
  const int32_t steps = physics.m_State.m_iGhostSteps;
  // No countdown running means the bike is drawn at full strength.
  if (steps <= 0) return 1.0f;
  // The countdown never exceeds its 6 s window; clamping keeps the float
  // product of steps and step time from fading a fresh recovery past 0.3.
  const float x = std::min(1.0f, static_cast<float>(steps) * physics.IterationStep() / 6.0f);
  // With 3 s of the countdown left x is 0.5 and the fade 0.65; with none left it is 1.
  return 1.0f - 0.7f * x;
}

int32_t CKD_GraphicsManager::FadeAlpha(float fade) {
  // Adding a half rounds to the nearest step: 0.65 gives 166.25, cut to 166, and 1.0 gives 255.5,
  // cut to 255. The mask keeps the result within one byte.
  return static_cast<int32_t>(fade * 255.0f + 0.5f) & 0xFF;
}

namespace {

// The point of a bike the pair fade measures from: its reference point,
// on the body's mid-plane.
ORV::GVector3 PairPoint(const CKD_PhysicsComponent& p) {
  // The x offset stays zero, which is what keeps the point on the mid-plane; only the height and
  // length offsets of the centre of gravity are taken back out.
  const ORV::GVector3& cog = p.m_vCentreOfGravity;
  return p.m_Body.m_vPosition + p.m_Body.LocalToWorldDirection(ORV::GVector3(0.0f, -cog.y, -cog.z));
}

}  // namespace

int32_t CKD_GraphicsManager::PairAlpha(const CKD_PhysicsComponent& a, const CKD_PhysicsComponent& b, bool onBoard) {
  const float inner = onBoard ? 6.0f : 3.0f, outer = onBoard ? 15.0f : 6.0f, divisor = onBoard ? 5.0f : 2.5f;
  // The gap is turned into a's own frame, so that "sideways" means sideways to rider a, whichever
  // way the bikes face on the track.
  ORV::GVector3 d = a.m_Body.WorldToLocalDirection(PairPoint(b) - PairPoint(a));
  // Stretching x makes a bike alongside count as further away than one ahead: off board, 2 m
  // sideways becomes 2 * 6 / 2.5 = 4.8 m.
  d.x *= outer / divisor;
  // The ramp runs on squared distances, so it is not linear in metres. Off board at 5 m straight
  // ahead it is (25 - 9) / (36 - 9) = 0.593, an alpha of 151; the clamp holds it at 0 inside the
  // inner radius and at 1 beyond the outer one.
  const float t = std::clamp((d.Length2() - inner * inner) / (outer * outer - inner * inner), 0.0f, 1.0f);
  return static_cast<int32_t>(t * 255.0f);
}

// The rider's own bike gets the recovery fade alone; nearness changes only the alpha of its copy.
void CKD_GraphicsManager::FadeVehicle(int32_t i) {
  CKD_GraphicsComponent* g = GetComponent(i);
  IKD_RaceVehicle* v = GetVehicle(i);
  CKD_PhysicsComponent* physics = v ? v->GetPhysicsComponent() : nullptr;
  if (!g || !physics) return;
  const int32_t alpha = FadeAlpha(RecoveryFade(*physics));
  const int32_t paired = physics->m_iPairedEntry;
  // More entries than vehicles means that copies are in the list, and a vehicle whose paired entry
  // is itself has none.
  if (m_iNumEntries > m_iNumVehicles && paired != i) {
    auto* copy = dynamic_cast<CKD_Vehicle*>(GetVehicle(paired));
    CKD_GraphicsComponent* pg = GetComponent(paired);
    CKD_PhysicsComponent* pp = copy ? copy->GetPhysicsComponent() : nullptr;
    if (pg && pp && copy->m_bShown && copy->IsActive()) {
      const bool onBoard = physics->m_iIndex == m_iFocusVehicle && m_iViewMode == kViewOnBoard;
      const int32_t pair = PairAlpha(*physics, *pp, onBoard);
      // The fainter of the two wins: a rider fading at 166 with a pair alpha of 151 leaves the
      // copy at 151.
      pg->SetFadeAlpha(alpha > 0 ? std::min(alpha, pair) : pair);
    }
  }
  g->SetFadeAlpha(alpha);
}

// The order of the steps matters: fades and distances are settled before the draw order, the
// detail slots are emptied before the bikes claim them, and the riders come after the bikes whose
// detail they share.
void CKD_GraphicsManager::Update(float frameTime, float stepTime, bool updateRiders) {
  (void)frameTime;
  if (m_pHooks) m_pHooks->BeginFrame();
  // 1. Bike detail budgets from the world's detail reduction, which the
  // race world holds at 0: 1, 7 and 10 bikes at levels 0, 1 and 2.
  if (m_iNumEntries <= m_iNumVehicles) {
    // With copies in the field this block is skipped and the budgets keep the sizes they already
    // have.
    const float w = 0.0f;
    const int32_t counts[3] = {static_cast<int32_t>(w + (1.0f - w)), static_cast<int32_t>(3.0f * w + 7.0f * (1.0f - w)),
                               static_cast<int32_t>(5.0f * w + 10.0f * (1.0f - w))};
    const SKD_DetailBudgets::EBudget bikes[3] = {SKD_DetailBudgets::kBikeDetail0, SKD_DetailBudgets::kBikeDetail1,
                                                 SKD_DetailBudgets::kBikeDetail2};
    // A budget is resized only when its size differs, so an unchanged field does not resize
    // anything from frame to frame.
    for (int32_t k = 0; k < 3; ++k)
      if (SKD_DetailBudgets::Budget(bikes[k]).GetCount() != counts[k]) SKD_DetailBudgets::Budget(bikes[k]).Resize(counts[k]);
  }
  // The human rider's cockpit, the first time his camera shows it.
  LoadCockpitOnView();
  // 3. A recovering bike is drawn faded, a ghost near its rider too.
  for (int32_t i = 0; i < m_iNumVehicles && i < m_iNumEntries; ++i) FadeVehicle(i);
  // 4. The camera: level-of-detail distances widen with the field of view.
  RenderLib::Base3dWorld* world = m_pWorld ? m_pWorld->GetRenderWorld() : nullptr;
  ORV::CCamera* camera = world ? world->GetCurrentCamera() : nullptr;
  ORV::GVector3 eye(0.0f, 0.0f, 0.0f);
  // The scale stays 1 and the eye at the origin when there is no camera.
  m_fLodScale = 1.0f;
  if (camera) {
    const float aspect = camera->GetFrustumAspectRatio();
    // The 35 degree half angle is carried from 4:3 to the camera's aspect ratio, so a wider screen
    // alone does not change the scale. At 4:3 this gives 70 degrees.
    const float referenceFov = 2.0f * std::atan(std::tan(kReferenceHalfFov) / 1.3333334f * aspect) * 180.0f / kPi;
    const float fov = camera->GetFOVDeg();
    // The field of view is scaled so that the reference maps to 90 degrees, whose half angle has a
    // tangent of 1. At 4:3 a view of 70 degrees gives 0.9, and a zoomed view of 35 degrees gives
    // 0.9 * tan(22.5) = 0.37.
    if (referenceFov > 0.0f) m_fLodScale = 0.9f * std::tan((fov * 90.0f / referenceFov) * kPi / 180.0f / 2.0f);
    eye = camera->GetWorldMatrix().GetTranslation();
  }
  // 5, 6. The draw order: the focused bike first, then by distance.
  CKD_GraphicsComponent* focus = nullptr;
  // The focus is a physics index, not a position in the list, so the entries are searched for it;
  // a negative focus skips the search.
  for (int32_t i = 0; i < m_iNumEntries && m_iFocusVehicle >= 0; ++i) {
    IKD_RaceVehicle* v = GetVehicle(i);
    CKD_PhysicsComponent* physics = v ? v->GetPhysicsComponent() : nullptr;
    if (physics && physics->m_iIndex == m_iFocusVehicle) focus = GetComponent(i);
  }
  // The ribbon follows the focused bike's sample of the racing line (the
  // ribbon's own spline); hidden without a focused bike on it.
  if (m_pSpline) {
    int32_t sample = -1;
    for (int32_t i = 0; i < m_iNumEntries && m_iFocusVehicle >= 0 && sample < 0; ++i) {
      auto* vehicle = dynamic_cast<CKD_Vehicle*>(GetVehicle(i));
      CKD_PhysicsComponent* physics = vehicle ? vehicle->GetPhysicsComponent() : nullptr;
      CKD_AIPilot* pilot = vehicle ? vehicle->GetPilot() : nullptr;
      if (!physics || physics->m_iIndex != m_iFocusVehicle || !pilot) continue;
      const CKD_SampledSpline* line = pilot->Follower().GetSpline();
      // A sample index means something only on the spline it belongs to, so a pilot following
      // another line leaves the ribbon hidden.
      if (line && line == m_pRibbonSpline) sample = line->IndexOf(pilot->Follower().GetSample());
    }
    m_pSpline->SetFocus(sample);
  }
  // The list has to know the focused bike before the inserts, as it is the one placed ahead of the
  // distance order.
  m_oOrder.Reset(focus);
  if (camera) {
    const ORV::CFrustum& frustum = camera->GetWorldFrustum();
    for (int32_t i = m_iNumEntries - 1; i >= 0; --i) {
      CKD_GraphicsComponent* g = GetComponent(i);
      if (!g) continue;
      // One call both updates the bike's measure against the camera and returns the distance it is
      // sorted by.
      m_oOrder.Insert(g, g->UpdateCameraDistance(eye, m_fLodScale, &frustum));
    }
  } else if (focus) {
    // Without a camera only the focused bike enters the list, so it alone gets a frame and a rider
    // update below.
    m_oOrder.Insert(focus, 0.0f);
  }
  // 7. The effect slots age; the detail slots are handed out afresh.
  SKD_DetailBudgets::Budget(SKD_DetailBudgets::kEffect).Advance(stepTime);
  // Must come before the UpdateFrame loop: the slots are claimed there in draw order, and slots
  // still held from the last frame would be missing for the nearest bikes.
  SKD_DetailBudgets::ClearDetail();
  // 8. Nearest first.
  for (int32_t n = m_oOrder.First(); n != -1; n = m_oOrder.Next(n))
    m_oOrder.Component(n)->UpdateFrame(m_fLodScale, stepTime, true, m_iFocusVehicle, m_bFullDetail);
  // 10. The riders' poses, with the detail their bikes were granted.
  if (updateRiders)
    for (int32_t n = m_oOrder.First(); n != -1; n = m_oOrder.Next(n)) m_oOrder.Component(n)->UpdateRider(stepTime);
  // 11. The cones and boxes the bikes knocked about.
  MoveMobileObjects();
}

// ---------------------------------------------------------------- mobile objects

void CKD_GraphicsManager::SetMobileObjectManager(CKD_MobObjMngr* manager) {
  // The last manager's objects may be gone already: only the queue goes.
  if (m_pMobileJob) m_pMobileJob->Forget();
  // UnbindMobileObjects and MoveMobileObjects walk this manager's list, so it has to be replaced
  // here, by null if need be, before it is destroyed.
  m_pMobObjects = manager;
}

// The queue is emptied first, so that no waiting matrix is written to a scene object after its
// binding is gone.
void CKD_GraphicsManager::UnbindMobileObjects() {
  if (m_pMobileJob) m_pMobileJob->Forget();
  if (!m_pMobObjects) return;
  for (CKD_MobObj* o = m_pMobObjects->First(); o; o = CKD_MobObjMngr::Next(o)) o->m_pObject3d = nullptr;
}

// Does nothing when there is no job, so it may be called repeatedly. The job must be removed from
// the world it was added to, so m_pWorld still has to be that world.
void CKD_GraphicsManager::RemoveMobileObjectJob() {
  if (!m_pMobileJob) return;
  m_pMobileJob->Forget();
  // Gone with the world's thread manager once it is no longer run.
  if (m_pWorld)
    m_pWorld->RemoveThreadSync(m_pMobileJob);
  else
    ORV::CThreadManager::DestroyJob(m_pMobileJob);
  m_pMobileJob = nullptr;
}

// Searches the opaque list, then the alpha list, and returns the first match. A null or empty
// name, or a world without a source track, gives null.
ORV::CObject3d* CKD_GraphicsManager::FindSceneObject(const char* name) const {
  RenderLib::Base3dWorld* render = m_pWorld ? m_pWorld->GetRenderWorld() : nullptr;
  ORV::CWorld* track = render ? render->GetSourceWorld() : nullptr;
  if (!track || !name || !*name) return nullptr;
  const uint64_t hash = ORV::Hash64(name);
  for (const ORV::CObjects3dManager* list : {&track->GetObjects3dManager(), &track->GetAlphaObjects3dManager()})
    for (unsigned i = 0; i < list->GetSize(); ++i) {
      ORV::CObject3d* object = list->GetAt(i);
      // The hash rules out nearly every object cheaply; the text comparison then guards against
      // two names sharing a hash.
      if (object && object->GetId().GetNameHash() == hash && ORV::NameTextsMatch(object->DebugGetName().c_str(), name))
        return object;
    }
  return nullptr;
}

ORV::CObject3d* CKD_GraphicsManager::FindChassis(const char* bike) const {
  if (!bike) return nullptr;
  char name[2048];
  // A name too long for the buffer is cut short by snprintf rather than written past its end.
  std::snprintf(name, sizeof name, "chassis@%s", bike);
  return FindSceneObject(name);
}

int32_t CKD_GraphicsManager::RegisterMobileObjects(const char* prefix, int32_t kind) {
  if (!prefix || !m_pMobObjects) return 0;
  int32_t taken = 0;
  char name[256];
  // All hundred numbers are tried, so a gap in the numbering does not end the search: with the
  // prefix "cone", a missing "cone03" still lets "cone04" be found.
  for (int i = 0; i < 100; ++i) {
    std::snprintf(name, sizeof name, "%s%02d", prefix, i);
    if (ORV::CObject3d* object = FindSceneObject(name))
      if (AddMobileObject(object, kind)) ++taken;
  }
  return taken;
}

// Pairs by position at the time of the call, so it has to run while the mobile objects still stand
// where the track's scene objects do.
bool CKD_GraphicsManager::AddMobileObject(ORV::CObject3d* object, int32_t kind) {
  if (!object || !m_pMobObjects || !m_pWorld) return false;
  const ORV::GVector3 at = object->GetWorldMatrix().GetTranslation();
  CKD_MobObj* nearest = nullptr;
  // Distances are compared squared, so the limit starts at 0.25. It shrinks to the best match so
  // far, and an equal distance goes to the later object in the list.
  float best = kMobileObjectMatch * kMobileObjectMatch;
  for (CKD_MobObj* o = m_pMobObjects->First(); o; o = CKD_MobObjMngr::Next(o)) {
    // Skipping bound objects keeps two scene objects from being driven by one mobile object.
    if (o->Kind() != kind || o->m_pObject3d) continue;
    ORV::GMatrix start;
    o->GetModelMatrix(start);
    const float d2 = (start.GetTranslation() - at).Length2();
    if (d2 <= best) best = d2, nearest = o;
  }
  if (!nearest) {
    ORV::Report("CKD_GraphicsManager: no mobile object stands where %s does; it stays still\n",
                object->DebugGetName().c_str());
    return false;
  }
  // The job is made with the first binding, and before the pointer is set, so a failed allocation
  // leaves the mobile object unbound.
  if (!m_pMobileJob) {
    m_pMobileJob = ORV::GMemNew<CMobileObjectSync>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (!m_pMobileJob) return false;
    m_pWorld->AddThreadSync(m_pMobileJob);
  }
  nearest->m_pObject3d = object;
  // The object leaves the place its stored sphere marks: a sphere that
  // holds the whole world keeps it from being culled.
  RenderLib::Base3dWorld* render = m_pWorld->GetRenderWorld();
  // Stored spheres exist only for this kind of world; with another kind the binding simply stands
  // as it is.
  if (auto* track = dynamic_cast<ORV::CPVSWorld*>(render ? render->GetSourceWorld() : nullptr)) {
    const ORV::CObjects3dManager& list = track->GetObjects3dManager();
    // Spheres and objects share one index, and both sizes bound the loop because the two lists are
    // separate.
    for (unsigned i = 0; i < list.GetSize() && i < track->GetStaticOpaqueWorldSpheres().size(); ++i)
      if (list.GetAt(i) == object) {
        // A copy is changed and written back through the setter; its centre stays and only the
        // radius grows.
        ORV::CBoundingSphere sphere = track->GetStaticOpaqueWorldSpheres()[i];
        sphere.SetRadius(kNeverCulled);
        track->SetStaticOpaqueWorldSphere(i, sphere);
      }
  }
  return true;
}

void CKD_GraphicsManager::MoveMobileObjects() {
  if (!m_pMobObjects || !m_pMobileJob) return;
  for (CKD_MobObj* o = m_pMobObjects->First(); o; o = CKD_MobObjMngr::Next(o)) {
    // The awake objects come first: the first sleeper ends the moving ones.
    if (!o->IsAwake()) break;
    // The physics may move an object to which no scene object was bound; it has nothing to draw
    // here.
    if (!o->m_pObject3d) continue;
    ORV::GMatrix world;
    o->GetModelMatrix(world);
    // Only queued here: the scene object keeps its old matrix until the job runs at the
    // synchronisation point.
    m_pMobileJob->Queue(o->m_pObject3d, world);
  }
}

void CKD_GraphicsManager::LoadCockpitOnView() {
  // The cockpit is loaded through the manager's own race hooks, so with other hooks there is
  // nothing to try. StartRace clears the flag for the next race.
  if (m_bCockpitTried || m_pHooks != &m_oRaceHooks || !m_pWorld) return;
  for (int32_t i = 0; i < m_iNumEntries; ++i) {
    CKD_GraphicsComponent* g = GetComponent(i);
    const CKD_Vehicle* vehicle = g ? g->GetVehicle() : nullptr;
    if (!vehicle || !g->IsHuman() || !vehicle->m_bCockpitView) continue;
    // One try a race: without its art the race goes on without a cockpit.
    m_bCockpitTried = true;
    // The model below keeps bare pointers into these strings, so they must outlive the LoadCockpit
    // call.
    ORV::TString<char> archive, root;
    CRaceResourceHelper::GetCockpitNames(g->GetBikeModelName(), archive, root);
    SKD_CockpitModel model;
    model.m_pCockpitModel = archive.c_str();
    model.m_pRootName = root.c_str();
    const bool loaded = m_oRaceHooks.LoadCockpit(model);
    ORV::Report("CKD_GraphicsManager: the cockpit Cockpit\\%s.bin %s\n", archive.c_str(),
                loaded ? "is loaded" : "did not load; no cockpit this race");
    return;
  }
}

void CKD_GraphicsManager::PostPhysicsUpdate(float stepTime) {
  for (int32_t i = 0; i < m_iNumEntries; ++i)
    if (CKD_GraphicsComponent* g = GetComponent(i)) g->PostPhysicsUpdate(stepTime);
}

bool CKD_GraphicsManager::CreateDrawLine(float width, float height, const float* distances, int32_t count,
                                         uint32_t colour, const CKD_SampledSpline& spline) {
  // The line drawable is created in SetWorld, so a race world has to be set before this can
  // succeed.
  return m_pLine && m_pLine->Build(width, height, distances, count, colour, spline) > 0;
}

bool CKD_GraphicsManager::CreateDrawSpline(const CKD_SampledSpline& spline, uint32_t colour, float width,
                                           float height) {
  if (m_pSpline) m_pSpline->Release();
  m_pSpline = ORV::GMemNew<ORV::CKD_DrawableSpline>(ORV::gmem, __FILE__, __LINE__, __func__);
  // A failed allocation leaves the pointer null, and the focus and colour calls then do nothing.
  if (!m_pSpline) return false;
  RenderLib::Base3dWorld* render = m_pWorld ? m_pWorld->GetRenderWorld() : nullptr;
  if (render && render->GetClassId() == IKD_RaceWorld::kClassId) render->AddObject(m_pSpline, true);
  // The manager keeps this address only to compare it in Update with the line the focused pilot
  // follows; it does not read through it.
  m_pRibbonSpline = &spline;
  return m_pSpline->Build(spline, colour, width, height);
}

void CKD_GraphicsManager::SetSplineFocus(int32_t sample) {
  if (m_pSpline) m_pSpline->SetFocus(sample);
}

void CKD_GraphicsManager::SetSplineColour(uint32_t colour) {
  if (m_pSpline) m_pSpline->SetColour(colour);
}
