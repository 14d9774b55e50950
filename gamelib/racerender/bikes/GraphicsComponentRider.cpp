// The bike graphics component as its rider's host in the race: the bike's
// values the rider reads each frame, his render jobs, his ground, and his
// frame after the bike's.
#include <cmath>

#include "engine/runtime/ThreadManager.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "gamelib/race/CKD_RiderRenderJobs.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/CKD_RiderTrackGround.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "orv/ClassIds.h"

using ORV::CObject3d;
using ORV::GVector3;

namespace bike_graphics_rider {

// The lean the rider's pose takes as full (radians, 55 degrees).
constexpr float kFullLean = 0.96f;
// The fall body works on the track's adjacency map.
constexpr int kGroundAdjacencyMap = 3;

}  // namespace bike_graphics_rider

using namespace bike_graphics_rider;

void CKD_GraphicsComponent::ReadInputs(SKD_RiderInputs& out) {
  out = SKD_RiderInputs();
  out.m_mVehicle = m_mChassis;
  out.m_mHandlebar = m_mHandle;
  out.m_bBikeVisible = m_bVisible && m_iAlpha > 0;
  CKD_PhysicsComponent* physics = GetPhysics();
  if (!physics) return;
  out.m_uPhysicsFlags = physics->m_wFlags;
  out.m_uStateFlags = physics->m_fThrottle > 0.5f ? 0x20u : 0u;
  // A crashed bike has thrown its rider off.
  out.m_iCrashKind = physics->SkidState() == Physics::Vehicle::kSkidCrashed ? 5 : 0;
  out.m_fLean = physics->m_State.m_fLeanAngle;
  out.m_fMaxLean = kFullLean;
  out.m_fBodyPosition = physics->m_State.m_fPosture;
  out.m_fSpeed = physics->m_State.m_fSpeed;
  out.m_fThrottle = physics->m_fThrottle;
  out.m_fFrontBrake = physics->m_fFrontBrake;
  out.m_fRearBrake = physics->m_fRearBrake;
  out.m_fPitch = physics->m_fPitch;
  // The engine counts reverse 0, neutral 1, first 2; the rider one less.
  out.m_iGear = physics->m_Engine.m_cGear;
  out.m_vVelocity = physics->m_Body.m_vVelocity;
  for (int32_t w = 0; w < 2; ++w) out.m_avWheelContact[w] = physics->m_aWheels[w].m_oPatch.m_vContactPoint;
  GVector3 normal = physics->m_aWheels[kFront].m_oPatch.m_vContactNormal + physics->m_aWheels[kRear].m_oPatch.m_vContactNormal;
  out.m_vGroundNormal = normal.Length2() > 1e-6f ? normal * (1.0f / normal.Length()) : GVector3(0, 1, 0);
  out.m_bFinished = (physics->m_wFlags & Physics::Vehicle::kFinished) != 0;
  if (const IKD_VehicleRace* race = m_pVehicle ? m_pVehicle->GetRace() : nullptr) {
    out.m_iRaceState = race->GetRaceState();
    out.m_fClock = race->GetRaceClock();
  }
}

ORV::ThreadSync* CKD_GraphicsComponent::CreateRiderJob(eKD_RiderJob kind, CKD_RiderComponent& rider) {
  if (!m_pWorld) return nullptr;
  ORV::ThreadSync* job = CreateRiderRenderJob(kind, rider);
  if (job) m_pWorld->AddThreadSync(job);
  return job;
}

void CKD_GraphicsComponent::RemoveRiderJob(ORV::ThreadSync* job) {
  if (!job) return;
  if (m_pWorld)
    m_pWorld->RemoveThreadSync(job);
  else
    ORV::CThreadManager::DestroyJob(job);
}

void CKD_GraphicsComponent::StartRider() {
  if (!m_pRider) return;
  EndRider();
  m_pRider->SetVehicleLinks(this);
  CKD_PhysicsComponent* physics = GetPhysics();
  const CKD_ObstacleManager* obstacles = physics ? physics->GetObstacleManager() : nullptr;
  if (const CKD_AdjMap* map = obstacles ? obstacles->GetGroundMap() : nullptr) {
    m_pRiderGround = new CKD_RiderTrackGround(map);
    m_pRider->SetCollisionMng(m_pRiderGround, kGroundAdjacencyMap);
  }
  // He starts on the bike: his fall body is made ready when he is thrown
  // off (which also starts his fall time; riding it stays negative).
  m_pRider->ResetForRace();
  m_pRider->UpdateBody(0.0f);
  m_pRider->CreateRenderJobs();
}

void CKD_GraphicsComponent::EndRider() {
  if (m_pRider) {
    m_pRider->ReleaseRenderJobs();
    if (m_pRiderGround) m_pRider->SetCollisionMng(nullptr, kGroundAdjacencyMap);
  }
  delete m_pRiderGround;
  m_pRiderGround = nullptr;
}

unsigned CKD_GraphicsComponent::AddRiderToWorld(RenderLib::Base3dWorld* world) {
  if (!world || !m_pRider) return 0;
  unsigned added = 0;
  m_pRider->ForEachRiderObject([world, &added](CObject3d* o) {
    // Bones and dummies draw nothing; their parts do.
    const uint32_t c = o->GetClassId();
    if (c == ORV::ClassId::CBone || c == ORV::ClassId::CNullObject) return;
    if (world->GetObjects3dManager().Contains(o)) return;
    world->AddObject(o, (o->GetFlags() & CObject3d::FLAG_ALPHA_OBJECT) != 0);
    ++added;
  });
  return added;
}

void CKD_GraphicsComponent::UpdateRider(float dt) {
  if (!m_pRider) return;
  // In the cockpit view the human rider is neither drawn nor posed.
  m_bRiderOnBoard = m_bHuman && m_pVehicle && m_pVehicle->m_bCockpitView;
  m_pRider->SetViewEnabled(!m_bRiderOnBoard, 0, false);
  // Detail 3 rests the rider's animation; the human rider blends at full
  // quality, the others lower as they go further.
  m_pRider->SetAnimationLod(m_iRiderLOD, m_iRiderLOD <= 0 ? 0 : (m_iRiderLOD == 1 ? 1 : 2));
  m_pRider->UpdateVisibility();
  m_pRider->UpdatePose(dt);
}
