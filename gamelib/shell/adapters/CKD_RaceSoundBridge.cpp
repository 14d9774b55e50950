#include "gamelib/shell/adapters/CKD_RaceSoundBridge.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/anim/Animator.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/World.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/race/SKD_RaceVehicleData.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/SKD_VehicleSoundState.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/camera/CKD_Camera.h"
#include "libs/camera/SKD_CameraData.h"
#include "libs/physics/TerrainSurfaceClass.h"
#include "libs/sound/CKD_AudioManager.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"

// One bike as race audio sees it: its component and the record it reads.
class CKD_RaceSoundBridge::Vehicle : public IKD_SoundVehicle {
 public:
  Vehicle(CKD_Vehicle* vehicle, bool player) : m_poVehicle(vehicle), m_bPlayer(player), m_oComponent(this) {}
  CKD_SoundComponent* GetSoundComponent() override { return &m_oComponent; }
  const SKD_VehicleSoundState& GetSoundState() const override { return m_oState; }

  CKD_Vehicle* m_poVehicle;
  bool m_bPlayer;
  SKD_VehicleSoundState m_oState;
  CKD_SoundComponent m_oComponent;
};

namespace {

// The sound scripts know 22 surface classes: a wheel's terrain type is
// read as the class its material has, and no surface or a class past the
// scripts' sounds as tarmac rather than as a reported error every frame.
int32_t RaceSoundTerrain(const CKD_PhysicsComponent& p, int32_t terrainType) {
  const int32_t c = Physics::TerrainSurfaceClass(p.m_ppTerrainTable, p.m_iTerrainTableSize, terrainType);
  return c >= 0 && c <= 21 ? c : 0;
}

// Names of 8-bit text, compared without case.
bool RaceSoundSameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

float RaceSoundFinite(float v) { return std::isfinite(v) ? v : 0.0f; }

ORV::GVector3 RaceSoundFinite(const ORV::GVector3& v) {
  return {RaceSoundFinite(v.x), RaceSoundFinite(v.y), RaceSoundFinite(v.z)};
}

}  // namespace

CKD_RaceSoundBridge::CKD_RaceSoundBridge(CAbsRace* race) : m_poRace(race) { Attach(); }

CKD_RaceSoundBridge::~CKD_RaceSoundBridge() { Detach(); }

IKD_SoundVehicle* CKD_RaceSoundBridge::GetSoundVehicle(int32_t index) const {
  return index >= 0 && index < GetSoundVehicleCount() ? m_oVehicles[static_cast<size_t>(index)].get() : nullptr;
}

