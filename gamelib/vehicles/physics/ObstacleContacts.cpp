// The obstacle manager's contact response: impulses of the hull contacts,
// the sliding friction of a fallen bike, the damping of a scraping one, the
// bounce of a fallen bike's wheels, and the contacts between two bikes.
#include <cmath>

#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "gamelib/vehicles/ai/IKD_TrackGuide.h"

using ORV::GVector3;
using Physics::Vehicle;
using Physics::Wheel;

namespace obstacle_contacts {

// The wider mask is tested on the bike that starts a pair, the narrower one on its partner. A bike
// with only bit 14 set therefore starts no pairs but can still be hit by another bike.
constexpr uint16_t kNoContactGame = 0x0008 | 0x0040 | 0x0400 | 0x4000;  // bits 3, 6, 10, 14
constexpr uint16_t kNoContact = 0x0008 | 0x0040 | 0x0400;            // bits 3, 6, 10

// The class comes from CKD_ObstacleManager::TerrainClass; class 2 takes the default coefficients.
float HullFriction(const Physics::FallParams& f, int terrainClass, bool wet) {
  switch (terrainClass) {
    case 0: return wet ? f.fDynamicFrictionCoeffTrackWet : f.fDynamicFrictionCoeffTrack;
    case 1: return wet ? f.fDynamicFrictionCoeffGrassWet : f.fDynamicFrictionCoeffGrass;
    default: return wet ? f.fDynamicFrictionCoeffDefaultWet : f.fDynamicFrictionCoeffDefault;
  }
}

float WheelFriction(const Physics::FallParams& f, int terrainClass, bool wet) {
  switch (terrainClass) {
    case 0: return wet ? f.fWheelDynamicFrictionCoeffTrackWet : f.fWheelDynamicFrictionCoeffTrack;
    case 1: return wet ? f.fWheelDynamicFrictionCoeffGrassWet : f.fWheelDynamicFrictionCoeffGrass;
    default: return wet ? f.fWheelDynamicFrictionCoeffDefaultWet : f.fWheelDynamicFrictionCoeffDefault;
  }
}

// The sliding friction impulse against the horizontal part t of a contact
// velocity for a normal impulse m; zero when t is too small.
GVector3 SlidingFriction(const GVector3& t, float coefficient, float m, float cap) {
  const float t2 = t.Length2();
  // Written as a negated comparison so that a NaN also returns zero; the test keeps the division
  // below away from zero.
  if (!(t2 > 1e-6f)) return GVector3(0.0f, 0.0f, 0.0f);
  float f = coefficient * m;
  if (f > cap) f = cap;
  // Dividing by the length of t makes the result exactly f long. With coefficient 0.5, m 100 and
  // cap 40, f is 40, and t = (3, 0, 4) gives (-24, 0, -32).
  return t * (-f / std::sqrt(t2));
}

GVector3 Horizontal(const GVector3& v) { return GVector3(v.x, 0.0f, v.z); }

CKD_PlayComponent* PlayOf(const CKD_PhysicsComponent& v) { return v.m_pOwner ? v.m_pOwner->GetPlayComponent() : nullptr; }

// Body position and reference point have to move together, as contact levers are measured from
// them. Clearing the hull flag makes the box be rebuilt before it is used for the next pair.
void MoveBy(CKD_PhysicsComponent& v, const GVector3& d) {
  v.m_Body.m_vPosition += d;
  v.m_vReferencePoint += d;
  v.m_bHullValid = 0;
}

}  // namespace obstacle_contacts

using namespace obstacle_contacts;

// Maps a surface material to the class that HullFriction and WheelFriction switch on; any material
// not listed falls into class 2.
int CKD_ObstacleManager::TerrainClass(int material) {
  switch (material) {
    case 0: case 10: case 14: case 16: case 17: case 18: return 0;
    case 1: case 12: case 19: return 1;
    default: return 2;
  }
}

