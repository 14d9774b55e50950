// The rider thrown off: the 70 kg body that flies, lands, slides and rolls
// on the track, its launch from the bike's motion, its alignment to the
// ground, the body box that its probes come from, and the fall animations
// from the flight to the final pose.
#include <cmath>

#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimation.h"
#include "gamelib/vehicles/rider/SKD_RiderAnimParams.h"
#include "libs/physics/PhysicsReport.h"

namespace {

using ORV::GMatrix;
using ORV::GVector3;

constexpr float kFallGravity = 9.81f;
constexpr float kFallMass = 70.0f;

float FallClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// A fall time of -1 marks that no fall runs, and a depth of -1e9 that no ground has been probed
// yet. The mass is set before UpdateVelocities.
void CKD_RiderComponent::ResetFall() {
  m_iFallState = kFallRiding;
  m_uContactFlags = 0;
  m_fFallTime = -1.0f;
  m_iFallPoseMode = 0;
  m_fUpRate = 15.0f;
  m_fHeadingRate = 7.5f;
  m_fFallWeight = 0.0f;
  m_bHitByVehicle = false;
  m_bStrongImpact = false;
  m_fWalkerDepth = -1e9f;
  m_oBody.Reset();
  m_oBody.m_vForce = m_oBody.m_vTorque = GVector3(0, 0, 0);
  m_oBody.SetMass(kFallMass);
  m_oBody.m_vInvInertia = GVector3(1, 1, 1);
  m_oBody.m_qOrientation = ORV::GQuaternion(0, 0, 0, 1);
  m_oBody.UpdateVelocities();
}

// Kind 5 throws the rider off at once, kind 4 while the slide lies in [-0.9, 0): at -0.5 he is
// off, at 0 he is not.
bool CKD_RiderComponent::IsThrownOff() const {
  const int kind = m_oIn.m_iCrashKind;
  return kind == 5 || (kind == 4 && m_oIn.m_fSlide >= -0.9f && m_oIn.m_fSlide < 0.0f);
}

// Starts the body at rest in the rider's last drawn pose. Its matrix holds the rotation alone and
// m_vPosition the place; UpdateBody joins the two again. The ground walker is placed here because
// later probes start from where it last was.
void CKD_RiderComponent::InitializePhysic() {
  m_oBody.SetMass(kFallMass);
  m_oBody.m_vInvInertia = GVector3(1, 1, 1);
  GMatrix rotation = m_mBody;
  rotation.SetTranslation(GVector3(0, 0, 0));
  m_oBody.m_mMatrix = rotation;
  m_oBody.SyncOrientationFromMatrix();
  m_oBody.m_qOrientation.Normalize();
  m_oBody.m_vPosition = m_mBody.GetTranslation();
  m_oBody.m_vVelocity = m_oBody.m_vMomentum = m_oBody.m_vAngularMomentum = m_oBody.m_vAngularVelocity =
      GVector3(0, 0, 0);
  m_oBody.m_vForce = m_oBody.m_vTorque = GVector3(0, 0, 0);
  m_oBody.UpdateVelocities();
  if (!m_pGround)
    Physics::Report("m_poAdjMap == NULL", "CKD_RiderComponent::InitializePhysic", "m_poAdjMap == NULL");
  else
    m_pGround->Place(m_oBody.m_vPosition);
  m_fWalkerDepth = -1e9f;
  m_fFallTime = 0.0f;
}

// Start 1 acts only on a riding rider and 0 only on a thrown one. The contact flags and fall time
// are reset in either case, before InitializePhysic sets the time to 0.
void CKD_RiderComponent::StartFall(int start, float dt) {
  m_uContactFlags = 0;
  m_fFallTime = -1.0f;
  if (start == 1 && m_iFallState == kFallRiding) {
    m_iFallState = kFallThrown;
    InitializePhysic();
    if (m_pHost) {
      if (CKD_RiderComponent* other = m_pHost->TakeTouchingRider()) {
        m_bHitByVehicle = true;
        // Both riders are marked, so the other one also takes the hit-by-vehicle launch if he is
        // thrown later and no earlier case applies.
        other->m_bHitByVehicle = true;
      }
    }
    const SKD_RiderAnimParams& p = SKD_RiderAnimParams::Instance();
    GVector3 v = m_oIn.m_vVelocity;
    // The first matching case shapes the launch, so a hit by a vehicle counts only without episode
    // 1 and without a strong impact.
    if (m_iEpisode == 1) {
      v.y = 4.0f;
    } else if (m_bStrongImpact) {
      v.y = 3.0f;
      m_bStrongImpact = false;
    } else if (m_bHitByVehicle) {
      v = v * 1.5f;
      // The vertical speed is already scaled by 1.5 here: 0.1 m/s becomes 0.15, then 6, and is
      // held at 5.
      v.y = FallClamp(40.0f * v.y, -5.0f, 5.0f);
      v.x = FallClamp(v.x, -18.0f, 18.0f);
      v.z = FallClamp(v.z, -18.0f, 18.0f);
    } else if (std::fabs(m_fLean) > p.Val_Of_Lean_For_Flank_Anim) {
      if (v.y > 5.0f) v.y = 5.0f;
      v = v * 0.85f;
    } else if (m_oIn.m_fPitch > 0.76f) {
      v = v * 0.6f;
    } else {
      // 2025 is 45 m/s squared. The factor falls from 1.7 near standstill to 1.1 at 45 m/s and
      // above; at 22.5 m/s, f is 0.25 and the factor 1.55.
      const float f = std::fmin(1.0f, v.Length2() / 2025.0f);
      v = v * (1.7f - 0.6f * f);
    }
    Launch(dt, v);
    m_iFallAnimState = 0;
  } else if (start == 0 && m_iFallState == kFallThrown) {
    m_iFallState = kFallRiding;
    ResetPose();
  }
}

// Gives the body its launch momentum, takes one step, and then checks the flight path against the
// track. UpdateVelocities follows each change of momentum because the code after it reads
// m_vVelocity.
void CKD_RiderComponent::Launch(float dt, const GVector3& velocity) {
  m_oBody.m_vMomentum = velocity * m_oBody.m_fMass;
  m_oBody.UpdateVelocities();
  if (dt > 0.0f) IntegrateBody(dt);
  const GVector3 v = m_oBody.m_vVelocity;
  const float s2 = v.Length2();
  if (s2 <= 1e-6f || !m_pGround) return;
  const GVector3 u = v * (1.0f / std::sqrt(s2));
  const float c = std::sqrt(u.x * u.x + u.z * u.z);
  // Times the horizontal part of u this gives the level range 2 * vh * vy / g: 20 m/s forward and
  // 4 m/s up land about 16.3 m away.
  const float reach = 2.0f * s2 * u.y / kFallGravity;
  const GVector3 landing = m_oBody.m_vPosition + GVector3(u.x, 0.0f, u.z) * reach;
  GVector3 hit;
  if (c < 1e-3f || !m_pGround->Segment(m_oBody.m_vPosition, landing, hit)) return;
  // The flight would end against the track before its landing: lower the
  // launch so that a flight at the same speed comes down at the hit point.
  const float dx = hit.x - m_oBody.m_vPosition.x, dz = hit.z - m_oBody.m_vPosition.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  // Solves the range formula for the sine, keeping c from the first launch. With 20 m/s forward, 4
  // m/s up and a hit at 8 m, the sine is about 0.096 and vy about 1.96. The result is not
  // negative, so a descending launch stays as it is.
  const float sine = FallClamp(kFallGravity * d / (2.0f * s2 * c), -1.0f, 1.0f);
  const float vy = std::sqrt(s2) * sine;
  if (vy < v.y) {
    m_oBody.m_vMomentum.y = vy * m_oBody.m_fMass;
    m_oBody.UpdateVelocities();
  }
}

// Picks the box that IntegrateBody probes from: a small fixed one before a fall animation is
// chosen or at animation level 3 and above, otherwise the keyed box of the single animation being
// played. Without a match or keys the last box stays.
void CKD_RiderComponent::UpdateBodyBox() {
  const SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
  if (m_iFallAnimState == 0 || m_uAnimLevel >= 3) {
    m_vBoxMin = GVector3(-0.1f, 0.0f, -0.1f);
    m_vBoxMax = GVector3(0.1f, 0.1f, 0.1f);
    return;
  }
  const ORV::CAnimation* single = m_pPlayer ? m_pPlayer->Slots().m_poSingle : nullptr;
  for (int id = 0; single && id < SKD_RiderAnimTable::kIds; ++id) {
    const ORV::CKD_SkelAnimation* a = table.At(id);
    if (a != single) continue;
    if (a->m_pBoxKeys) {
      // Box keys are read by the fraction played: 0.6 s into a 1.2 s animation gives 0.5.
      const float d = table.Duration(id);
      a->m_pBoxKeys->Evaluate(d > 0.0f ? m_fSingleTime / d : 0.0f, m_vBoxMin, m_vBoxMax);
    }
    return;
  }
}

// One physics step: gravity, motion, then probes that push the body out of ground and walls and
// remove the velocity going into them. Without a ground the body just falls.
void CKD_RiderComponent::IntegrateBody(float dt) {
  Physics::RigidBody& b = m_oBody;
  m_fFallTime += dt;
  b.m_vForce.y -= b.m_fMass * kFallGravity;
  b.Integrate(dt);
  // Bits 1 and 2 tell of ground and wall contact in this step; bits 4 and 8 remember them until
  // the next StartFall or ResetFall.
  m_uContactFlags &= static_cast<uint8_t>(~3u);
  UpdateBodyBox();
  // The box's corners by the body's axes, then four probes at the bottom of
  // their world-aligned bounds.
  GVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  // The three bits of k pick minimum or maximum on x, y and z, which gives all eight corners.
  for (int k = 0; k < 8; ++k) {
    const GVector3 corner((k & 1) ? m_vBoxMax.x : m_vBoxMin.x, (k & 2) ? m_vBoxMax.y : m_vBoxMin.y,
                          (k & 4) ? m_vBoxMax.z : m_vBoxMin.z);
    const GVector3 w = b.LocalToWorldDirection(corner);
    lo.x = std::fmin(lo.x, w.x), lo.y = std::fmin(lo.y, w.y), lo.z = std::fmin(lo.z, w.z);
    hi.x = std::fmax(hi.x, w.x), hi.y = std::fmax(hi.y, w.y), hi.z = std::fmax(hi.z, w.z);
  }
  m_fLowestProbe = b.m_vPosition.y + lo.y;
  m_fProbeMinX = lo.x, m_fProbeMaxX = hi.x, m_fProbeMinZ = lo.z, m_fProbeMaxZ = hi.z;
  if (!m_pGround) return;
  const GVector3 probes[4] = {GVector3(lo.x, lo.y, lo.z), GVector3(hi.x, lo.y, lo.z), GVector3(hi.x, lo.y, hi.z),
                              GVector3(lo.x, lo.y, hi.z)};
  float deepest = -1e9f;
  float px = 0.0f, pz = 0.0f;  // the push out of the walls
  float nx = 0.0f, nz = 0.0f;
  bool anyWall = false;
  for (const GVector3& offset : probes) {
    const SKD_GroundProbe probe = m_pGround->Probe(b.m_vPosition + offset);
    if (probe.m_fDepth > deepest) deepest = probe.m_fDepth;
    if (!probe.m_bWall) continue;
    // The first wall gives the whole push. With normal (1, 0) and push 0.2, a second wall with
    // normal (0, 1) and push 0.1 makes (0.2, 0.1); the same wall found again at 0.2 adds nothing.
    if (!anyWall) {
      px = probe.m_fPush * probe.m_fNormalX;
      pz = probe.m_fPush * probe.m_fNormalZ;
    } else {
      // Each further wall adds what keeps the push along its normal at its
      // own depth.
      const float along = probe.m_fPush - (probe.m_fNormalX * px + probe.m_fNormalZ * pz);
      px += along * probe.m_fNormalX;
      pz += along * probe.m_fNormalZ;
    }
    nx += probe.m_fNormalX;
    nz += probe.m_fNormalZ;
    anyWall = true;
  }
  m_fWalkerDepth = deepest;
  // A body up to 3 cm above the ground already counts as touching, but it is lifted only from
  // below the surface. Upward speed is kept, so a launch is not stopped by its first contact.
  if (deepest > -0.03f) {
    m_uContactFlags |= 1 | 4;
    if (deepest > 0.0f) {
      if (b.m_vVelocity.y < 0.0f) {
        b.m_vMomentum.y = 0.0f;
        b.UpdateVelocities();
      }
      b.m_vPosition.y += deepest;
    }
  }
  if (px * px + pz * pz > 1e-6f) {
    m_uContactFlags |= 2 | 8;
    b.m_vPosition.x += px;
    b.m_vPosition.z += pz;
    // The summed normals give one direction for the velocity; those of opposite walls can cancel,
    // which the length test catches before the division.
    const float l = std::sqrt(nx * nx + nz * nz);
    if (l > 1e-6f) {
      nx /= l, nz /= l;
      const float into = b.m_vVelocity.x * nx + b.m_vVelocity.z * nz;
      // Only the part going into the wall is removed: with normal (0, 1), a velocity (3, -4)
      // becomes (3, 0) and the body slides along.
      if (into < 0.0f) {
        b.m_vMomentum.x -= into * nx * b.m_fMass;
        b.m_vMomentum.z -= into * nz * b.m_fMass;
        b.UpdateVelocities();
      }
    }
  }
  // The walker follows after the pushes, so the next probes start from the corrected position.
  m_pGround->Follow(b.m_vPosition);
  if (m_uContactFlags & 3) {
    const float s2 = b.m_vVelocity.Length2();
    // The drag waits in m_vForce for the next Integrate. It slows the body by 8 * speed^0.25: 16
    // m/s² at 16 m/s, 8 at 1 m/s. The speed test keeps zero away from the negative power.
    if (s2 > 1e-6f) b.m_vForce += b.m_vVelocity * (-8.0f * b.m_fMass * std::pow(std::sqrt(s2), -0.75f));
  }
}

// Turns the body's up axis towards the world's and, with a heading, its z axis towards that. Each
// step covers dt * rate of the angle left: 40 degrees at rate 15 and dt 0.02 turn by 12.
void CKD_RiderComponent::AlignBody(float dt, const GVector3* heading, float upRate, float headingRate) {
  Physics::RigidBody& b = m_oBody;
  GMatrix m = b.m_mMatrix;
  auto rotateTowards = [&m, dt](const GVector3& target, const GVector3& axis, float rate) {
    const float cosine = FallClamp(target * axis, -1.0f, 1.0f);
    // Within about 0.8 degrees of the target, or of its opposite, nothing turns: the cross product
    // is then too short for a steady axis.
    if (std::fabs(cosine) >= 0.9999f) return;
    GVector3 around = target ^ axis;
    if (around.Length2() < 1e-12f) return;
    around.Normalize();
    const float degrees = std::acos(cosine) * 57.29578f;
    GMatrix r(ORV::IdentityFlag);
    r.BuildRotationDeg(around, -dt * rate * degrees);
    m = m * r;
  };
  rotateTowards(GVector3(0, 1, 0), m.GetYAxis(), upRate);
  // The z axis is read after the first turn, so the heading works on the body already brought
  // upright.
  if (heading) rotateTowards(*heading, m.GetZAxis(), headingRate);
  m.SetTranslation(GVector3(0, 0, 0));
  b.m_mMatrix = m;
  b.SyncOrientationFromMatrix();
  b.m_qOrientation.Normalize();
  b.UpdateVelocities();
}

// Reads the bike's values, aligns the body, starts or ends the fall, then steps the body and
// writes the drawn matrix. With dt 0 the body stands still, but the matrix is still refreshed.
void CKD_RiderComponent::UpdateBody(float dt) {
  if (m_pHost) m_pHost->ReadInputs(m_oIn);
  if (dt > 0.0f) {
    if (m_iFallPoseMode != 0 && m_iFallState == kFallThrown) {
      const GVector3 v = m_oBody.m_vVelocity;
      GVector3 heading(0, 0, 0);
      // Mode 1 faces along the motion and mode 2 across it: velocity (5, 0, 0) gives heading (0,
      // 0, -5). Mode 3, or a horizontal speed of 1 m/s or less, only brings the body upright.
      if (m_iFallPoseMode == 1) heading = GVector3(v.x, 0, v.z);
      if (m_iFallPoseMode == 2) heading = GVector3(v.z, 0, -v.x);
      const bool has = m_iFallPoseMode != 3 && heading.Length2() > 1.0f;
      if (has) heading.Normalize();
      AlignBody(dt, has ? &heading : nullptr, m_fUpRate, has ? m_fHeadingRate : 7.5f);
    }
    if (IsThrownOff()) {
      // Set before StartFall, which chooses the launch from these two values.
      if (m_oIn.m_iCrashKind == 4)
        m_iEpisode = 1;
      else if (std::fabs(m_oIn.m_fImpact) > 0.5f)
        m_bStrongImpact = true;
      if (m_iFallState == kFallRiding) StartFall(1, dt);
    } else if (m_iFallState == kFallThrown) {
      StartFall(0, dt);
    }
  }
  if (m_iFallState == kFallThrown) {
    if (IsThrownOff() && dt > 0.0f) IntegrateBody(dt);
    m_mBody = m_oBody.m_mMatrix;
    m_mBody.SetTranslation(m_oBody.m_vPosition);
  } else {
    m_mBody = m_mSeat * m_oIn.m_mVehicle;
  }
}

// The positive root of h + vy * t - g * t² / 2 = 0, where h is the height above the ground. A
// depth of -4.905 with vy 0 gives 1 s.
float CKD_RiderComponent::ImpactTime(float depth, float vy) {
  if (depth >= 0.0f) return 0.0f;
  const float h = -depth;
  return (vy + std::sqrt(vy * vy + 2.0f * kFallGravity * h)) / kFallGravity;
}

float CKD_RiderComponent::TimeToImpact() const {
  if (m_iFallState != kFallThrown) return 1e9f;
  return ImpactTime(m_fWalkerDepth, m_oBody.m_vVelocity.y);
}

bool CKD_RiderComponent::GetFallDustInfo(GVector3& position, GVector3& velocity, GVector3& extent,
                                         int& terrain) const {
  // Dust needs ground contact in this very step and more than 0.1 m/s; otherwise the outputs are
  // left untouched.
  if (m_iFallState != kFallThrown || !IsThrownOff() || !(m_uContactFlags & 1)) return false;
  if (m_oBody.m_vVelocity.Length2() <= 0.01f) return false;
  position = m_oBody.m_vPosition;
  position.y = m_fLowestProbe;
  velocity = m_oBody.m_vVelocity;
  extent = GVector3(m_fProbeMinX - m_fProbeMaxX, 0.1f, m_fProbeMaxZ - m_fProbeMinZ);
  terrain = m_pGround ? m_pGround->TerrainType() : 0;
  return true;
}

// Runs one state of the fall per call; a new state acts from the next call. Contact here means
// ground in this step or a wall at any time in this fall.
void CKD_RiderComponent::UpdateFallAnimation(float dt) {
  const SKD_RiderAnimParams& p = SKD_RiderAnimParams::Instance();
  SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
  // The speed limits below are compared with the squared speed, so a limit of 4 is reached at 2
  // m/s.
  const float speed2 = m_oBody.m_vVelocity.Length2();
  const bool contact = (m_uContactFlags & 1) || (m_uContactFlags & 8);
  const float impact = TimeToImpact();
  const float inc = dt * m_fTempo;
  auto play = [&](int mode, int id, float p0, float increment, uint32_t flags) {
    const int16_t ids[3] = {static_cast<int16_t>(id), -1, -1};
    const float params[5] = {p0, 0, 0, 0, 0};
    return PlayAnimation(mode, ids, params, increment, flags);
  };
  auto blend = [&](float weight) {
    const int16_t ids[3] = {33, 34, -1};
    const float params[5] = {1.0f, 0.0f, weight, 0, 0};
    PlayAnimation(4, ids, params, inc, 0);
  };
  // Flights lead from 1 through 3, 4 and 5 to the slide 6, then 13; 21 and 22 lead to 12, then 15;
  // 18 and 19 lead to 23 and 24. All end in 16.
  switch (m_iFallAnimState) {
    case 0: {
      m_fElevation = 0.0f;
      m_fUpRate = 15.0f;
      m_iFallPoseMode = 3;
      m_fHeadingRate = 7.5f;
      m_iFallAnimState = impact > 1.0f ? 1 : 2;
      // A strong pitch goes before episode 1, and that before the lean. The flank falls also need
      // an impact within 1 s.
      if (m_oIn.m_fPitch > 0.76f) {
        m_iFallPoseMode = 0;
        m_iFallAnimState = 17;
      } else if (m_iEpisode == 1) {
        m_iFallPoseMode = 0;
        m_oCurrent = SRequest();
        m_iFallAnimState = 22;
      } else if (m_fLean < -p.Val_Of_Lean_For_Flank_Anim && impact <= 1.0f) {
        m_oCurrent = SRequest();
        m_iFallAnimState = 19;
        m_fUpRate = 25.0f;
      } else if (m_fLean > p.Val_Of_Lean_For_Flank_Anim && impact <= 1.0f) {
        m_oCurrent = SRequest();
        m_iFallAnimState = 18;
        m_fUpRate = 25.0f;
      } else if (m_iFallAnimState == 1) {
        // A ghost copy picks by lean alone and leaves the shared stamp and toggle as they are, so
        // it does not change the turns of the other riders.
        if (m_oIn.m_uPhysicsFlags & 0x8) {
          m_iFallAnimState = m_fLean < 0.0f ? 21 : 22;
        } else {
          // Falls that start close together take turns, so that a pile-up
          // does not show one fall many times.
          if (m_oIn.m_fClock - table.m_fFallStamp < 0.5f) {
            table.m_bFallToggle = !table.m_bFallToggle;
            if (table.m_bFallToggle) m_iFallAnimState = m_fLean < 0.0f ? 21 : 22;
          } else {
            table.m_bFallToggle = false;
          }
          table.m_fFallStamp = m_oIn.m_fClock;
        }
      }
      break;
    }
    case 1:
      if (play(2, 51, 1.0f, inc * 2.0f, 4)) {
        // An earlier wall hit keeps contact true, so the impact time still lets a rider high above
        // the ground go on flying.
        if ((!contact || impact > p.PreImpact_Time + table.Duration(34)) && speed2 >= p.Fall_Max_Vel_Stop) {
          m_iFallAnimState = 3;
        } else {
          m_fFallWeight = 0.0f;
          m_fUpRate = 25.0f;
          m_iFallAnimState = 6;
        }
      }
      break;
    case 2:
      if (play(2, 32, 1.0f, inc * 2.0f, 4)) {
        m_fFallWeight = 0.0f;
        m_fUpRate = 25.0f;
        m_iFallAnimState = 6;
      }
      break;
    case 3:
      // The blend starts early enough to leave time for animation 34: with 0.2 s of pre-impact and
      // a 0.5 s animation it begins 0.7 s before landing.
      if (impact <= p.PreImpact_Time + table.Duration(34)) {
        blend(0.0f);
        m_fFallWeight = 0.0f;
        m_iFallAnimState = 4;
      } else {
        play(2, 33, 1.0f, inc, 2);
      }
      if (contact) m_iFallAnimState = 4;
      break;
    case 4:
      m_iFallPoseMode = 1;
      // The weight reaches 1 after PreImpact_Time, or at once when that is zero.
      m_fFallWeight += p.PreImpact_Time > 0.0f ? dt / p.PreImpact_Time : 1.0f;
      if (m_fFallWeight >= 1.0f) {
        m_fFallWeight = 1.0f;
        m_iFallAnimState = 5;
      }
      blend(m_fFallWeight);
      if (contact) {
        m_fFallWeight = 1.0f;
        m_iFallAnimState = 5;
      }
      break;
    case 5:
      m_iFallPoseMode = 1;
      play(2, 34, 1.0f, inc, 4);
      if (contact) {
        m_fFallWeight = 0.0f;
        m_iFallAnimState = 6;
      }
      break;
    case 6: {
      m_iFallPoseMode = 1;
      m_fFallWeight += dt;
      const float limit = p.Vel_Limit_ToSlowDown_Animation_Slide;
      // The slide animation slows with the body: at a limit of 100, 5 m/s gives 25 / 100, a
      // quarter of the full tempo.
      const float tempo = (limit > 0.0f ? std::fmin(1.0f, speed2 / limit) : 1.0f) * p.Vel_Animation_Amplify_Fall_Slide;
      play(2, 35, 1.0f, dt * tempo, 2);
      if (speed2 < p.Fall_Max_Vel_Stop) m_iFallAnimState = 13;
      break;
    }
    case 12: {
      m_iFallPoseMode = 2;
      play(3, 37, 0.0f, inc, 2);
      const float d = table.Duration(37);
      const float t = d > 0.0f ? m_fSingleTime / d : 0.0f;
      // A slow body goes on with this animation until it is 45 to 65 percent through, and only
      // then passes to the final pose: 0.9 to 1.3 s of a 2 s animation.
      if (speed2 < p.Fall_Max_Vel_Stop && t > 0.45f && t < 0.65f) {
        m_fFallWeight = 0.0f;
        m_iFallAnimState = 15;
      }
      break;
    }
    case 13:
      m_iFallPoseMode = 3;
      if (play(2, table.m_aiFinales[0], 1.0f, inc * p.Vel_Animation_Amplify_Fall_Finale, 4)) m_iFallAnimState = 16;
      break;
    case 15: {
      m_iFallPoseMode = 3;
      m_fUpRate = 25.0f;
      const bool moving = speed2 >= p.Fall_Max_Vel_Stop;
      // The play call stands first so that it runs in each update; while the body moves, its
      // answer does not end the state.
      if (play(2, table.m_aiFinales[2], moving ? 0.1f : 1.0f, inc * (moving ? 1.0f : p.Vel_Animation_Amplify_Fall_Finale),
               4) &&
          !moving)
        m_iFallAnimState = 16;
      break;
    }
    case 16:
      // The end state starts no animation and holds until a new fall sets state 0.
      m_fFallWeight = 0.0f;
      break;
    case 17:
      m_iFallPoseMode = 3;
      if (play(2, 46, 1.0f, inc * 1.5f, 4)) {
        if (speed2 < p.Fall_Max_Vel_Stop) {
          m_iFallAnimState = 13;
        } else {
          m_fFallWeight = 0.0f;
          m_iFallAnimState = 6;
        }
      }
      break;
    case 18:
    case 19:
      m_iFallPoseMode = 3;
      m_fUpRate = 25.0f;
      // Adding 5 keeps the side: 18 goes to 23 and 19 to 24.
      if (play(2, m_iFallAnimState == 18 ? 44 : 45, 1.0f, inc * 2.0f, 4)) m_iFallAnimState += 5;
      break;
    case 21:
    case 22:
      m_fUpRate = 25.0f;
      if (play(2, m_iFallAnimState == 21 ? 48 : 47, 1.0f, inc * 2.0f, 4) || contact) m_iFallAnimState = 12;
      break;
    case 23:
    case 24:
      // Until the body is slow enough nothing new is played here.
      if (speed2 < p.Fall_Max_Vel_Stop) {
        m_iFallPoseMode = 3;
        m_fUpRate = 25.0f;
        if (play(2, m_iFallAnimState == 23 ? 49 : 50, 1.0f, inc, 4)) m_iFallAnimState = 16;
      }
      break;
    default:
      m_iFallAnimState = 16;
      break;
  }
}