void CKD_RaceSoundBridge::Attach() {
  CKD_VehicleManager* vehicles = m_poRace ? m_poRace->GetVehicleManager() : nullptr;
  if (!vehicles || !CKD_AudioManager::GetInstance() || CKD_AudioManager::IsNoAudio()) return;
  // The followed rider is the listener: the view manager's choice, else the
  // first local rider, else the first bike.
  int32_t followed = -1;
  if (CKD_RaceViewManger* views = m_poRace->GetRaceViewManager()) followed = views->GetFollowedVehicle();
  const int32_t count = std::min<int32_t>(vehicles->GetVehicleCount(), CKD_SoundManager::kMaxLevels);
  if (followed < 0 || followed >= count) {
    followed = count > 0 ? 0 : -1;
    for (int32_t i = 0; i < count; ++i) {
      SKD_RaceVehicleData* d = m_poRace->GetVData(i);
      if (d && d->IsLocalHuman()) {
        followed = i;
        break;
      }
    }
  }
  if (followed < 0) return;
  CKD_SoundComponent::ResetShared();
  std::vector<const char*> scripts;
  std::vector<std::vector<char>> paths;
  for (int32_t i = 0; i < count; ++i) {
    CKD_Vehicle* v = vehicles->GetVehicle(i);
    m_oVehicles.push_back(std::make_unique<Vehicle>(v, i == followed));
    // The record carries the player flag before the scripts are read: the
    // player's bike takes the detailed wheel set.
    if (v) FillState(*v, i == followed, m_oVehicles.back()->m_oState);
    m_oList.push_back(m_oVehicles.back().get());
    const SKD_VehicleEntry* entry = v ? v->GetEntry() : nullptr;
    const char* name = entry && entry->m_poVehicle ? entry->m_poVehicle->m_pcSoundScript : nullptr;
    paths.emplace_back(128, '\0');
    // A bike without a script (or one too long) stays silent.
    CKD_SoundManager::VehicleScriptPath(name, paths.back().data(), paths.back().size());
  }
  for (const std::vector<char>& p : paths) scripts.push_back(p.data());
  m_iTunnelSurface = -1;
  if (CKD_CollisionManager* collisions = vehicles->GetCollisionManager()) {
    const uint32_t map = vehicles->GetCollisionMapHandle();
    const int types = collisions->GetNumOfTerrainType(map);
    for (int t = 0; t < types && m_iTunnelSurface < 0; ++t) {
      char name[32] = {};
      int length = 0;
      collisions->GetTerrainTypeName(map, t, name, sizeof name, &length);
      if (RaceSoundSameName(name, "TUNNEL")) m_iTunnelSurface = t;
    }
  }
  m_poManager = CKD_SoundManager::GetInstance();
  m_poManager->SetRace(this);
  char environment[128];
  EnvironmentScriptPath(m_poRace->GetTrackRecord(), environment, sizeof environment);
  m_poManager->LoadVehicleScripts(count, m_oList.data(), scripts.data(), environment);
  // The track's ambience album (the crowd), heard while no music is asked for.
  m_poManager->LoadAmbienceSoundsManager(0, true);
  // The collision sounds take each physics substep's contacts.
  vehicles->SetSubstepObserver([](void* bridge) { static_cast<CKD_RaceSoundBridge*>(bridge)->PostContacts(); }, this);
  for (int32_t i = 0; i < count; ++i) m_oVehicles[static_cast<size_t>(i)]->m_oComponent.SetListenerVehicle(i == followed, false);
  m_iListener = followed;
  m_poManager->Arm();
  m_poRace->SetSoundMixer(this);
}

void CKD_RaceSoundBridge::Detach() {
  if (!m_poManager) return;
  if (m_poRace && m_poRace->GetSoundMixer() == this) m_poRace->SetSoundMixer(nullptr);
  if (CKD_VehicleManager* vehicles = m_poRace ? m_poRace->GetVehicleManager() : nullptr)
    if (vehicles->HasSubstepObserver(this)) vehicles->SetSubstepObserver(nullptr, nullptr);
  // The manager may have been destroyed before the race (the program's
  // shutdown): only the one still there is told.
  if (CKD_SoundManager::PeekInstance() == m_poManager) {
    SetPaused(false);
    m_poManager->StopAllSounds();
    if (m_poManager->GetTunnelState() != 0) m_poManager->SetTunnelAttenuationMode(0);
    m_poManager->ReleaseVehicleSounds();
    m_poManager->SetEnabled(false);
    if (m_poManager->GetRace() == this) m_poManager->SetRace(nullptr);
  }
  m_poManager = nullptr;
  m_oList.clear();
  m_oVehicles.clear();
  CKD_SoundComponent::ResetShared();
}

void CKD_RaceSoundBridge::FillAll(bool withContacts) {
  int32_t tunnel = 0;
  for (size_t i = 0; i < m_oVehicles.size(); ++i) {
    const auto& v = m_oVehicles[i];
    if (!v->m_poVehicle) continue;
    if (withContacts) {
      FillState(*v->m_poVehicle, v->m_bPlayer, v->m_oState);
    } else {
      // The contacts of the last substep are posted there, not each frame.
      const int32_t contacts = v->m_oState.m_iContacts;
      FillState(*v->m_poVehicle, v->m_bPlayer, v->m_oState);
      v->m_oState.m_iContacts = contacts;
    }
    const CKD_PhysicsComponent* p = m_iTunnelSurface >= 0 ? v->m_poVehicle->Physics() : nullptr;
    if (!p) continue;
    for (int w = 0; w < 2; ++w) {
      if (p->m_aWheels[w].m_oPatch.m_iSurfaceType != m_iTunnelSurface) continue;
      v->m_oState.m_aWheels[w].m_iTerrain = 0;
      if (static_cast<int32_t>(i) == m_iListener) tunnel = 1;
    }
  }
  if (m_poManager && tunnel != m_poManager->GetTunnelState()) m_poManager->SetTunnelAttenuationMode(tunnel);
}

