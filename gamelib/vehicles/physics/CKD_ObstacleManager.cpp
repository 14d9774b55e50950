/*
 * Keeps each vehicle in touch with the ground and runs its collision step. Every wheel owns a
 * walker that moves from triangle to triangle over the ground map; CalcWheelCollisionNew advances
 * it and writes the result to the wheel's contact patch. UpdateCollisions chains front wheel,
 * hull, other bikes, rear wheel and contact impulses for each vehicle that is due, then hands the
 * outcome to UpdateContactStress. The placing and probing methods use the same walkers, the probes
 * on copies so that a query does not disturb the wheel.
 */
#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"

#include <cmath>
#include <cstring>

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "libs/physics/PhysicsReport.h"

using ORV::GVector3;
using Physics::Wheel;

namespace obstacle_manager {

const char* const kWheelFunction = "CKD_ObstacleManager::CalcWheelCollisionNew";
// Bit 29 of a triangle's flag word: no hull contact on this triangle.
constexpr uint32_t kNoHullContact = 1u << 29;

}  // namespace obstacle_manager

using namespace obstacle_manager;

CKD_ObstacleManager::CKD_ObstacleManager() {
  std::memset(m_szTrackPath, 0, sizeof m_szTrackPath);
  std::memset(m_aMaterials, 0, sizeof m_aMaterials);
  for (auto& t : m_ppTerrainTable) t = nullptr;
  std::memset(m_piRoadMaterials, 0, sizeof m_piRoadMaterials);
}

// The tables live in the manager: the vehicle manager releases the vehicles'
// links to them together with the manager at the end of a race.
CKD_ObstacleManager::~CKD_ObstacleManager() = default;

const char* CKD_ObstacleManager::SetTrackPath(const char* path) {
  if (!path) return nullptr;
  const size_t n = strnlen(path, sizeof m_szTrackPath);
  // A path that does not fit with its terminator is reported and the stored path stays as it was.
  // On success the result points just past the terminator of the given string.
  if (n >= sizeof m_szTrackPath) {
    Physics::Report("strlen(path) < 260", "CKD_ObstacleManager::SetTrackPath", "track path too long");
    return nullptr;
  }
  std::memcpy(m_szTrackPath, path, n + 1);
  return path + n + 1;
}

void CKD_ObstacleManager::SetWet(bool wet) {
  m_bWet = wet ? 1 : 0;
  // The flag is copied into the vehicles registered at the time of the call.
  for (int i = 0; i < m_iNumEntries; ++i)
    if (CKD_PhysicsComponent* v = PhysicsOf(i)) v->m_bWet = m_bWet;
}

CKD_PhysicsComponent* CKD_ObstacleManager::PhysicsOf(int vehicle) const {
  IKD_RaceVehicle* v = GetVehicle(vehicle);
  return v ? v->GetPhysicsComponent() : nullptr;
}

// Null when no collision manager is set, so callers must check the result.
const CKD_AdjMap* CKD_ObstacleManager::GetGroundMap() const {
  return m_pCollisionManager ? m_pCollisionManager->GetAdjMap(m_iCollisionMap) : nullptr;
}

bool CKD_ObstacleManager::GetTerrainBump(const GVector3& direction, const GVector3& position,
                                         const SKD_TerrainMaterial& material, int variant, float speed,
                                         float& offset) {
  const SKD_TerrainValues& v = material.Values(variant);
  const float intensity = v.fBumpIntensity, length = v.fBumpLength;
  if (intensity < 0.001f || length < 0.001f) return false;
  float phase = std::fmod(position * direction, length);
  // fmod keeps the sign of its first argument, so negative positions are shifted into 0 to length.
  // The offset is a sawtooth from 0 down to -intensity that grows with speed up to 20. With length
  // 2, intensity 0.1, position -0.5 along the direction and speed 10, the phase is 1.5 and the
  // offset -0.75 * 0.1 * 0.5 = -0.0375.
  if (phase < 0.0f) phase += length;
  const float ramp = speed / 20.0f;
  offset = -(phase / length) * intensity * (ramp < 1.0f ? ramp : 1.0f);
  return true;
}

