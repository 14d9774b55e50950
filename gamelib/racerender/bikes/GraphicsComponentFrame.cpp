// The bike graphics component in the race: its render jobs, fade,
// visibility, level of detail, camera distance and the per-frame pose.
#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/AABoundingBox.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/race/CModelMatrix.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/racerender/jobs/CGC_SyncThread.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/jobs/CreateThreadSync.h"
#include "gamelib/racerender/marks/RaceGroundContacts.h"
#include "gamelib/racerender/bikes/SKD_DetailBudgets.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "orv/ClassIds.h"

using ORV::CObject3d;
using ORV::GMatrix;
using ORV::GVector3;

namespace bike_graphics_frame {

// A part's matrix job with the bike graphics' sort keys (3 chassis, 4 the
// moving parts).
class CBikePartMatrix : public CModelMatrix {
 public:
  CBikePartMatrix(CObject3d* target, const GMatrix* source, const uint8_t* skip, int32_t key)
      : CModelMatrix(target, source, skip) {
    m_iPriority = key;
  }
  void SetBufferIndices(uint32_t write, uint32_t read) {
    m_uFirstBuffer = write;
    m_uSecondBuffer = read;
  }
};

bool IsLODModel(const CObject3d* o) { return o && o->GetClassId() == ORV::ClassId::CLODModel3d; }

// Whether the rider's body and helmet are both shown (or both hidden) as
// asked.
bool RiderShownAs(const CKD_RiderComponent& rider, bool shown) {
  // A missing model cannot disagree, so a rider with neither model matches both answers.
  for (const CObject3d* o : {static_cast<const CObject3d*>(rider.GetRiderModel()),
                             static_cast<const CObject3d*>(rider.GetHelmetModel())})
    if (o && o->IsHidden() == shown) return false;
  return true;
}

// A bike nearer than this (squared, 2.5 m) whose body is off screen is not
// worth drawing whole.
constexpr float kTooNear2 = 6.25f;
// Takes the place of a squared distance, so it ranks like a bike about 31.6 scaled units away.
constexpr float kOutOfView = 1000.0f;

}  // namespace bike_graphics_frame

using namespace bike_graphics_frame;

// Null once DetachFromWorld has cleared the vehicle, so callers test the result before they use
// it.
CKD_PhysicsComponent* CKD_GraphicsComponent::GetPhysics() const {
  return m_pVehicle ? m_pVehicle->GetPhysicsComponent() : nullptr;
}

void CKD_GraphicsComponent::DetachFromWorld() {
  EndRider();
  // Must come before m_pWorld is cleared: the jobs are removed through the world that holds them,
  // and with a null world they would be destroyed directly instead.
  UnregisterRenderJobs();
  m_pSyncQueue = nullptr;
  m_pVehicle = nullptr;
  m_pWorld = nullptr;
  m_pHooks = nullptr;
}

// ---- the race world

unsigned CKD_GraphicsComponent::AddModelsToWorld(RenderLib::Base3dWorld* world) {
  if (!world || !m_pModel) return 0;
  CObject3d* shape = m_apParts[CVehicleNames::kCollision];
  unsigned added = 0;
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    CObject3d* o = m_oObjects.GetAt(i);
    // Objects the world already holds are passed over, so a second call adds nothing and returns
    // 0. The collision shape never becomes a drawn object.
    if (o == shape || world->GetObjects3dManager().Contains(o)) continue;
    world->AddObject(o, (o->GetFlags() & CObject3d::FLAG_ALPHA_OBJECT) != 0);
    ++added;
  }
  return added;
}

// ---- render jobs

void CKD_GraphicsComponent::RegisterRenderJobs() {
  // Dropping the old jobs first keeps a repeated call from registering the same parts twice.
  UnregisterRenderJobs();
  RenderLib::Base3dWorld* world = m_pWorld ? m_pWorld->GetRenderWorld() : nullptr;
  ORV::CThreadManager* manager = world ? world->GetThreadManager() : nullptr;
  if (!manager || !m_pModel) return;
  BuildMaterialSet();
  if (auto* own = RaceRender::CreateThreadSync<CGC_SyncThread>(*manager, this)) m_apJobs.push_back(own);
  // Each job is handed pointers to this component's pose and skip byte, not copies, so the jobs
  // have to be unregistered before the component goes away.
  const struct {
    CObject3d* part;
    const GMatrix* pose;
    int32_t key;
  } parts[] = {
      {m_pModel, &m_mChassis, 3},
      {m_apParts[CVehicleNames::kHandle], &m_mHandle, 4},
      {m_aWheels[kFront].m_pRim, &m_aWheels[kFront].m_mRim, 4},
      {m_aWheels[kRear].m_pRim, &m_aWheels[kRear].m_mRim, 4},
      {m_aWheels[kFront].m_pSuspension, &m_aWheels[kFront].m_mSuspension, 4},
      {m_aWheels[kRear].m_pSuspension, &m_aWheels[kRear].m_mSuspension, 4},
  };
  for (const auto& p : parts) {
    if (!p.part) continue;
    if (auto* job = RaceRender::CreateThreadSync<CBikePartMatrix>(*manager, p.part, p.pose, &m_uSkip, p.key))
      m_apJobs.push_back(job);
  }
  // The thread manager was reached through m_pWorld, so the pointer cannot be null here.
  for (ORV::ThreadSync* job : m_apJobs) m_pWorld->AddThreadSync(job);
}