// Adds a force along v scaled by g, so callers pass a negative g to brake. r is the lever from the
// reference point and s shortens it, which sets how much the force also turns the bike.
void CKD_PhysicsComponent::ApplyDampingForce(const GVector3& v, const GVector3& r, float g, float s) {
  const float v2 = v.Length2();
  if (v2 < 1e-6f) return;
  // The exponent acts on the squared speed, so the result has length |v| to the power 0.25: a
  // speed of 16 gives 2. The damping thus grows only slowly with speed.
  const GVector3 vs = v * std::pow(v2, -0.375f);
  float k = 1.0f, e = 1.0f;
  if (SkidState() == kSkidCrashed) {
    const float speed = m_State.m_fSpeed;
    // For a crashed bike the force factor k rises from 1 at speed 2 to 3 at speed 7, and the lever
    // factor e from 1 to 2; speed 4.5 gives 2 and 1.5. Below 2 the lever is zero, so the force
    // goes through the reference point.
    if (speed < 2.0f) {
      e = 0.0f;
    } else if (speed < 7.0f) {
      const float u = (speed - 2.0f) / 5.0f;
      k = 2.0f * u + 1.0f;
      e = u + 1.0f;
    } else {
      k = 3.0f;
      e = 2.0f;
    }
  }
  GVector3 f = vs * (k * g * m_Params.fMass);
  const float weight2 = m_Params.fMass * m_Params.fMass * m_fGravity2;
  const float f2 = f.Length2();
  // Both sides are squares, so the root of their ratio shortens the force to the limit without
  // changing its direction.
  if (f2 > weight2 && f2 > 0.0f) f = f * std::sqrt(weight2 / f2);
  m_Body.AddForceAtPoint(m_vReferencePoint + r * (e * s), f);
}