void CKD_ObstacleManager::UpdateWheelTerrainSound(float dt, CKD_PhysicsComponent& vehicle, int wheel) {
  const Wheel& w = vehicle.m_aWheels[wheel];
  const int type = w.m_oPatch.m_iSurfaceType;
  // The surface type has to be set on the wheel before this call; a negative one is reported and
  // no sound is updated.
  if (type < 0) {
    Physics::Report("iSurfaceType >= 0", kWheelFunction, "iSurfaceType < 0");
    return;
  }
  const SKD_TerrainMaterial* m = w.m_poTerrain;
  if (!m || !vehicle.m_pOwner) return;
  IKD_WheelSound* sound = vehicle.m_pOwner->GetWheelSound();
  if (!sound) return;
  int soundClass = 3;
  switch (m->m_iMaterialIndex) {
    case 0:
    case 3:
    case 10:
    case 17:
    case 18:
      soundClass = 0;
      break;
    case 16:
      soundClass = 4;
      break;
    // Material indices not listed keep class 3, so 10 gives 0, 16 gives 4 and 5 gives 3.
    default:
      break;
  }
  sound->SetWheelTerrain(wheel, soundClass, dt);
}

// Returns true only when a border pushed the body back, not for ordinary ground contact. A map of
// another kind is reported, but the work goes on.
bool CKD_ObstacleManager::CalcWheelCollisionNew(float dt, CKD_PhysicsComponent& v, int wheel) {
  if (CKD_CollisionManager::HandleKind(m_iCollisionMap) != CKD_CollisionManager::kKindAdjMap)
    Physics::Report("kind == 3", kWheelFunction, "supportate le collisioni solo con gli adj");
  Wheel& w = v.m_aWheels[wheel];
  Physics::ContactPatch& patch = w.m_oPatch;
  CKD_StcTriangle& ground = w.m_oGround;

  const GVector3 bottom(w.m_vRestCentre.x, w.m_vRestCentre.y - w.m_fRadius - 0.02f, w.m_vRestCentre.z);
  GVector3 q = v.m_Body.LocalToWorldPoint(bottom);
  // The target is set below the tyre, so that a wheel slightly above the ground still finds it
  // with a positive depth.
  q.y -= 0.4f;

  const bool border = ground.MoveTo(q);
  // Surface and normal are set before the early returns, so they are also current for a wheel at a
  // border or in the air.
  w.SetSurfaceType(ground.m_oTriangle.TerrainType(), v.m_ppTerrainTable, v.m_iTerrainTableSize);
  patch.m_vContactNormal = ground.m_oTriangle.m_vNormal;
  if (border) {
    patch.m_vGroundPoint = GVector3(q.x, ground.m_vPos.y, q.z);
    patch.m_vContactPoint = patch.m_vGroundPoint;
    bool pushed = false;
    // This is how far the target lies beyond the border. If the walker stops at x = 10, the target
    // is at 10.2 and the normal is -x, d is 0.2 and the body moves back by 0.2. The reference
    // point moves with it to keep the two in step.
    const float d = (ground.m_vPos - q) * ground.m_vBorderNormal;
    if (d > 0.0f) {
      const GVector3 push = ground.m_vBorderNormal * d;
      v.m_Body.m_vPosition += push;
      v.m_vReferencePoint += push;
      pushed = true;
    }
    if (std::fabs(v.m_fPitch) > 0.2f && v.m_pOwner) v.m_pOwner->OnBorderCrash();
    // The walker is moved off the border only after its position has served for the push above, so
    // the next move starts from inside.
    ground.PushTowardCentre(0.03f);
    return pushed;
  }
  // Without a positive depth the wheel is in the air: both points rest on the ground found, and
  // smoothing, sound and bump are skipped.
  if (!(ground.m_fDepth > 0.0f)) {
    patch.m_vGroundPoint = patch.m_vContactPoint = ground.m_vPos;
    return false;
  }
  if (v.m_pVehicleEntry && v.m_pVehicleEntry->IsPlayer()) {
    // The ground normal averaged along the wheel's path: n samples ahead and
    // n behind over the distance travelled in k x dt; samples on a border
    // or in the air do not count.
    CKD_StcTriangle a(ground), b(ground);
    // At speed 20, scale 2 and dt 0.01 the reach is 0.4, so two samples a side lie 0.2 and 0.4
    // away. With zero samples the triangle's own normal is used.
    const GVector3 reach = v.m_Body.m_vVelocity * (m_fNormalSampleScale * dt);
    GVector3 sum = ground.m_oTriangle.m_vNormal;
    int count = 1;
    const int n = m_iNormalSamples;
    for (int j = 1; j <= n; ++j) {
      const float f = static_cast<float>(j) / static_cast<float>(n);
      GVector3 ta = ground.m_vPos + reach * f;
      // Lowering the target by 2 lets the sample still count where the ground falls away along the
      // path.
      ta.y -= 2.0f;
      if (!a.MoveTo(ta) && a.m_fDepth > 0.0f) {
        sum += a.m_oTriangle.m_vNormal;
        ++count;
      }
      GVector3 tb = ground.m_vPos - reach * f;
      tb.y -= 2.0f;
      if (!b.MoveTo(tb) && b.m_fDepth > 0.0f) {
        sum += b.m_oTriangle.m_vNormal;
        ++count;
      }
    }
    if (count > 1) {
      sum /= static_cast<float>(count);
      sum.Normalize();
    }
    patch.m_vContactNormal = sum;
  }
  patch.m_vGroundPoint = patch.m_vContactPoint = ground.m_vPos;
  UpdateWheelTerrainSound(dt, v, wheel);
  if (!v.IsAI() && w.m_poTerrain) {
    float h = 0.0f;
    if (GetTerrainBump(v.m_Body.ZAxis(), patch.m_vGroundPoint, *w.m_poTerrain, v.m_iTerrainVariant, v.m_State.m_fSpeed,
                       h))
      patch.m_vContactPoint = patch.m_vGroundPoint + patch.m_vContactNormal * h;
  }
  return false;
}