void CKD_GraphicsComponent::UnregisterRenderJobs() {
  // Jobs the world knows go back through it; without a world they are destroyed here. The list is
  // emptied either way, which makes a second call harmless.
  if (m_pWorld)
    for (ORV::ThreadSync* job : m_apJobs) m_pWorld->RemoveThreadSync(job);
  else
    for (ORV::ThreadSync* job : m_apJobs) ORV::CThreadManager::DestroyJob(job);
  m_apJobs.clear();
}

// Turns what the frame update only noted (m_iLOD, m_iRiderLOD, m_bVisible, m_iAlpha) into changes
// on the models and materials.
void CKD_GraphicsComponent::SynchronizeRenderState() {
  if (m_iLOD != m_iAppliedLOD || m_iRiderLOD != m_iAppliedRiderLOD) SetActiveLOD(m_iLOD);
  ApplyVisibility(false, m_bVisible);
  // Follows ApplyVisibility because SetVisible flags the bike's objects all alike; the choice
  // between sharp and blurred wheel parts has to be made after that.
  if (m_iLOD == 0 || m_iLOD == 1) {
    CKD_PhysicsComponent* physics = GetPhysics();
    UpdateNearDetail(physics ? physics->m_State.m_fSpeed : 0.0f);
  }
}

// ---- fade and visibility

void CKD_GraphicsComponent::BuildMaterialSet() {
  // Whatever alpha a material has now becomes its base, so build the set while the bike is
  // unfaded; otherwise the faded value would count as full strength.
  m_aMaterials.clear();
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    const ORV::CGrowableArray<ORV::CMesh*>* meshes = m_oObjects.GetAt(i)->GetMeshArray();
    for (unsigned m = 0; meshes && m < meshes->size(); ++m) {
      ORV::CMaterial* material = (*meshes)[m] ? (*meshes)[m]->GetMaterial() : nullptr;
      if (!material) continue;
      const bool known = std::any_of(m_aMaterials.begin(), m_aMaterials.end(),
                                     [material](const SMaterialAlpha& a) { return a.material == material; });
      if (!known) m_aMaterials.push_back({material, material->GetDiffuse(0).GetAlpha()});
    }
  }
}

void CKD_GraphicsComponent::SetFadeAlpha(int32_t alpha) {
  // Only notes the value. ApplyVisibility passes it to the materials once the bike is visible and
  // the value differs from m_iLastAlpha.
  m_iAlpha = std::clamp(alpha, 0, 255);
  if (m_iAlpha != 255 && m_oDamage.IsPending()) ShowDamage();
}

void CKD_GraphicsComponent::SetAlpha(int32_t alpha) {
  alpha = std::clamp(alpha, 0, 255);
  m_iAlpha = alpha;
  for (const SMaterialAlpha& m : m_aMaterials) {
    ORV::GColor diffuse = m.material->GetDiffuse(0);
    // Scales from the recorded base, not from the current alpha, so repeated calls do not
    // compound. A base of 128 at alpha 128 gives 16384 / 255, cut to 64.
    diffuse.SetAlpha(static_cast<uint8_t>(m.base * alpha / 255));
    m.material->SetDiffuse(diffuse, 0);
  }
  // The rider fades with his bike.
  if (m_pRider) m_pRider->SetAlpha(alpha);
  // Marks this alpha as applied, so that ApplyVisibility does not write the materials again until
  // it changes.
  m_iLastAlpha = alpha;
}

void CKD_GraphicsComponent::ShowPart(CObject3d* part, bool show) {
  // Optional parts may be absent, so callers pass their pointers here untested.
  if (!part) return;
  if (show)
    part->SetFlags(0, ~static_cast<uint32_t>(CObject3d::FLAG_HIDDEN));
  else
    part->SetFlags(CObject3d::FLAG_HIDDEN, ~0u);
}

void CKD_GraphicsComponent::SetVisible(bool visible) {
  CObject3d* shape = m_apParts[CVehicleNames::kCollision];
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    CObject3d* o = m_oObjects.GetAt(i);
    if (o != shape) ShowPart(o, visible);
  }
  // Runs after the loop above so that a plate also listed in m_oObjects still ends up hidden, even
  // when the bike is shown.
  for (unsigned i = 0; i < m_oNumberPlates.GetSize(); ++i) ShowPart(m_oNumberPlates.GetAt(i), false);
}