// Answers the hull contacts first, then, for a crashed bike with no hull contact, the wheels. The
// contacts change only the momenta; velocities and speed are brought up to date once at the end.
// Returns whether anything touched.
bool CKD_ObstacleManager::ApplyContactImpulses(CKD_PhysicsComponent& v) {
  const int n = v.m_iNumOfColliData;
  const bool crashed = v.SkidState() == Vehicle::kSkidCrashed;
  const bool sliding = crashed && v.m_State.m_fSpeed > 2.0f;
  const bool wet = v.m_bWet != 0;
  Physics::RigidBody& body = v.m_Body;
  const Physics::FallParams* fall = v.m_pParameterSet ? &v.m_pParameterSet->m_Fall : nullptr;
  const float cap = fall ? fall->fMaxFrictionLenDivMass * body.m_fMass : 0.0f;
  CKD_PlayComponent* play = PlayOf(v);
  bool touched = n > 0;
  for (int i = 0; i < n; ++i) {
    const SKD_ColliData& c = v.m_aColliData[i];
    // Each contact gets an equal share, so that several points of one impact do not add up to
    // several full impulses: with four contacts, an impulse of 200 counts as 50.
    const float m = body.GetStaticImpulse(c.m_vLever, c.m_vNormal) / static_cast<float>(n);
    // A contact without a positive impulse is left out altogether: no friction, no damping and no
    // report to the play component.
    if (!(m > 0.0f)) continue;
    GVector3 j = c.m_vNormal * m;
    if (sliding && fall) {
      // The 0.97 on both spin and lever leaves about 94 percent of the spin's share in the contact
      // velocity.
      const GVector3 w = body.m_vVelocity + ((body.m_vAngularVelocity * 0.97f) ^ (c.m_vLever * 0.97f));
      j += SlidingFriction(Horizontal(w), HullFriction(*fall, TerrainClass(c.m_iMaterial), wet), m, cap);
    } else if (!sliding) {
      v.ApplyDampingForce(c.m_vVelocity, c.m_vLever, -2.0f, 0.1f);
    }
    body.m_vMomentum += j;
    body.m_vAngularMomentum += c.m_vLever ^ j;
    if (play) {
      play->RecordGroundContact(c.m_vPoint, c.m_vLever, c.m_vNormal, c.m_iMaterial, m);
      const float s = v.m_State.m_fSpeed;
      // Tells how glancing the hit is: 1 along the surface, 0 straight into it. At speed 10 with 3
      // along the normal it is 0.7. Below speed 1 it is fixed at 1, which avoids dividing by
      // almost nothing.
      const float k = s < 1.0f ? 1.0f : 1.0f - std::fabs((body.m_vVelocity * c.m_vNormal) / s);
      // Contacts of kind 4 or without a hull point take their side from the lever in body space;
      // testing the index first keeps a negative one out of the array.
      const float x = c.m_iKind == 4 || c.m_iHullPoint < 0 ? body.WorldToLocalDirection(c.m_vLever).x
                                                          : v.m_avColliPoints[c.m_iHullPoint].x;
      play->RegisterSceneHit(m, x > 0.0f, k, s);
    }
  }
  if (crashed && n == 0 && fall) {
    const GVector3& up = body.YAxis();
    // Grows with the lean: 0 when upright, 0.035 at up.y = 0.5, and 0.07 when lying flat or upside
    // down. The wheel's contact point is lowered by this much below.
    const float h = up.y > 0.0f ? 0.07f * (1.0f - up.y) : 0.07f;
    // The step counter is taken as steps still to go, so duration minus remaining time is the time
    // since the crash: 3 s with 150 steps of 0.01 s left gives 1.5 s.
    const float elapsed = (v.m_pCrashSettings ? v.m_pCrashSettings->m_fCrashDuration : SKD_CrashSettings{}.m_fCrashDuration) -
                          static_cast<float>(v.m_State.m_nCrashSteps) * v.IterationStep();
    const GVector3 forward = Horizontal(body.ZAxis());
    float lift = 0.0f;
    for (Wheel& w : v.m_aWheels) {
      if (w.m_oGround.m_iTriIndex < 0 || !(w.m_oGround.m_fDepth > 0.0f)) continue;
      const GVector3& cp = w.m_oPatch.m_vContactPoint;
      // Depth of the lowered contact point under the ground: ground at 0, contact at 0.02 and h at
      // 0.07 give 0.05.
      const float o = w.m_oGround.m_vPos.y - (cp.y - h);
      if (!(o > 0.0f)) continue;
      touched = true;
      // The shortened lever weakens the turning effect of the wheel's bounce.
      GVector3 lever = (cp - body.m_vPosition) * 0.6f;
      lever.y -= 0.2f;
      const float t = body.GetStaticImpulse(lever, GVector3(0.0f, 1.0f, 0.0f));
      if (t > 0.0f) {
        GVector3 j(0.0f, t * fall->fWheelImpulseMult, 0.0f);
        const GVector3 vel = body.GetPointVelocity(body.m_vPosition + lever);
        const GVector3 tangent = Horizontal(vel);
        // Wheel friction needs a fast slide and more than 0.4 s since the crash; until then the
        // wheel is only damped.
        if (sliding && forward.Length2() > 0.0f && elapsed > 0.4f) {
          const float t2 = tangent.Length2();
          if (t2 > 1e-6f) {
            const float along = std::fabs((tangent * (1.0f / std::sqrt(t2))) * forward.Normalized());
            // Friction depends on the slide's direction against the bike's heading: full when
            // sideways, none when along it, where the wheel could roll. At 60 degrees, along is
            // 0.5 and the scale 0.25.
            const float scale = (1.0f - along) * (1.0f - along);
            j += SlidingFriction(tangent, WheelFriction(*fall, TerrainClass(MaterialOf(v, w.m_oPatch.m_iSurfaceType)), wet), t, cap) * scale;
          }
        } else {
          v.ApplyDampingForce(tangent, lever, -2.0f, 0.1f);
        }
        body.m_vMomentum += j;
        body.m_vAngularMomentum += lever ^ j;
      }
      // Keeps the deeper wheel's value, not the sum, and leaves an overlap of 0.02: a depth of
      // 0.05 lifts the bike by 0.03.
      if (o - 0.02f > lift) lift = o - 0.02f;
    }
    if (lift > 0.0f) {
      body.m_vPosition.y += lift;
      v.m_vReferencePoint.y += lift;
    }
  }
  if (touched) {
    // A slow bike loses 70 percent of its spin about the vertical on each call with a contact, so
    // it does not keep turning on the spot. This must come before UpdateVelocities to have an
    // effect on the velocities.
    if (v.m_State.m_fSpeed <= 2.0f) body.m_vAngularMomentum.y *= 0.3f;
    body.UpdateVelocities();
    v.m_State.m_fSpeed = body.m_vVelocity.Length();
  }
  return touched;
}