void CKD_ObstacleManager::UpdateBoundingBoxes(const uint8_t* due) {
  for (int i = 0; i < m_iNumEntries; ++i) {
    IKD_RaceVehicle* owner = GetVehicle(i);
    CKD_PhysicsComponent* v = owner ? owner->GetPhysicsComponent() : nullptr;
    if (v && due[i] && owner->IsActive()) v->UpdateBoundingBox();
  }
}

void CKD_ObstacleManager::UpdateCollisions(const uint8_t* due, const float* times) {
  // Bikes are tested against each other only while the two counts agree.
  const bool allRace = m_iNumVehicles == m_iNumEntries;
  // The latches are cleared in a pass of their own, so clearing one vehicle cannot wipe a contact
  // made earlier in the same call.
  for (int i = 0; i < m_iNumEntries; ++i) {
    IKD_RaceVehicle* owner = GetVehicle(i);
    if (CKD_PlayComponent* play = owner ? owner->GetPlayComponent() : nullptr) play->ClearContactLatches();
  }
  // The play components' race chain decides the visiting order once laps
  // are kept; until then the vehicles go in index order.
  for (int i = 0; i < m_iNumEntries; ++i) {
    IKD_RaceVehicle* owner = GetVehicle(i);
    CKD_PhysicsComponent* v = owner ? owner->GetPhysicsComponent() : nullptr;
    if (!v) continue;
    if (!due[i]) {
      // A vehicle that is not due skips its own step but still takes part in the bike tests, which
      // receive the due table.
      if (allRace) BikeBikeCollision(i, due);
      continue;
    }
    if (!owner->IsActive()) continue;
    const float dt = times[i];
    // The front wheel goes first because the hull decision below reads the flags of the triangle
    // it has just reached.
    bool c = CalcWheelCollisionNew(dt, *v, Wheel::kFront);
    const bool crashed = v->SkidState() == Physics::Vehicle::kSkidCrashed;
    // A crashed bike ignores the flag and always tests its hull. Otherwise a flagged triangle
    // empties the contact list, so no contacts of an earlier step remain.
    if (!crashed && (v->Front().m_oGround.m_oTriangle.m_uFlags & kNoHullContact))
      v->m_iNumOfColliData = 0;
    else
      CollideHull(*v);
    if (allRace) BikeBikeCollision(i, due);
    // The |= form runs every call; with || an earlier push would skip the rear wheel or the
    // impulses.
    c |= CalcWheelCollisionNew(dt, *v, Wheel::kRear);
    c |= ApplyContactImpulses(*v);
    v->UpdateContactStress(dt, c);
  }
}