void CKD_GraphicsComponent::UpdateVisibility(bool show) {
  CKD_PhysicsComponent* physics = GetPhysics();
  const bool ghost = physics && (physics->m_wFlags & kFlagGhost);
  // A bike out of view keeps its last visible state; a ghost is updated regardless of the view.
  if (!m_bInView && !ghost) return;
  // A bike faded to 0 counts as invisible, which also stops AssignDetail from asking for detail on
  // its behalf.
  m_bVisible = show && m_iAlpha > 0;
  // Number parts need one of the levels 0 to 2 and a chassis that is not hidden at this moment;
  // ApplyVisibility changes the chassis flag separately.
  const bool livery = m_bVisible && m_iLOD >= 0 && m_iLOD <= 2 && m_pModel && !m_pModel->IsHidden();
  ShowPart(m_apParts[CVehicleNames::kNumber1], livery);
  ShowPart(m_apParts[CVehicleNames::kNumber2], livery);
}

void CKD_GraphicsComponent::ApplyVisibility(bool changed, bool visible) {
  CKD_PhysicsComponent* physics = GetPhysics();
  const bool ghost = physics && (physics->m_wFlags & kFlagGhost);
  // Read before SetVisible changes the chassis flag. The rider's test below needs the old state
  // too, or it would miss the change.
  const bool shown = m_pModel && !m_pModel->IsHidden();
  if (changed || visible != shown || ghost) SetVisible(visible);
  // The on-board camera rides in the rider's head: his own rider is not
  // drawn then. The rider's own flags are compared, not a note of the last
  // call: the pit box and the race loading hide every preloaded object,
  // the rider's among them, while the bike itself may stay shown.
  const bool riderShown = visible && !m_bRiderOnBoard;
  if (m_pRider && (changed || visible != shown || ghost || !RiderShownAs(*m_pRider, riderShown)))
    m_pRider->SetVisible(true, riderShown);
  // A fade set while the bike is hidden stays pending, because m_iLastAlpha still differs, and is
  // applied when the bike shows again. A ghost has its alpha written on each call.
  if (ghost || (m_iAlpha != m_iLastAlpha && visible)) SetAlpha(m_iAlpha);
}

void CKD_GraphicsComponent::SetActiveLOD(int32_t level) {
  // No level (-1) is the models' own choice by distance.
  const unsigned lod = level < 0 ? ORV::CLODModel3d::LODLEVEL_AUTO : static_cast<unsigned>(level);
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    CObject3d* o = m_oObjects.GetAt(i);
    // The class check has to come before the cast, since m_oObjects may also hold plain objects
    // without levels.
    if (IsLODModel(o)) static_cast<ORV::CLODModel3d*>(o)->SetActiveLOD(lod);
  }
  // Unlike the models, the rider gets no automatic choice: a negative level becomes 0.
  if (m_pRider) m_pRider->SetActiveLOD(static_cast<unsigned>(m_iRiderLOD < 0 ? 0 : m_iRiderLOD));
  // Stores the level as it was asked for, not the converted value, so that SynchronizeRenderState
  // can compare it directly with m_iLOD.
  m_iAppliedLOD = level;
  m_iAppliedRiderLOD = m_iRiderLOD;
}

// ---- distance, detail and the frame

float CKD_GraphicsComponent::UpdateCameraDistance(const GVector3& camera, float scale, const ORV::CFrustum* frustum) {
  const GVector3 position = m_mChassis.GetTranslation();
  // Without a frustum or a model the bike counts as out of view and its key becomes kOutOfView.
  m_bInView = false;
  if (frustum && m_pModel) {
    ORV::CBoundingSphere sphere = m_pModel->GetLocalBoundingSphere();
    sphere.TransformCenter(m_mChassis);
    m_bInView = sphere.CalculateCollision(*frustum) != ORV::CFrustum::OUTSIDE;
  }
  float key = kOutOfView;
  if (m_bInView) {
    // The key is squared: an offset of 10 units at scale 0.5 gives 25. In-view implies that both
    // the frustum and the model exist, so neither is tested again below.
    key = ((camera - position) * scale).Length2();
    // The sphere is a loose fit, so a bike beside the camera can pass its test with no part on
    // screen. For bikes other than the human's, a tighter box then decides; it changes only the
    // key, and m_bInView stays true.
    if (key < kTooNear2 && !m_bHuman) {
      const ORV::CAABoundingBox* local = m_pModel->GetLocalBoundingBox();
      if (local && local->IsAssigned()) {
        ORV::CAABoundingBox world;
        world.SetUnassigned();
        GVector3 corners[8];
        // A turned box is no longer aligned to the axes, so all eight corners are moved to the
        // world and a new aligned box is grown around them.
        local->GetVertices(corners);
        for (GVector3& c : corners) {
          c.TransformPoint(m_mChassis);
          world.SafeGrow(c);
        }
        if (world.CalculateCollision(*frustum) == ORV::CFrustum::OUTSIDE) key = kOutOfView;
      }
    }
  }
  m_fCameraKey = key;
  // The rider's position is not exposed to the graphics yet: a thrown-off
  // rider is measured at his bike.
  m_fSortKey = key;
  return m_fCameraKey;
}