// Finds the nearest point of a flat rectangle by clamping p's coordinates along up and forward,
// which must be unit vectors. Returns the squared distance: with half sizes 0.5 and 1, a point at
// up 0.2, forward 1.5 and 0.3 to the side is clamped to forward 1 and gives 0.25 + 0.09 = 0.34.
float CKD_ObstacleManager::PointToRectangle(const GVector3& p, GVector3& closest, float halfUp, float halfForward,
                                            const GVector3& centre, const GVector3& up, const GVector3& forward) {
  const GVector3 d = p - centre;
  float a = d * up, b = d * forward;
  if (a > halfUp) a = halfUp;
  if (a < -halfUp) a = -halfUp;
  if (b > halfForward) b = halfForward;
  if (b < -halfForward) b = -halfForward;
  closest = centre + up * a + forward * b;
  const float s = (p - closest).Length2();
  return s > 0.0f ? s : 0.0f;
}

// Tests a's four box corners against b's middle plane and keeps the nearest one under the limit.
// Only a's corners are tried, so the caller asks again with the bikes swapped. point and push are
// written only when it returns true; push leads from a towards b.
bool CKD_ObstacleManager::BoxOverlap(const CKD_PhysicsComponent& a, const CKD_PhysicsComponent& b, GVector3& point,
                                     GVector3& push) {
  const float limit = (a.m_fHullHalfWidth + b.m_fHullHalfWidth) * 0.7f;
  int best = -1;
  float bestS = limit;
  GVector3 bestClosest(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 4; ++i) {
    GVector3 closest;
    const float s = PointToRectangle(a.m_avBoxCorners[i], closest, b.m_fBoxHalfHeight, b.m_fBoxHalfLength,
                                     b.m_vBoxCentre, b.m_Body.YAxis(), b.m_Body.ZAxis());
    if (s < bestS) {
      bestS = s;
      best = i;
      bestClosest = closest;
    }
  }
  if (best < 0) return false;
  point = a.m_avBoxCorners[best];
  push = bestClosest - a.m_vBoxCentre;
  const float len = push.Length();
  // When the closest point lies almost on a's centre there is no usable direction, so half the
  // vector between the centres is taken.
  if (len > 0.001f)
    push = push * (((limit - bestS) * 0.5f) / len);
  else
    push = (b.m_vBoxCentre - a.m_vBoxCentre) * 0.5f;
  return true;
}