// Runs the same sequence for one vehicle, without the bike tests, the latch clearing, or the due
// and active checks, so the caller must decide whether the vehicle should be stepped.
void CKD_ObstacleManager::UpdateCollisionsOne(float dt, int vehicle) {
  CKD_PhysicsComponent* v = PhysicsOf(vehicle);
  if (!v) return;
  bool c = CalcWheelCollisionNew(dt, *v, Wheel::kFront);
  const bool crashed = v->SkidState() == Physics::Vehicle::kSkidCrashed;
  if (!crashed && (v->Front().m_oGround.m_oTriangle.m_uFlags & kNoHullContact))
    v->m_iNumOfColliData = 0;
  else
    CollideHull(*v);
  c |= CalcWheelCollisionNew(dt, *v, Wheel::kRear);
  c |= ApplyContactImpulses(*v);
  v->UpdateContactStress(dt, c);
}

// Refreshes wheels and ground contact only; hull and impulses are left alone.
void CKD_ObstacleManager::UpdateVehicleWheels(float dt, int vehicle) {
  CKD_PhysicsComponent* v = PhysicsOf(vehicle);
  if (!v) return;
  CalcWheelCollisionNew(dt, *v, Wheel::kFront);
  CalcWheelCollisionNew(dt, *v, Wheel::kRear);
  v->UpdateGroundContact(dt);
}

void CKD_ObstacleManager::PlaceOnGround(float dt, int vehicle) {
  CKD_PhysicsComponent* v = PhysicsOf(vehicle);
  if (!v) return;
  CalcWheelCollisionNew(dt, *v, Wheel::kFront);
  CalcWheelCollisionNew(dt, *v, Wheel::kRear);
  // The wheel frames must follow the ground contacts and precede the compression, which is
  // measured from them.
  v->UpdateWheelFrames();
  float lift = 0.0f;
  for (int i = 1; i >= 0; --i) {
    Wheel& w = v->m_aWheels[i];
    w.ComputeGroundCompression();
    const float penetration = w.m_fGroundCompression - w.m_fCompressionHigh;
    // The larger excess over the compression limit wins: 0.03 and 0.05 lift the bike by 0.05.
    // Starting from 0, the bike is never lowered.
    if (penetration > lift) lift = penetration;
  }
  if (lift > 0.0f) {
    v->m_Body.m_vPosition.y += lift;
    v->m_vReferencePoint.y += lift;
    // The body has moved, so the wheel frames are brought up to date again.
    v->UpdateWheelFrames();
  }
}

bool CKD_ObstacleManager::ProbeGround(int vehicle, const GVector3& target, GVector3& out, int wheel,
                                      bool acceptBorder) {
  CKD_PhysicsComponent* v = PhysicsOf(vehicle);
  if (!v || wheel < 0 || wheel > 1) return false;
  CKD_StcTriangle walker(v->m_aWheels[wheel].m_oGround);
  const bool border = walker.MoveTo(target);
  // At a border, a set acceptBorder makes the probe fail, while a clear one fails it only without
  // a positive depth. On failure out is left untouched.
  if (border && (acceptBorder || !(walker.m_fDepth > 0.0f))) return false;
  out = walker.m_vPos;
  return true;
}

bool CKD_ObstacleManager::RelocateGroundContact(int vehicle, const GVector3& target, GVector3& out) {
  CKD_PhysicsComponent* v = PhysicsOf(vehicle);
  if (!v) return false;
  CKD_StcTriangle walker(v->Front().m_oGround);
  // Walking from the front wheel is tried first; if a border stops it, the target is looked up on
  // the map by x and z. The vehicle and out change only after one of the two succeeds.
  if (walker.MoveTo(target)) {
    const CKD_AdjMap* map = GetGroundMap();
    if (!map || !walker.Locate(target.x, target.z, map)) return false;
  }
  out = walker.m_vPos;
  v->SetGroundContact(walker);
  return true;
}