void CKD_GraphicsComponent::AssignDetail(bool fullDetail) {
  // A bike that is invisible or inactive keeps the levels it was last given.
  if (!m_bVisible || (m_pVehicle && !m_pVehicle->IsActive())) return;
  // A model without levels of its own asks for level 3.
  int32_t level = 3;
  const CObject3d* model = m_pModel;
  if (IsLODModel(model)) {
    const auto* lod = static_cast<const ORV::CLODModel3d*>(model);
    // Uses the key from UpdateCameraDistance, which therefore has to run first for the level to
    // match the current camera.
    level = static_cast<int32_t>(lod->GetLODLevel(m_fCameraKey));
  }
  level = SKD_DetailBudgets::GrantBikeLevel(level, fullDetail || m_bHuman, this);
  m_iLOD = level;
  // The rider's request starts from the level the bike was granted, not from the one its distance
  // asked for.
  m_iRiderLOD = SKD_DetailBudgets::GrantRiderLevel(level, this);
  CKD_PhysicsComponent* physics = GetPhysics();
  // Comes after the grant so as to override it: the rider of a crashed bike gets level 1 whenever
  // the bike itself is not at level 0.
  if (level != 0 && physics && physics->SkidState() == Physics::Vehicle::kSkidCrashed) m_iRiderLOD = 1;
}

void CKD_GraphicsComponent::PostPhysicsUpdate(float dt) {
  CKD_PhysicsComponent* physics = GetPhysics();
  // Without physics the chassis keeps its last pose and the rider is not advanced.
  if (!physics) return;
  m_mChassis = physics->m_Body.m_mMatrix;
  // The body keeps its position apart from its matrix, so the translation is written over the
  // copied one.
  m_mChassis.SetTranslation(physics->m_Body.m_vPosition);
  // The rider sits on the bike, or flies and slides on his own body.
  if (m_pRider) m_pRider->UpdateBody(dt);
}

// Depends on its inputs alone. The sign of countdown picks the phase: positive falling, negative
// recovering, zero riding. Recovery returns before the riding-state cases, while a fall only
// changes the factor k and can still reach them.
float CKD_GraphicsComponent::SteerTarget(const SSteerInputs& in) {
  // The physics' steer, exaggerated at low speed.
  const float v = in.speed / 40.0f;
  // The factor drops from 1 at standstill to 0.3 at speed 40 and stays there; at speed 20 it is
  // 0.5 + 0.15 = 0.65.
  float k = v > 1.0f ? 0.3f : 1.0f - v + 0.3f * v;
  if (in.countdown > 0.0f) {
    // Falling: the bars flop over as the fall begins, then settle.
    const float f = in.fallDuration > 0.0f ? std::clamp(in.countdown / in.fallDuration, 0.0f, 1.0f) : 0.0f;
    // f runs from 1 down to 0 during the fall, so k starts at flop and ends at the speed's own
    // factor. With flop 0.5 and k 0.3, halfway gives 0.4.
    const float flop = in.ridingState == 7 ? 2.0f : 0.5f;
    k = flop * f + k * (1.0f - f);
  } else if (in.human && in.slide > 0.2f) {
    // A sliding rider counter-steers.
    const float t = std::min((in.slide - 0.2f) / 0.2f, 1.0f);
    // The blend is complete at a slide of 0.4. At 0.3, t is 0.5, and a k of 0.3 becomes 0.15 + 0.9
    // = 1.05.
    k = (1.0f - t) * k + 1.8f * t;
  }
  float s = in.steer * k;
  if (in.countdown < 0.0f) {
    // Recovering: the bars follow the front wheel, then the rider again.
    const float r = in.recoveryDuration > 0.0f ? -in.countdown / in.recoveryDuration : 0.0f;
    // r falls from 1 to 0 as the recovery runs. At 1 the wheel's angle counts alone, at 0.75 both
    // count half, and at 0.5 the rider's steer has taken over without a jump.
    if (r > 0.5f) {
      const float w = std::min(r, 1.0f);
      s = s * (2.0f - 2.0f * w) + in.wheelSteer * (2.0f * w - 1.0f);
    }
    return s;
  }
  if (in.ridingState == 3) return in.wheelSteer;  // a weave under power
  // Starts at half the wheel's angle and reaches all of it as stateRatio goes from 0 to 1; a ratio
  // of 0.5 gives 0.75.
  if (in.ridingState == 1) return in.wheelSteer * (1.0f - 0.5f * (1.0f - std::clamp(in.stateRatio, 0.0f, 1.0f)));
  if (in.slide < -0.3f) {
    // Sliding the other way: the bars follow the wheel, within the lock.
    const float h = in.slide < -0.96f ? 0.0f : (in.slide + 0.96f) / 0.66f;
    // At a slide of -0.3, h is 1: half the wheel's angle within one steerLimit. At -0.96, h is 0:
    // the full angle within two. steerLimit must not be negative, as std::clamp needs its lower
    // bound at or below its upper one.
    const float lock = (2.0f - h) * in.steerLimit;
    return std::clamp(in.wheelSteer * (1.0f - 0.5f * h), -lock, lock);
  }
  return s;
}