void CKD_RaceSoundBridge::Frame() {
  if (!m_poManager || CKD_SoundManager::PeekInstance() != m_poManager) return;
  if (m_bRaceSounds && !m_poRace->IsPaused()) MarkListener();
  FillAll(false);
  if (!m_bEnabled) {
    m_bEnabled = true;
    m_poManager->SetEnabled(true);
  }
}

void CKD_RaceSoundBridge::SetPaused(bool paused) {
  if (!m_poManager || CKD_SoundManager::PeekInstance() != m_poManager || paused == m_bPaused) return;
  m_bPaused = paused;
  CKD_SoundManager::SetRaceSoundCategoriesEnabled(!paused);
  m_poManager->DuckMusic(paused);
}

void CKD_RaceSoundBridge::MarkListener() {
  CKD_RaceViewManger* views = m_poRace->GetRaceViewManager();
  const int32_t followed = views ? views->GetFollowedVehicle() : m_iListener;
  const int32_t count = GetSoundVehicleCount();
  // A camera on no bike of the race leaves the listener where it was.
  if (followed < 0 || followed >= count) return;
  for (int32_t i = 0; i < count; ++i) {
    CKD_SoundComponent& c = m_oVehicles[static_cast<size_t>(i)]->m_oComponent;
    if (c.IsListener() != (i == followed)) c.SetListenerVehicle(i == followed, false);
  }
  m_iListener = followed;
}

void CKD_RaceSoundBridge::SetRaceSounds(bool on) {
  if (!m_poManager || CKD_SoundManager::PeekInstance() != m_poManager) return;
  m_bRaceSounds = on;
  CKD_SoundManager::SetRaceSoundCategoriesEnabled(on);
  if (on) {
    MarkListener();
    return;
  }
  for (const auto& v : m_oVehicles) {
    v->m_oComponent.SetListenerVehicle(false, false);
    v->m_oComponent.StopSounds();
  }
}

void CKD_RaceSoundBridge::SetMusic(bool on) {
  if (!m_poManager || CKD_SoundManager::PeekInstance() != m_poManager) return;
  CKD_SoundManager::SetMusicCategoryEnabled(on);
}

void CKD_RaceSoundBridge::Flush() {
  // One update of no time, forced: what was stopped is let go at once.
  if (m_poManager && CKD_SoundManager::PeekInstance() == m_poManager) m_poManager->Update(0.0f, true);
}

void CKD_RaceSoundBridge::PostContacts() {
  if (!m_poManager || CKD_SoundManager::PeekInstance() != m_poManager) return;
  FillAll(true);
  m_poManager->PostContacts();
}

bool CKD_RaceSoundBridge::EnvironmentScriptPath(const CDB_Track* track, char* out, size_t capacity) {
  if (!out || !capacity) return false;
  out[0] = '\0';
  const char* map = track ? track->m_pcMapName : nullptr;
  if (!map || !map[0]) return false;
  const int n = std::snprintf(out, capacity, "sfx\\%s.env", map);
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    out[0] = '\0';
    return false;
  }
  return true;
}