// Tests one bike against others: cheap exclusions, a flat circle test, then the shape test that
// gives a contact point and a push. The impulse and reports follow, and last the positions are
// pushed apart. due is indexed by vehicle, and one due bike is enough for the pair to be handled.
void CKD_ObstacleManager::BikeBikeCollision(int ia, const uint8_t* due) {
  CKD_PhysicsComponent* a = PhysicsOf(ia);
  if (!a || (a->m_wFlags & kNoContactGame)) return;
  CKD_PlayComponent* playA = PlayOf(*a);
  GVector3 track = Horizontal(a->m_Body.ZAxis());
  {
    // Without a guide direction the bike's own heading, flattened and normalized, stands in for
    // the track's.
    IKD_TrackGuide* guide = a->m_pOwner ? a->m_pOwner->GetTrackGuide() : nullptr;
    GVector3 dir;
    if (guide && guide->GetTrackDirection(dir)) track = dir;
    else if (track.Length2() > 0.0f) track = track.Normalized();
  }
  // The race chain orders the bikes along the track (the walk stops at the
  // first bike too far ahead or behind); without it every later index is
  // visited. A chain longer than the race (a loop) ends the walk.
  const CKD_PlayComponent* link = playA ? playA->m_pNextInChain : nullptr;
  const bool chained = link != nullptr;
  int ib = ia, walked = 0;
  for (;;) {
    if (chained) {
      if (!link || ++walked > m_iNumEntries) break;
      ib = link->m_iVehicleIndex;
      // The link moves on before the tests, so each continue below reaches the next bike.
      link = link->m_pNextInChain;
      if (ib == ia || ib < 0 || ib >= m_iNumEntries) continue;
    } else if (++ib >= m_iNumEntries) {
      break;
    }
    CKD_PhysicsComponent* b = PhysicsOf(ib);
    if (!b || !(due[ia] || due[ib])) continue;
    if (!b->m_pOwner || !b->m_pOwner->IsActive()) continue;
    if (b->m_wFlags & kNoContact) continue;
    const bool crashedA = a->SkidState() == Vehicle::kSkidCrashed, crashedB = b->SkidState() == Vehicle::kSkidCrashed;
    // Two AI bikes ignore each other once either has crashed; a pair with a human bike is still
    // tested.
    if (a->IsAI() && b->IsAI() && (crashedA || crashedB)) continue;
    if (a->m_State.m_iGhostSteps > 0 || b->m_State.m_iGhostSteps > 0) continue;
    const GVector3 d = b->m_vReferencePoint - a->m_vReferencePoint;
    if (chained) {
      // Distance of b ahead of a along the track. With a front of 1.0 and a rear of 0.9, a bike
      // 2.0 ahead ends the walk, since those after it in the chain are further still.
      const float w = d * track;
      if (w > a->m_fHullFront + b->m_fHullRear || w < 0.0f) break;
    }
    const float radius = a->m_fHullRadius + b->m_fHullRadius + 0.05f;
    const float flat2 = d.x * d.x + d.z * d.z;
    if (flat2 > radius * radius) continue;
    // Pushing a away from an earlier partner in this same walk clears its flag, so its box may
    // need rebuilding here.
    if (!a->m_bHullValid) a->UpdateBoundingBox();
    const float align = a->m_Body.ZAxis() * b->m_Body.ZAxis();
    const GVector3 centres = b->m_vBoxCentre - a->m_vBoxCentre;
    const float offset = centres * a->m_Body.XAxis();
    GVector3 push, point;
    // Bikes within about 26 degrees of parallel, facing the same or opposite ways, and nearly in
    // line are treated as nose to tail, where only the distance between centres counts. Others go
    // through the corner test.
    if (std::fabs(align) > 0.9f && std::fabs(offset) < 0.65f * (a->m_fHullHalfWidth + b->m_fHullHalfWidth)) {
      const float length = a->m_fBoxHalfLength + b->m_fBoxHalfLength + 0.01f;
      const float dist = centres.Length();
      if (dist >= length) continue;
      // Keeps the divisor at 0.1 or more when the centres almost coincide.
      const float dd = dist * dist > 0.01f ? dist : 0.1f;
      // Each bike takes half the overlap, at most 0.03 per call, so deep overlaps are worked off
      // gradually: length 2.01 and distance 1.97 give 0.02, while distance 1.8 would give 0.105
      // and is cut to 0.03.
      float step = (length - dd) * 0.5f;
      if (step > 0.03f) step = 0.03f;
      if (step < 0.0f) step = 0.0f;
      push = centres * (step / dd);
      point = (a->m_vBoxCentre + b->m_vBoxCentre) * 0.5f;
    } else {
      GVector3 s;
      if (BoxOverlap(*a, *b, point, s)) {
      } else if (BoxOverlap(*b, *a, point, s)) {
        s = s * -1.0f;  // b's push away from a, seen from a
      } else {
        continue;
      }
      // Cutting the vertical part to a fifth makes the bikes part mainly sideways, not lift each
      // other.
      s.y *= 0.2f;
      push = s * 0.5f;
      const float len = push.Length();
      if (len > 0.03f) push = push * (0.03f / len);
    }
    // The levers are halved horizontally and turned over vertically, so a hit 0.5 above the
    // reference point acts 0.075 below it. This keeps the impulse from tipping the bikes strongly.
    const GVector3 wa((point.x - a->m_vReferencePoint.x) * 0.5f, (point.y - a->m_vReferencePoint.y) * -0.15f,
                      (point.z - a->m_vReferencePoint.z) * 0.5f);
    const GVector3 wb((point.x - b->m_vReferencePoint.x) * 0.5f, (point.y - b->m_vReferencePoint.y) * -0.15f,
                      (point.z - b->m_vReferencePoint.z) * 0.5f);
    // Points level from b to a. Within 0.1 of each other the direction is unreliable, so a's
    // forward axis is used.
    const GVector3 normal = flat2 > 0.01f ? GVector3(-d.x, 0.0f, -d.z) * (1.0f / std::sqrt(flat2)) : a->m_Body.ZAxis();
    const float restitution = playA && playA->m_pDamageSettings ? playA->m_pDamageSettings->BikeBikeCollisionImpulse : 1.0f;
    const float j = a->m_Body.GetImpulse(wa, wb, normal, b->m_Body, restitution);
    // Without a positive impulse there is no hit to report, but the push at the end still
    // separates the bikes.
    if (j > 0.0f) {
      // Copied before the impulses, because the side speed reported below is that of the moment
      // before the hit.
      const GVector3 va = a->m_Body.m_vVelocity, vb = b->m_Body.m_vVelocity;
      const float sa = va.Length(), sb = vb.Length();
      const float fast = sa > sb ? sa : sb, slow = sa > sb ? sb : sa;
      // Speeds 20 and 15 differ by 5 when heading the same way and by 35 when opposed.
      const float diff = (va * vb) < 0.0f ? fast + slow : fast - slow;
      float cosine = -1.0f;
      const float diffLimit = playA && playA->m_pDamageSettings ? playA->m_pDamageSettings->BikeBikeCollisionDiffSpeed : 1e30f;
      // The cosine stays at -1 when the slower bike is below speed 1, which avoids a division by
      // zero, or when the difference exceeds the limit. Such hits count as head-on for the reports
      // and the timer below.
      if (!(slow < 1.0f) && !(diff > diffLimit)) cosine = (va * vb) / (fast * slow);
      // Must be read before ApplyImpulse changes both bodies.
      const GVector3 relative = a->m_Body.GetPointVelocity(a->m_Body.m_vPosition + wa) -
                                b->m_Body.GetPointVelocity(b->m_Body.m_vPosition + wb);
      a->m_Body.ApplyImpulse(normal * j, wa);
      b->m_Body.ApplyImpulse(normal * -j, wb);
      a->m_State.m_fSpeed = a->m_Body.m_vVelocity.Length();
      b->m_State.m_fSpeed = b->m_Body.m_vVelocity.Length();
      if (playA) playA->RecordBikeHit(relative, normal, point, ib, j);
      const float side = std::fabs(a->m_Body.XAxis() * (va - vb));
      if (a->m_pOwner) a->m_pOwner->OnTouchedVehicle(ib);
      const int8_t sideA = a->m_Body.WorldToLocalDirection(wa).x > 0.0f ? 1 : -1;
      const int8_t sideB = b->m_Body.WorldToLocalDirection(wb).x > 0.0f ? 1 : -1;
      // Each bike is told about the other: its index, its crash state from before the hit and
      // whether it is human.
      if (playA) playA->RegisterBikeHit(j, cosine, diff, side, sideA, ib, crashedB, b->IsHuman());
      if (CKD_PlayComponent* playB = PlayOf(*b))
        playB->RegisterBikeHit(j, cosine, diff, side, sideB, ia, crashedA, a->IsHuman());
      if (cosine < 0.0f) a->m_State.m_fFallGuardTimer = b->m_State.m_fFallGuardTimer = 0.2f;
    }
    // push leads from a to b, so a goes back along it and b forward.
    MoveBy(*a, push * -1.0f);
    MoveBy(*b, push);
  }
}