CKD_GraphicsComponent::SSteerInputs CKD_GraphicsComponent::ReadSteerInputs() const {
  SSteerInputs in;
  const CKD_PhysicsComponent* physics = GetPhysics();
  // Without physics the structure's default values go back unchanged.
  if (!physics) return in;
  in.speed = physics->m_State.m_fSpeed;
  in.steer = physics->m_State.m_fSteerAngle;
  in.wheelSteer = physics->m_aWheels[kFront].m_State.m_fSteer;
  in.steerLimit = physics->m_fMaxSteer;
  // The crash count runs in physics iterations: down while the bike
  // falls, up to 0 while it recovers (one second).
  in.countdown = static_cast<float>(physics->m_State.m_nCrashSteps) * physics->IterationStep();
  // Without crash settings the default duration is read from a temporary, so the fall's fraction
  // still has a length to divide by.
  in.fallDuration = physics->m_pCrashSettings ? physics->m_pCrashSettings->m_fCrashDuration
                                              : SKD_CrashSettings{}.m_fCrashDuration;
  in.recoveryDuration = 1.0f;
  in.ridingState = physics->DisturbKind();
  if (physics->m_State.m_fDisturbDuration > 0.0f)
    in.stateRatio = physics->m_State.m_fDisturbTime / physics->m_State.m_fDisturbDuration;
  in.human = m_bHuman;
  // The rear wheel's slide against the lean: positive when it steps out.
  const float limit = physics->m_Params.fLowSideThreshold;
  // Outside a power skid the slide keeps its default; the test on limit also prevents a division
  // by zero.
  if (physics->SkidState() == Physics::Vehicle::kSkidPower && limit > 0.0f) {
    const float slip = physics->m_aWheels[kRear].m_State.m_fSlipAngle / limit;
    // Flipping the sign with the lean makes slides to the left and right read alike: a slip of
    // -0.1 under negative lean with a limit of 0.2 gives 0.5.
    in.slide = std::clamp(physics->m_State.m_fLeanAngle >= 0.0f ? slip : -slip, -1.0f, 1.0f);
  }
  return in;
}

float CKD_GraphicsComponent::SuspensionTravel(int32_t wheel) const {
  const CKD_PhysicsComponent* physics = GetPhysics();
  if (!physics || wheel < 0 || wheel > 1) return 0.0f;
  const Physics::Wheel& w = physics->m_aWheels[wheel];
  // Positive when the wheel is pressed in further than at rest: compression 0.05 against a static
  // 0.03 lifts the parts by 0.02.
  const float travel = w.m_State.m_fCompression - w.m_fStaticCompression;
  // A wild value (a reset, a wheel in the air) never tears the parts off.
  if (!(travel == travel)) return 0.0f;
  // The NaN test has to come first, because std::clamp returns a NaN unchanged: both of its
  // comparisons are false.
  return std::clamp(travel, -kMaxSuspensionTravel, kMaxSuspensionTravel);
}

