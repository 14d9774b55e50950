#include "gamelib/racerender/bikes/CKD_RaceBikeHooks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/files/IniFile.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/cockpit/CKD_3DCockpit.h"
#include "gamelib/racerender/cockpit/CockpitInstrumentOps.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/racerender/effects/CarEffectRules.h"
#include "gamelib/racerender/marks/RaceGroundContacts.h"
#include "gamelib/renderlib/CWheelOcclusion.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"

namespace race_bike_hooks {

// A unit vector, or the fallback when v has no usable length (a wheel the
// physics has not yet framed, NaN input).
ORV::GVector3 UnitOr(ORV::GVector3 v, const ORV::GVector3& fallback) {
  const float l2 = v.Length2();
  if (!(l2 > 1e-8f) || !std::isfinite(l2)) return fallback;
  v.Normalize();
  return v;
}

bool FinitePoint(const ORV::GVector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The heat haze's size around an exhaust.
constexpr float kHeatScale = 1.0f;

}  // namespace race_bike_hooks

using namespace race_bike_hooks;

CKD_RaceBikeHooks::CKD_RaceBikeHooks() = default;

CKD_RaceBikeHooks::~CKD_RaceBikeHooks() {
  EndRace();
  for (const std::unique_ptr<SBike>& b : m_aBikes) b->m_oEffects.Clear();
  m_aBikes.clear();
  m_oTable.Release();
}

CKD_RaceBikeHooks::SBike* CKD_RaceBikeHooks::Find(const CKD_GraphicsComponent& bike) const {
  for (const std::unique_ptr<SBike>& b : m_aBikes)
    if (b->m_pGraphics == &bike) return b.get();
  return nullptr;
}

const CKD_BikeEffects* CKD_RaceBikeHooks::GetEffects(const CKD_GraphicsComponent& bike) const {
  const SBike* b = Find(bike);
  return b ? &b->m_oEffects : nullptr;
}

const CKD_BikeMarks* CKD_RaceBikeHooks::GetMarks(const CKD_GraphicsComponent& bike) const {
  const SBike* b = Find(bike);
  return b ? &b->m_oMarks : nullptr;
}

void CKD_RaceBikeHooks::BuildTable(ORV::CGameWorld* world, unsigned entries, int32_t weather) {
  m_oTable.Init(CarEffects::kKinds, world ? world->GetEngine() : nullptr);
  unsigned count = 0;
  const int32_t* order = CarEffects::CreationOrder(weather, &count);
  for (unsigned o = 0; o < count; ++o) {
    const int32_t kind = order[o];
    const char* base = CarEffects::EffectFileBase(kind, weather);
    if (!base) continue;
    const std::string path = std::string(kEffectFolder) + base;
    // A missing or unreadable file gives that side's defaults.
    CKD_IniFile system, type;
    const bool haveSystem = system.Load((path + ".pst").c_str());
    const bool haveType = type.Load((path + ".pt").c_str());
    m_oTable.CreateEffect(kind, world, CarEffects::EmittersPerEntry(kind) * entries, haveSystem ? &system : nullptr,
                          haveType ? &type : nullptr, nullptr);
  }
}

void CKD_RaceBikeHooks::StartRace(IKD_RaceWorld* world, CKD_GraphicsComponent* const* bikes, int32_t count,
                                  int32_t weather) {
  ORV::CGameWorld* game = world ? dynamic_cast<ORV::CGameWorld*>(world->GetRenderWorld()) : nullptr;
  const bool reuse = game && game == m_pTableWorld && m_oTable.GetKindCount() != 0;
  if (reuse) {
    // The same world still holds the table's systems: empty them rather
    // than hand it a second set (its job slots would run out) or release
    // affectors its systems still use. A new weather in the same world
    // keeps the kinds it started with.
    m_oTable.ResetAll();
    weather = m_iWeather;
  } else {
    // A new world: the old one has already let go of the old systems, so
    // the table may drop its references and affectors now.
    for (const std::unique_ptr<SBike>& b : m_aBikes) b->m_oEffects.Clear();
    m_aBikes.clear();
    m_oTable.Release();
    m_pTableWorld = game;
  }
  m_pWorld = game;
  m_iWeather = weather;
  std::vector<std::unique_ptr<SBike>> kept;
  for (int32_t i = 0; bikes && i < count; ++i) {
    if (!bikes[i]) continue;
    std::unique_ptr<SBike> b;
    for (std::unique_ptr<SBike>& old : m_aBikes)
      if (old && old->m_pGraphics == bikes[i]) b = std::move(old);
    if (!b) {
      b = std::make_unique<SBike>();
      b->m_pGraphics = bikes[i];
    }
    kept.push_back(std::move(b));
  }
  // Bikes no longer raced give their emitters' switches back.
  for (std::unique_ptr<SBike>& old : m_aBikes)
    if (old) old->m_oEffects.Clear();
  m_aBikes = std::move(kept);
  if (game && !reuse) {
    BuildTable(game, static_cast<unsigned>(m_aBikes.size()), weather);
    for (const std::unique_ptr<SBike>& b : m_aBikes) b->m_oEffects.Take(m_oTable);
  }
  for (const std::unique_ptr<SBike>& b : m_aBikes) b->m_oMarks.Clear();
}

void CKD_RaceBikeHooks::BindMarks(const CKD_GraphicsComponent* const* bikes, unsigned count) {
  if (!m_pWorld) return;
  std::vector<CKD_BikeMarks*> marks;
  for (unsigned i = 0; bikes && i < count; ++i)
    if (SBike* b = bikes[i] ? Find(*bikes[i]) : nullptr) marks.push_back(&b->m_oMarks);
  m_pWorld->BindMarks(marks.data(), static_cast<unsigned>(marks.size()));
}

void CKD_RaceBikeHooks::EndRace() {
  // The bikes keep their emitters: the table's references keep the
  // systems alive, and a race restarted in the same world reuses them.
  if (m_pWorld) m_pWorld->BindMarks(nullptr);
  if (m_pCockpit) {
    m_pCockpit->BindVehicle(nullptr);
    m_pCockpit.reset();
  }
  m_pWorld = nullptr;
}

void CKD_RaceBikeHooks::WorldGone() {
  EndRace();
  m_pTableWorld = nullptr;
}

bool CKD_RaceBikeHooks::LoadCockpit(const SKD_CockpitModel& model) {
  m_pCockpit.reset();
  if (!m_pWorld) return false;
  auto cockpit = std::make_unique<CKD_3DCockpit>();
  cockpit->SetWorld(m_pWorld);
  if (!cockpit->Load(model)) return false;
  m_oCockpitInputs = SKD_CockpitInputs();
  cockpit->BindVehicle(&m_oCockpitInputs);
  cockpit->Activate();
  m_pCockpit = std::move(cockpit);
  return true;
}

void CKD_RaceBikeHooks::BeginFrame() {
  m_uHeatSources = 0;
  if (m_pWorld) m_pWorld->ResetHeatSources();
}

void CKD_RaceBikeHooks::UpdateEffects(CKD_GraphicsComponent& bike, bool skipEffects, float dt) {
  SBike* b = Find(bike);
  CKD_PhysicsComponent* physics = bike.GetPhysics();
  if (!b || !physics) return;
  const ORV::GMatrix& pose = bike.GetChassisPose();
  const float speed = std::isfinite(physics->m_State.m_fSpeed) ? physics->m_State.m_fSpeed : 0.0f;

  SKD_EffectFrame f;
  f.m_fDt = dt;
  f.m_bParticlesOn = m_bParticlesOn;
  f.m_bShowEffects = !skipEffects && bike.IsVisible() && bike.IsInView();
  f.m_bWet = CarEffects::IsWetWeather(m_iWeather);
  f.m_fSpeed = speed;
  // The riding state: tyre smoke needs a burn-out's, fall dust a crash's.
  f.m_uStateBits = physics->m_State.m_uState;
  f.m_mBike = pose;
  f.m_vVelocity = UnitOr(pose.GetZAxis(), ORV::GVector3(0, 0, 1)) * speed;
  f.m_bVisible = bike.IsVisible();
  f.m_fDistanceKey = bike.GetCameraKey();
  f.m_uExhausts = static_cast<unsigned>(std::clamp(bike.GetExhaustCount(), 0, 2));
  for (unsigned i = 0; i < f.m_uExhausts; ++i) f.m_amExhaustLocal[i] = bike.GetExhaustMatrix(static_cast<int32_t>(i));

  SKD_MarkFrame m;
  m.m_fDt = dt;
  m.m_bSkip = bike.IsSkipped();
  m.m_bHuman = bike.IsHuman();
  m.m_bInView = bike.IsInView();
  m.m_bSkipEffects = skipEffects;
  m.m_fSpeed = speed;
  m.m_bCrash = physics->SkidState() == Physics::Vehicle::kSkidCrashed;

  for (int w = 0; w < 2; ++w) {
    const Physics::Wheel& wheel = physics->m_aWheels[w];
    const Physics::ContactPatch& patch = wheel.m_oPatch;
    const ORV::GVector3 lateral = UnitOr(wheel.m_vLateral, UnitOr(pose.GetXAxis(), ORV::GVector3(1, 0, 0)));
    const ORV::GVector3 along = UnitOr(wheel.m_vLongitudinal, UnitOr(pose.GetZAxis(), ORV::GVector3(0, 0, 1)));
    const bool touching = wheel.IsNearGround() && FinitePoint(patch.m_vContactPoint);

    SKD_EffectWheel& ew = f.m_aWheels[w];
    ew.m_bTouching = touching;
    ew.m_iSurface = touching ? RaceGround::SurfaceClass(*physics, patch.m_iSurfaceType) : -1;
    ew.m_mContact = pose;
    ew.m_mContact.SetTranslation(touching ? patch.m_vContactPoint : pose.GetTranslation());
    ew.m_fSide = std::isfinite(wheel.m_fLateralSlipSpeed) ? wheel.m_fLateralSlipSpeed : 0.0f;
    ew.m_fSkid = std::isfinite(wheel.m_State.m_fTractionSlip) ? std::fabs(wheel.m_State.m_fTractionSlip) : 0.0f;

    SKD_MarkWheel& mw = m.m_aWheels[w];
    mw.m_bTouching = touching;
    mw.m_iSurface = ew.m_iSurface;
    mw.m_vContact = touching ? patch.m_vContactPoint : pose.GetTranslation();
    mw.m_vHubGround = touching ? patch.m_vGroundPoint : mw.m_vContact;
    mw.m_vLateral = lateral;
    mw.m_vMotion = along * speed;
    const CKD_GraphicsComponent::SWheel& gw = bike.GetWheel(w);
    if (gw.m_fHalfWidth > 0.0f) mw.m_fTyreWidth = 2.0f * gw.m_fHalfWidth;
    mw.m_fTyreFactor = gw.m_fTyreFactor;
  }
  m.m_fRearSkid = f.m_aWheels[1].m_fSkid;

  // Where the bike's body touches the ground (sparks, fall dust, the
  // crash's stamp) and where its thrown rider slides (dust and stamp).
  f.m_uContacts = RaceGround::Contacts(*physics, f.m_avContact, f.m_aiContactSurface, 2);
  m.m_uContacts = f.m_uContacts;
  m.m_vFirstContact = f.m_avContact[0];
  m.m_iFirstContactSurface = f.m_aiContactSurface[0];
  m.m_pBodyPoints = physics->m_avColliPointsWorld;
  ORV::GVector3 riderAt, riderVelocity, riderExtent;
  int riderTerrain = -1;
  if (const CKD_RiderComponent* rider = bike.GetRider();
      rider && rider->GetFallDustInfo(riderAt, riderVelocity, riderExtent, riderTerrain) && FinitePoint(riderAt) &&
      FinitePoint(riderVelocity) && FinitePoint(riderExtent)) {
    f.m_bRiderContact = m.m_bRiderContact = true;
    f.m_iRiderSurface = m.m_iRiderSurface = RaceGround::SurfaceClass(*physics, riderTerrain);
    f.m_vRiderContact = m.m_vRiderContact = riderAt;
    f.m_vRiderDirection = riderVelocity;
    // The probes' spread is a size; its x comes as min - max.
    m.m_vRiderExtent = ORV::GVector2(std::fabs(riderExtent.x), std::fabs(riderExtent.z));
  }

  if (m_oTable.GetKindCount() != 0) b->m_oEffects.Update(f);
  b->m_oMarks.Update(m);

  ORV::GVector3 heat;
  float strength = 0.0f;
  if (m_pWorld && b->m_oEffects.GetHeatSource(heat, strength) && FinitePoint(heat)) {
    m_pWorld->AddHeatSource(heat, strength, kHeatScale, kHeatScale);
    ++m_uHeatSources;
  }
}

void CKD_RaceBikeHooks::UpdateCockpit(CKD_GraphicsComponent& bike, float dt) {
  // Only the human rider's bike has a cockpit, and only once it loaded.
  if (!m_pCockpit || !bike.IsHuman()) return;
  CKD_PhysicsComponent* physics = bike.GetPhysics();
  if (!physics) return;
  SKD_CockpitInputs& in = m_oCockpitInputs;
  // Shown only while the race's camera is in this bike's cockpit: leaving
  // the on-board view hides it again.
  const CKD_Vehicle* vehicle = bike.GetVehicle();
  in.m_bCockpitView = vehicle && vehicle->m_bCockpitView;
  in.m_bFocusPresent = vehicle && vehicle->IsActive();
  in.m_oReadings.m_fRoadSpeed = std::isfinite(physics->m_State.m_fSpeed) ? physics->m_State.m_fSpeed : 0.0f;
  // The dashboard reads in the player's unit, as the HUD's speed does
  // ("KmUnit", the first switch of the race display options).
  const CDB_Options* options = CDB_Options::Instance();
  in.m_bMilesPerHour = options && !options->m_oVideo.m_abSwitches[0];
  // The engine's speeds are in rad/s. The rev counter reads from idle to
  // the limiter; the gear index counts as the physics does (neutral 1,
  // first 2), so the gear digit shows 0 in neutral.
  const Physics::Engine& engine = physics->m_Engine;
  const float toRpm = SKD_InstrumentReadings::kRadPerSecondToRpm;
  in.m_oReadings.m_fEngineRpm = std::isfinite(engine.m_fSpeed) ? engine.m_fSpeed * toRpm : 0.0f;
  in.m_oReadings.m_iGear = engine.m_cGear;
  in.m_oReadings.m_bHasRevCounter = true;
  in.m_oReadings.m_iMinRpm = CockpitOps::TruncateReading(engine.m_oParams.fRpmIdle * toRpm);
  in.m_oReadings.m_iMaxRpm = CockpitOps::TruncateReading(engine.m_oParams.fRpmLimiter * toRpm);
  in.m_oReadings.m_iAngleAtMin = 0;
  in.m_oReadings.m_iAngleAtMax = -270;
  in.m_fThrottle = std::isfinite(physics->m_fThrottle) ? std::clamp(physics->m_fThrottle, 0.0f, 1.0f) : 0.0f;
  in.m_fBrake = std::isfinite(physics->m_fFrontBrake) ? std::clamp(physics->m_fFrontBrake, 0.0f, 1.0f) : 0.0f;
  in.m_mBody = bike.GetChassisPose();
  in.m_uStateFlags = physics->m_wFlags;
  m_pCockpit->Update(dt);
  m_pCockpit->FollowBike(bike.GetSteerAngle());
  m_pCockpit->UpdateShake(dt, nullptr);
}

void CKD_RaceBikeHooks::AddWheelShadow(CKD_GraphicsComponent& bike, int wheel) {
  CWheelOcclusion* occlusion = m_pWorld ? m_pWorld->GetWheelOcclusion() : nullptr;
  CKD_PhysicsComponent* physics = bike.GetPhysics();
  if (!occlusion || !physics || wheel < 0 || wheel > 1) return;
  const Physics::Wheel& w = physics->m_aWheels[wheel];
  const Physics::ContactPatch& patch = w.m_oPatch;
  // A wheel off the ground has no patch to place (the occlusion would draw
  // it fully faded anyway).
  if (!w.IsNearGround() || !FinitePoint(patch.m_vContactPoint) || !FinitePoint(patch.m_vGroundPoint)) return;
  const ORV::GMatrix& pose = bike.GetChassisPose();
  const ORV::GVector3 normal = UnitOr(patch.m_vContactNormal, ORV::GVector3(0, 1, 0));
  const ORV::GVector3 along = UnitOr(w.m_vLongitudinal, UnitOr(pose.GetZAxis(), ORV::GVector3(0, 0, 1)));
  const ORV::GVector3 axle = UnitOr(w.m_vLateral, UnitOr(pose.GetXAxis(), ORV::GVector3(1, 0, 0)));
  occlusion->AddWheel(patch.m_vContactPoint, along, axle, nullptr, patch.m_vGroundPoint, normal);
}

void CKD_RaceBikeHooks::ResetEffects(CKD_GraphicsComponent& bike) {
  SBike* b = Find(bike);
  if (!b) return;
  b->m_oMarks.Clear();
  // Emitters go quiet until the next frame switches them on again.
  SKD_EffectFrame quiet;
  quiet.m_bParticlesOn = false;
  b->m_oEffects.Update(quiet);
  if (m_pCockpit && bike.IsHuman()) m_pCockpit->Activate();
}