void CKD_RaceSoundBridge::FillState(CKD_Vehicle& vehicle, bool player, SKD_VehicleSoundState& s) {
  CKD_PhysicsComponent* p = vehicle.Physics();
  if (!p) return;
  const Physics::Engine& engine = p->m_Engine;
  const Physics::EngineParams& ep = engine.m_oParams;
  s.m_uRaceFlags = (player ? 1u : 0u) | (vehicle.m_bShown ? 0u : 1u << 6);
  s.m_uStateBits = p->m_State.m_uState;
  s.m_bWet = p->m_bWet != 0;
  s.m_bRearWheelFree = !p->m_aWheels[Physics::Wheel::kRear].IsNearGround();
  for (int w = 0; w < 2; ++w) {
    const Physics::Wheel& wheel = p->m_aWheels[w];
    SKD_SoundWheelState& ws = s.m_aWheels[w];
    ws.m_iTerrain = RaceSoundTerrain(*p, wheel.m_oPatch.m_iSurfaceType);
    // Both slip measures run 0..1: drive slip past the grip threshold and
    // the share of the grip used in the corner.
    ws.m_afSlip[0] = std::clamp(RaceSoundFinite(wheel.m_State.m_fTractionSlip), 0.0f, 1.0f);
    ws.m_afSlip[1] = std::clamp(RaceSoundFinite(wheel.m_State.m_fCorneringUse), 0.0f, 1.0f);
    ws.m_fSuspension = RaceSoundFinite(wheel.m_State.m_fCompression - wheel.m_fStaticCompression);
    ws.m_fBrake = RaceSoundFinite(w == 0 ? p->m_fFrontBrake : p->m_fRearBrake);
    ws.m_vPosition = RaceSoundFinite(wheel.m_oPatch.m_vContactPoint);
  }
  s.m_fSlipScale = 1.0f;
  // The brake values are commands of 0..1: a reference of 1 (2 x 2 x 0.25).
  s.m_afBrakeScale[0] = s.m_afBrakeScale[1] = 2.0f;
  // The engine: speeds in rad/s, gear 0 neutral (the physics counts reverse
  // 0, neutral 1, first 2; reverse sounds as first).
  s.m_fEngineSpeed = RaceSoundFinite(engine.m_fSpeed);
  s.m_fLowestSpeed = RaceSoundFinite(ep.fRpmIdle);
  s.m_fHighestSpeed = RaceSoundFinite(ep.fRpmLimiter);
  const int32_t gear = engine.m_cGear;
  s.m_iGear = gear == Physics::Engine::kNeutral || engine.IsOff() ? 0 : (gear <= Physics::Engine::kReverse ? 1 : gear - 1);
  s.m_fEngineTorque = RaceSoundFinite(engine.m_fTorque);
  s.m_fMaxTorque = RaceSoundFinite(ep.fMaxTorque * engine.m_fPowerMultiplier);
  s.m_fFullThrottleTorque = RaceSoundFinite(engine.GetTorqueAt(engine.m_fSpeed));
  // The physics' engine brake is a torque: as a share of the maximum.
  s.m_fEngineBrake = ep.fMaxTorque > 0.0f ? RaceSoundFinite(ep.fEngineBrake / ep.fMaxTorque) : 0.0f;
  s.m_afFriction[0] = s.m_afFriction[1] = 0.0f;
  // The body: y is up, z forward.
  const Physics::RigidBody& body = p->m_Body;
  s.m_fSpeed = RaceSoundFinite(p->m_State.m_fSpeed);
  s.m_vPosition = RaceSoundFinite(body.m_vPosition);
  s.m_vCentre = s.m_vPosition;
  s.m_vVelocity = RaceSoundFinite(body.m_vVelocity);
  s.m_vUp = RaceSoundFinite(body.YAxis());
  s.m_vForward = RaceSoundFinite(body.ZAxis());
  // The substep's hull contacts (ground under a hull point, borders).
  const int32_t n = std::clamp<int32_t>(p->m_iNumOfColliData, 0, std::min<int32_t>(CKD_PhysicsComponent::KD_MAX_COLLI_DATA,
                                                                                    SKD_VehicleSoundState::kMaxContacts));
  s.m_iContacts = n;
  for (int32_t i = 0; i < n; ++i) {
    const SKD_ColliData& c = p->m_aColliData[i];
    SKD_SoundContact& o = s.m_aContacts[i];
    o.m_vPosition = RaceSoundFinite(c.m_vPoint);
    o.m_vVelocity = RaceSoundFinite(c.m_vVelocity);
    o.m_vNormal = RaceSoundFinite(c.m_vNormal);
    o.m_fStrength = RaceSoundFinite(c.m_fDepth);
    o.m_iKind = c.m_iMaterial;
    o.m_iWord = c.m_iKind;
  }
  if (const SKD_VehicleEntry* entry = vehicle.GetEntry()) s.m_iRacePosition = entry->m_oTime.m_iPosition;
  // No consumer reads the race progress until the environment sounds exist.
  s.m_fRaceProgress = 0.0f;
  s.m_bRiderOff = s.RiderOffByState();
}

int32_t CKD_RaceSoundBridge::GetCameraKind() const {
  CKD_RaceViewManger* views = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  if (!views) return cameralib::CKD_Camera::MODE_REAR_NEAR;
  if (views->GetContext() == CKD_RaceViewManger::CONTEXT_TV) return cameralib::CKD_Camera::MODE_TV;
  const cameralib::CKD_Camera* view = views->GetCurrentView();
  return view ? view->GetMode() : cameralib::CKD_Camera::MODE_REAR_NEAR;
}