GMatrix CKD_GraphicsComponent::SwingArmPose(const GMatrix& rest, const GVector3& rim, float travel) {
  // The rim's offset in the chassis's space turns about the pivot's X axis
  // until it stands `travel` higher: y' = r cos(a + t) with y = r cos a.
  GMatrix turnOnly = rest;
  // The translation is removed so that the turn below acts on the orientation only; otherwise it
  // would swing the pivot itself around the chassis origin.
  turnOnly.SetTranslation(GVector3(0.0f, 0.0f, 0.0f));
  GVector3 d = rim;
  d.TransformVect(turnOnly);
  // A turn about X leaves d.x alone, so only the Y and Z parts make up the radius.
  const float r = std::sqrt(d.y * d.y + d.z * d.z);
  GMatrix pose = rest;
  // A rim on the pivot's axis has no angle to turn, and dividing by r would fail.
  if (r < 1e-4f) return pose;
  const float a = std::atan2(d.z, d.y);
  // The clamp stops travel beyond the arm's reach at straight up or down, where acos would
  // otherwise return NaN.
  const float wanted = std::acos(std::clamp((d.y + travel) / r, -1.0f, 1.0f));
  GMatrix turn;
  // acos gives no sign, so the sign of a is put back to keep the rim on its own side of the pivot.
  // For d.y 0, d.z -0.5 and travel 0.1, a is -1.571 and the new angle -1.369, a turn of 0.202
  // radians.
  turn.BuildRotationOnXAxisRad((a < 0.0f ? -wanted : wanted) - a);
  pose = turnOnly * turn;
  pose.SetTranslation(rest.GetTranslation());
  return pose;
}

void CKD_GraphicsComponent::UpdatePose() {
  CKD_PhysicsComponent* physics = GetPhysics();
  // A bike that has just left the view is posed once more, since m_bWasInView still holds the
  // previous frame's answer.
  if (!physics || !(m_bInView || m_bWasInView)) return;
  // Smooths per call, not per second: towards a steady target of 1 from 0 the angle goes 0.6,
  // 0.84, 0.936. At levels above 1 the last angle stays.
  if (m_iLOD <= 1) m_fSteer = 0.6f * SteerTarget(ReadSteerInputs()) + 0.4f * m_fSteer;
  const float frontTravel = SuspensionTravel(kFront);
  const float rearTravel = SuspensionTravel(kRear);
  const GMatrix* rearRimRest = nullptr;
  // Looked up before the main loop because the swing-arm needs the rim's rest position, whichever
  // of the two entries comes first.
  for (const SRestPose& r : m_aRest)
    if (r.pose == &m_aWheels[kRear].m_mRim) rearRimRest = &r.rest;
  // Each rest entry is recognised by the address of the pose member it belongs to.
  for (const SRestPose& r : m_aRest) {
    if (r.pose == &m_mHandle) {
      // The bars turn about the steering head as the physics turns the
      // front wheel: the head's rake tilts the axis forward of upright.
      const Physics::Wheel& front = physics->m_aWheels[kFront];
      const GVector3 axis(0.0f, front.m_fCosRake, front.m_fSinRake);
      GMatrix turn;
      turn.BuildRotationRad(axis, m_fSteer);
      GMatrix rest = r.rest;
      rest.SetTranslation(GVector3(0.0f, 0.0f, 0.0f));
      m_mHandle = rest * turn;
      // The position comes from m_vHandlePosition, not from the rest pose, whose translation was
      // cleared for the turn.
      m_mHandle.SetTranslation(m_vHandlePosition);
    } else if (r.pose == &m_aWheels[kFront].m_mSuspension) {
      // The fork slides up the steering head (the handlebar's Y) with the
      // wheel.
      m_aWheels[kFront].m_mSuspension = r.rest;
      m_aWheels[kFront].m_mSuspension.SetTranslation(r.rest.GetTranslation() + GVector3(0.0f, frontTravel, 0.0f));
    } else if (r.pose == &m_aWheels[kRear].m_mSuspension) {
      m_aWheels[kRear].m_mSuspension =
          rearRimRest ? SwingArmPose(r.rest, rearRimRest->GetTranslation(), rearTravel) : r.rest;
    }
    for (int32_t w = 0; w < 2; ++w) {
      if (r.pose != &m_aWheels[w].m_mRim) continue;
      GMatrix spin;
      spin.BuildRotationOnXAxisRad(physics->m_aWheels[w].m_State.m_fRotation);
      // The spin replaces the rest orientation entirely; only the rest translation is used again
      // below.
      m_aWheels[w].m_mRim = spin;
      // The front rim rides on the fork (lifted with it when it hangs
      // beside it from the handlebar); the rear one on the swing-arm.
      const bool onFork = m_aWheels[w].m_pRim->GetParent() == m_aWheels[w].m_pSuspension;
      // A rim parented to the fork already moves with it, so adding the travel here would raise it
      // twice.
      const GVector3 lift(0.0f, w == kFront && !onFork ? frontTravel : 0.0f, 0.0f);
      m_aWheels[w].m_mRim.SetTranslation(r.rest.GetTranslation() + lift);
    }
  }
}

void CKD_GraphicsComponent::UpdateFrame(float scale, float dt, bool raceRunning, int32_t focusVehicle,
                                        bool fullDetail) {
  (void)scale;
  (void)focusVehicle;
  // Runs before UpdatePose and UpdateVisibility, which both read m_iLOD. It tests the m_bVisible
  // left by the previous frame.
  if (raceRunning) AssignDetail(fullDetail);
  UpdatePose();
  // Has to follow UpdatePose, which still needs the previous frame's value.
  m_bWasInView = m_bInView;
  m_fHiddenTime = m_bInView ? 0.0f : m_fHiddenTime + dt;
  // Bikes other than the human's lose their effects outside levels 0 and 1; after more than a
  // second out of view the human's do too.
  m_bSkipEffects = ((m_iLOD < 0 || m_iLOD > 1) && !m_bHuman) || m_fHiddenTime > 1.0f;
  CKD_PhysicsComponent* physics = GetPhysics();
  const bool ghost = physics && (physics->m_wFlags & kFlagGhost);
  const bool hidden = !m_pVehicle || !m_pVehicle->IsActive() || !m_pVehicle->m_bShown ||
                      (physics && (physics->m_wFlags & kFlagHidden));
  UpdateVisibility(!hidden);
  if (m_pHooks) {
    if (!ghost) m_pHooks->UpdateEffects(*this, m_bSkipEffects, dt);
    m_pHooks->UpdateCockpit(*this, dt);
    // Uses the m_bVisible that UpdateVisibility has just set. A ghost gets neither effects nor
    // wheel shadows, though its cockpit call is still made.
    if (!ghost && m_bVisible)
      for (int32_t w = 0; w < 2; ++w) m_pHooks->AddWheelShadow(*this, w);
  }
  CheckDamage();
}

// ---- damage pictures

void CKD_GraphicsComponent::SetupDamagePictures() {
  CKD_PhysicsComponent* physics = GetPhysics();
  if (!m_bHuman || (physics && (physics->m_wFlags & kFlagGhost))) return;
  const CDB_GameConfig* config = CDB_GameConfig::Instance();
  const float speed = config ? config->GetDamageConfig().VisualSpeedThreshold : 0.0f;
  // A missing part leaves a null in its place instead of closing the gap, so each object keeps its
  // position in the array.
  CObject3d* objects[9] = {m_pModel,
                           m_apParts[CVehicleNames::kHandle],
                           m_apParts[CVehicleNames::kGlass],
                           m_apParts[CVehicleNames::kChain],
                           m_apParts[CVehicleNames::kChain + 1],
                           m_pRider ? static_cast<CObject3d*>(m_pRider->GetRiderModel()) : nullptr,
                           m_pRider ? static_cast<CObject3d*>(m_pRider->GetHelmetModel()) : nullptr,
                           m_apParts[CVehicleNames::kNumber1],
                           m_apParts[CVehicleNames::kNumber2]};
  RenderLib::Base3dWorld* world = m_pWorld ? m_pWorld->GetRenderWorld() : nullptr;
  m_oDamage.Setup(objects, 9, m_oModelName.c_str(), m_iRiderTextureNumber, speed,
                  world ? world->GetCommandThread() : nullptr);
}

void CKD_GraphicsComponent::CheckDamage() {
  CKD_PhysicsComponent* physics = GetPhysics();
  if (physics) m_oDamage.Check(physics->m_aColliData, physics->m_iNumOfColliData);
}

void CKD_GraphicsComponent::ShowDamage() {
  if (m_bHuman) m_oDamage.Show();
}

void CKD_GraphicsComponent::ClearDamage() {
  if (m_bHuman) m_oDamage.Clear();
}

void CKD_GraphicsComponent::ReleaseDamagePictures() { m_oDamage.Release(); }

void CKD_GraphicsComponent::UpdateNearDetail(float driveValue) {
  CKD_PhysicsComponent* physics = GetPhysics();
  // While the body is hidden, nothing here may run, as ApplyWheelBlur would show wheel parts
  // again.
  if (!physics || !m_pModel || m_pModel->IsHidden()) return;
  const bool wet = m_iWeather == kWet || m_iWeather == kRainy;
  const bool ghost = (physics->m_wFlags & kFlagGhost) != 0;
  for (int32_t w = 0; w < 2; ++w) {
    // The surface goes in before the level is asked for, so the level can reflect this call's
    // ground.
    m_aTyreTint[w].Update(RaceGround::SurfaceClass(*physics, physics->m_aWheels[w].m_oPatch.m_iSurfaceType));
    m_aiTyreTint[w] = m_aTyreTint[w].UpdateLevel(wet, driveValue / 400.0f);
    ApplyWheelBlur(w, physics->m_aWheels[w].m_State.m_fSpin, ghost);
  }
}

int32_t CKD_GraphicsComponent::WheelBlur(float spin, int32_t lod) {
  // Written as a negated comparison so that NaN gives no blur, just as a negative spin does.
  if (!(spin >= 0.0f) || (lod != 0 && lod != 1)) return 0;
  const float blur = spin / 50.0f * 255.0f;
  // A spin of 25 gives 127.5, cut to 127. Testing the upper end before the cast keeps a huge spin
  // from overflowing the integer.
  return blur >= 255.0f ? 255 : static_cast<int32_t>(blur);
}