ORV::GVector3 CKD_RaceSoundBridge::GetCameraPosition() const {
  const CKD_RaceViewManger* views = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  return views ? RaceSoundFinite(views->GetCameraData().m_vEye) : ORV::GVector3{0.0f, 0.0f, 0.0f};
}

ORV::GVector3 CKD_RaceSoundBridge::GetCameraLook() const {
  const CKD_RaceViewManger* views = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  if (!views) return {0.0f, 0.0f, 1.0f};
  const ORV::GVector3 d = RaceSoundFinite(views->GetCameraData().m_vTarget - views->GetCameraData().m_vEye);
  const float len = d.Length();
  return len > 1e-4f ? d * (1.0f / len) : ORV::GVector3{0.0f, 0.0f, 1.0f};
}

bool CKD_RaceSoundBridge::IsStarted() const {
  return m_poRace && m_poRace->GetRaceState() >= CAbsRace::STATE_RACING;
}

namespace {

// The world mobile sounds bind to: the one the race world draws from.
const ORV::CWorld* AnimatedWorld(CAbsRace* race) {
  IKD_RaceWorld* world = race ? race->GetRaceWorld() : nullptr;
  RenderLib::Base3dWorld* drawn = world ? world->GetRenderWorld() : nullptr;
  if (!drawn) return nullptr;
  // The track's animators live in the world the race world draws from.
  const ORV::CWorld* source = drawn->GetSourceWorld();
  return source ? source : drawn;
}

// Visits the world's animated targets in ordinal order (every target of
// every animator, plain scene objects skipped) until visit answers true.
template <class Visit>
void ForEachAnimatedTarget(const ORV::CWorld* world, Visit visit) {
  int32_t ordinal = 0;
  const ORV::CWorldAnimatorList& animators = const_cast<ORV::CWorld*>(world)->GetAnimatorManager();
  for (unsigned a = 0; a < animators.GetSize(); ++a) {
    const auto* animator = dynamic_cast<const ORV::CAnimator*>(animators.GetAt(a));
    if (!animator) continue;
    for (unsigned t = 0; t < animator->GetTargetsNumber(); ++t) {
      const ORV::CObject3d* target = animator->GetTarget(t);
      // Plain scene objects (no class id of their own) are not animated
      // targets.
      const uint32_t kind = target ? target->GetClassId() : 0;
      if (kind == 0 || kind == ORV::ClassId::None) continue;
      if (visit(*target, ordinal)) return;
      ++ordinal;
    }
  }
}

}  // namespace

int32_t CKD_RaceSoundBridge::FindAnimatedTarget(const char* name) const {
  const ORV::CWorld* world = AnimatedWorld(m_poRace);
  return world ? FindAnimatedTarget(world, name) : -1;
}

bool CKD_RaceSoundBridge::GetAnimatedTargetPosition(int32_t ordinal, ORV::GVector3* position) const {
  const ORV::CWorld* world = AnimatedWorld(m_poRace);
  return world && AnimatedTargetPosition(world, ordinal, position);
}

int32_t CKD_RaceSoundBridge::FindAnimatedTarget(const ORV::CWorld* world, const char* name) {
  if (!world || !name || !*name) return -1;
  const uint64_t hash = ORV::Hash64(name);
  int32_t found = -1;
  ForEachAnimatedTarget(world, [&](const ORV::CObject3d& target, int32_t ordinal) {
    const ORV::CObjectId& id = target.GetId();
    if (id.HasOwnName() ? RaceSoundSameName(id.DebugGetName().c_str(), name) : id.GetNameHash() == hash)
      found = ordinal;
    return false;
  });
  return found;
}

bool CKD_RaceSoundBridge::AnimatedTargetPosition(const ORV::CWorld* world, int32_t ordinal, ORV::GVector3* position) {
  if (!world || ordinal < 0 || !position) return false;
  bool found = false;
  ForEachAnimatedTarget(world, [&](const ORV::CObject3d& target, int32_t at) {
    if (at != ordinal) return false;
    *position = target.GetWorldMatrix().GetTranslation();
    found = true;
    return true;
  });
  return found;
}

bool CKD_RaceSoundBridge::HasTwoListeners() const {
  const SKD_RaceParameters* p = m_poRace ? m_poRace->GetParameters() : nullptr;
  return p && p->m_bTwoLocalRiders;
}