void CKD_GraphicsComponent::SetPartAlpha(CObject3d* part, int32_t alpha) {
  const ORV::CGrowableArray<ORV::CMesh*>* meshes = part ? part->GetMeshArray() : nullptr;
  for (unsigned m = 0; meshes && m < meshes->size(); ++m) {
    ORV::CMaterial* material = (*meshes)[m] ? (*meshes)[m]->GetMaterial() : nullptr;
    if (!material) continue;
    ORV::GColor diffuse = material->GetDiffuse(0);
    diffuse.SetAlpha(static_cast<uint8_t>(alpha));
    material->SetDiffuse(diffuse, 0);
    // Moves the recorded base as well, so the next SetAlpha scales from this value instead of
    // bringing the old one back.
    for (SMaterialAlpha& a : m_aMaterials)
      if (a.material == material) a.base = static_cast<uint8_t>(alpha);
  }
}

void CKD_GraphicsComponent::ApplyWheelBlur(int32_t w, float spin, bool ghost) {
  SWheel& wheel = m_aWheels[w & 1];
  // A ghost switches outright between sharp and blurred parts at a spin of 50 and leaves the
  // material alphas to SetAlpha.
  int32_t blur = ghost ? (spin > 50.0f ? 255 : 0) : WheelBlur(spin, m_iLOD);
  // The two sets cross-fade: a blur of 127 leaves the sharp parts at 128.
  const int32_t sharp = 255 - blur;
  m_aiBlur[w & 1] = blur;
  auto show = [this](CObject3d* part, int32_t alpha, bool fade) {
    if (!part) return;
    // At 0 the part is hidden, not drawn fully transparent, and its material keeps its last alpha.
    ShowPart(part, alpha > 0);
    if (fade && alpha > 0) SetPartAlpha(part, alpha);
  };
  show(wheel.m_pRim, sharp, !ghost);
  for (CObject3d* o : wheel.m_apBlurredRim) show(o, blur, !ghost);
  for (CObject3d* o : wheel.m_apBlurredBrake) show(o, blur, !ghost);
  // The chain turns with the rear wheel, so its sharp and blurred parts take that wheel's values.
  if (w == kRear) {
    show(m_apParts[CVehicleNames::kChain], sharp, !ghost);
    show(m_apParts[CVehicleNames::kChain + 1], blur, !ghost);
  }
}

// ---- resets

void CKD_GraphicsComponent::ResetForRace(bool restart) {
  (void)restart;
  SetTyreSet(kCurrentWeather);
  // Both are set so that UpdateVisibility below does not return early and the next UpdatePose
  // runs.
  m_bInView = m_bWasInView = true;
  // Differs from m_iAlpha on purpose: the mismatch makes ApplyVisibility write the materials once
  // the bike is shown.
  m_iLastAlpha = 0;
  m_iAlpha = 255;
  m_bVisible = false;
  UpdateVisibility(true);
  m_fSteer = 0.0f;
  m_iLOD = kNoLOD;
  m_fHiddenTime = 0.0f;
  if (m_pHooks) m_pHooks->ResetEffects(*this);
}

void CKD_GraphicsComponent::ResetForShowroom() {
  SetTyreSet(kCurrentWeather);
  m_iLastAlpha = 0;
  m_iAlpha = 255;
  // Applied at once here, whereas the race reset leaves the write to ApplyVisibility.
  SetAlpha(255);
  m_fSteer = 0.0f;
  m_bVisible = true;
  m_iLOD = kNoLOD;
  SetActiveLOD(0);
  // A standing bike shows its sharp rims and chain only, so the blurred versions left over from
  // riding are hidden.
  for (const SWheel& w : m_aWheels) {
    ShowPart(w.m_pRim, true);
    for (CObject3d* o : w.m_apBlurredRim) ShowPart(o, false);
    for (CObject3d* o : w.m_apBlurredBrake) ShowPart(o, false);
  }
  ShowPart(m_apParts[CVehicleNames::kChain], true);
  ShowPart(m_apParts[CVehicleNames::kChain + 1], false);
  RestoreRestPose();
  for (unsigned i = 0; i < m_oNumberPlates.GetSize(); ++i) ShowPart(m_oNumberPlates.GetAt(i), false);
  const bool chassisShown = m_pModel && !m_pModel->IsHidden();
  ShowPart(m_apParts[CVehicleNames::kNumber1], chassisShown);
  ShowPart(m_apParts[CVehicleNames::kNumber2], chassisShown);
  ClearDamage();
  for (int32_t w = 0; w < 2; ++w) {
    m_aTyreTint[w].Reset();
    m_aiTyreTint[w] = 0;
  }
}
