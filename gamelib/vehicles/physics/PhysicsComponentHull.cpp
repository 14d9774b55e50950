// The physics component's collision hull: twelve points of the bike and its
// rider, placed with the rider's lean, their contacts of a sub-step, the
// push out of walls and the scrape timer.
#include <cmath>

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "libs/physics/PhysicsReport.h"

using ORV::GVector3;
using Physics::Wheel;

namespace physics_hull {

// The model's box when the owner has no model: the wheels' length, a
// rider's height and width.
void DefaultModelBox(const CKD_PhysicsComponent& c, GVector3& min, GVector3& max) {
  const Wheel& f = c.m_aWheels[Wheel::kFront];
  const Wheel& r = c.m_aWheels[Wheel::kRear];
  const float front = f.m_vPivot.z + f.m_vAnchorOffset.z + f.m_fRadius;
  const float rear = r.m_vPivot.z + r.m_vAnchorOffset.z - r.m_fRadius;
  min = GVector3(-0.35f, 0.0f, rear);
  max = GVector3(0.35f, 1.5f, front);
}

}  // namespace physics_hull

using namespace physics_hull;

// Fills the points relative to the centre of gravity, from twelve dummies, eight dummies or the
// model's box, and derives the hull's sizes from them. Points 4 to 7 are the lower ones, 0 to 3
// the middle and 8 to 11 the top.
void CKD_PhysicsComponent::BuildHull() {
  const GVector3& cg = m_vCentreOfGravity;
  GVector3 dummies[kHullPoints];
  const int n = m_pOwner ? m_pOwner->GetHullDummies(dummies, kHullPoints) : 0;
  GVector3* p = m_avColliPoints;
  if (n == 12) {
    for (int i = 0; i < 12; ++i) p[i] = dummies[i] - cg;
  } else if (n == 8) {
    GVector3 q[8];
    for (int i = 0; i < 8; ++i) q[i] = dummies[i] - cg;
    // The first four dummies serve twice: narrowed to 26% as the top points, and narrowed to 62%
    // and lowered by 0.4 as the middle ones.
    for (int i = 0; i < 4; ++i) p[8 + i] = GVector3(q[i].x * 0.26f, q[i].y + 0.03f, q[i].z);
    for (int i = 4; i < 8; ++i) p[i] = GVector3(q[i].x * 0.9f, q[i].y + 0.25f, q[i].z);
    for (int i = 0; i < 4; ++i) p[i] = GVector3(q[i].x * 0.62f, q[i].y - 0.4f, q[i].z);
    p[2].z = p[6].z;
    p[3].z = p[7].z;
  } else {
    GVector3 lo, hi;
    if (!m_pOwner || !m_pOwner->GetModelBoundingBox(lo, hi)) DefaultModelBox(*this, lo, hi);
    if (lo == hi) hi += GVector3(0.0001f, 0.0001f, 0.0001f);
    lo -= cg;
    hi -= cg;
    lo.y += 0.15f;
    // Bit 0 of k picks the side and bit 1 the end, so k = 3 takes hi.x and hi.z. The middle point
    // is halfway between the other two and has to be set after them.
    for (int k = 0; k < 4; ++k) {
      const float x = (k & 1) ? hi.x : lo.x;
      const float z = (k & 2) ? hi.z : lo.z;
      p[4 + k] = GVector3(0.4f * x, lo.y, 0.5f * z);
      p[8 + k] = GVector3(x, hi.y, z);
      p[k] = (p[4 + k] + p[8 + k]) * 0.5f;
    }
  }
  // In the box layout these four points share one side, so only their mean height and length are
  // used, and x is set to 0.
  const GVector3 box = (p[4] + p[6] + p[8] + p[10]) * 0.25f;
  m_vBoxCentreLocal = GVector3(0.0f, box.y, box.z);
  m_fBoxHalfHeight = (p[8].y - p[4].y) * 0.5f;
  m_fBoxHalfLength = (p[6].z - p[4].z) * 0.5f;
  m_fHullRadius = 0.0f;
  for (int i = 0; i < kHullPoints; ++i) {
    // GetColliPoint adds the rider's shift, so the radius reflects the lean or crash state at the
    // moment of this call.
    const float l = GetColliPoint(i).Length();
    if (l > m_fHullRadius) m_fHullRadius = l;
  }
  m_fHullFront = p[2].z;
  m_fHullRear = -p[0].z;
  m_fHullHalfWidth = std::fabs(p[1].x - p[0].x) * 0.5f;
  m_bHullValid = 0;
}

GVector3 CKD_PhysicsComponent::GetColliPoint(int i) const {
  if (i < 0 || i >= kHullPoints) {
    Physics::Report("i_iPointId < 12", "CKD_PhysicsComponent::GetColliPoint", "i_iPointId out of bound");
    return GVector3(0.0f, 0.0f, 0.0f);
  }
  GVector3 p = m_avColliPoints[i];
  static const Physics::RiderParams s_Default = [] {
    Physics::RiderParams r;
    r.SetDefaults();
    return r;
  }();
  const Physics::RiderParams& r = m_pParameterSet ? m_pParameterSet->m_Rider : s_Default;
  // In a crash the lean moves nothing; only the two lower points on the side facing up are
  // shifted.
  if (SkidState() == kSkidCrashed) {
    const float side = m_Body.XAxis().y;
    if ((side > 0.0f && (i == 5 || i == 7)) || (side < 0.0f && (i == 4 || i == 6))) p.y -= r.fLowIncrement;
    return p;
  }
  const float limit = m_Params.fLeanLimit != 0.0f ? m_Params.fLeanLimit : 1.0f;
  const float s = m_State.m_fLeanAngle / limit;
  switch (i) {
    case 0:
    case 2:
      // The shift only goes outward. With start 0.1, delta 0.2 and s = 1, this side moves by -0.3,
      // while the other gets 0.1 - 0.2 = -0.1, which fmax turns into 0.
      p.x += std::fmin(0.0f, -r.fKneeStartIncSide - s * r.fKneeDeltaIncSide);
      p.y += r.fKneeStartIncUp;
      break;
    case 1:
    case 3:
      p.x += std::fmax(0.0f, r.fKneeStartIncSide - s * r.fKneeDeltaIncSide);
      p.y += r.fKneeStartIncUp;
      break;
    case 8:
    case 10:
      p.x += std::fmin(0.0f, -r.fHelmetStartIncSide - s * r.fHelmetDeltaIncSide);
      p.y += r.fHelmetIncUp;
      break;
    case 9:
    case 11:
      p.x += std::fmax(0.0f, r.fHelmetStartIncSide - s * r.fHelmetDeltaIncSide);
      p.y += r.fHelmetIncUp;
      break;
    default:
      break;
  }
  return p;
}

void CKD_PhysicsComponent::UpdateColliPoints() {
  for (int i = 0; i < kHullPoints; ++i) {
    // The rotated offset is kept apart from the world point because the hull pass hands it on as
    // the lever of ground contacts.
    m_avColliPointsRel[i] = m_Body.LocalToWorldDirection(GetColliPoint(i));
    m_avColliPointsWorld[i] = m_avColliPointsRel[i] + m_vReferencePoint;
  }
  m_bHullValid = 1;
}

void CKD_PhysicsComponent::UpdateBoundingBox() {
  m_vBoxCentre = m_Body.LocalToWorldDirection(m_vBoxCentreLocal) + m_vReferencePoint;
  const GVector3 u = m_Body.YAxis() * m_fBoxHalfHeight;
  const GVector3 f = m_Body.ZAxis() * m_fBoxHalfLength;
  m_avBoxCorners[0] = m_vBoxCentre + u - f;
  m_avBoxCorners[1] = m_vBoxCentre - u - f;
  m_avBoxCorners[2] = m_vBoxCentre + u + f;
  m_avBoxCorners[3] = m_vBoxCentre - u + f;
}

void CKD_PhysicsComponent::GetFreeColliData(int kind, const GVector3& point, const GVector3& normal,
                                            const GVector3& lever, int material, int hullIndex, float depth) {
  if (m_iNumOfColliData >= KD_MAX_COLLI_DATA) {
    Physics::Report("m_iNumOfColliData < KD_MAX_COLLI_DATA", "CKD_PhysicsComponent::GetFreeColliData",
                    "m_iNumOfColliData >= KD_MAX_COLLI_DATA");
    return;
  }
  SKD_ColliData& c = m_aColliData[m_iNumOfColliData++];
  c.m_iKind = kind;
  c.m_vPoint = point;
  c.m_vNormal = normal;
  c.m_fDepth = depth;
  // Body velocity at the contact, including the part from turning about the centre; it is taken
  // before ResolveColliData moves the bike.
  c.m_vVelocity = m_Body.m_vVelocity + (m_Body.m_vAngularVelocity ^ lever);
  c.m_vLever = lever;
  c.m_iMaterial = material;
  c.m_iHullPoint = hullIndex;
}

void CKD_PhysicsComponent::ResolveColliData() {
  if (m_iNumOfColliData <= 0) return;
  if (!m_bHullValid) UpdateColliPoints();
  GVector3 push(0.0f, 0.0f, 0.0f);
  float lift = 0.0f;
  for (int i = 0; i < m_iNumOfColliData; ++i) {
    const SKD_ColliData& c = m_aColliData[i];
    // Depths are not summed: the deepest contact alone sets the lift, and contacts of kind 1 count
    // only here.
    if (c.m_fDepth > lift) lift = c.m_fDepth;
    GVector3 v;
    if (c.m_iKind == 2) {
      const int h = c.m_iHullPoint >= 0 && c.m_iHullPoint < kHullPoints ? c.m_iHullPoint : 0;
      // Only the distance along the border's normal is taken, so movement along the border is not
      // undone.
      v = c.m_vNormal * ((c.m_vPoint - m_avColliPointsWorld[h]) * c.m_vNormal);
    } else if (c.m_iKind == 4) {
      v = c.m_vNormal * c.m_fDepth;
    } else {
      continue;
    }
    const float length = push.Length();
    if (length < 0.001f) {
      push += v;
      continue;
    }
    // Each further push is split along the sum so far, so that two contacts on one wall do not
    // push twice. With push (1, 0, 0) and v (0.5, 0, 0.5), e is 0.5 and only (0, 0, 0.5) is added.
    // An opposing v replaces the sum only if its part along it is longer.
    const GVector3 u = push / length;
    const float e = v * u;
    if (e < 0.0f) {
      if (length < std::fabs(e)) push = v;
    } else if (e > length) {
      push = v;
    } else {
      push += v - u * e;
    }
  }
  push.y += lift;
  m_Body.m_vPosition += push;
  m_vReferencePoint += push;
}

void CKD_PhysicsComponent::UpdateContactStress(float dt, bool contact) {
  Physics::VehicleState& s = m_State;
  if (contact) {
    s.m_fContactTime += dt;
    s.m_fContactGap = 0.0f;
  } else {
    // A short gap does not break the contact: the time goes on counting until the gap exceeds 0.1.
    // CrashReset sets the gap to 0.2, so the next update without contact clears the time.
    if (s.m_fContactGap > 0.1f)
      s.m_fContactTime = 0.0f;
    else
      s.m_fContactTime += dt;
    s.m_fContactGap += dt;
  }
  if (SkidState() != kSkidCrashed && s.m_fContactTime > 0.8f && s.m_fSpeed > 10.0f) RequestFall();
}

int CKD_PhysicsComponent::PickOutermostPoint(int i, int j, int k, const GVector3& d, int plan[kHullPoints]) const {
  const float pi = m_avColliPointsRel[i] * d, pj = m_avColliPointsRel[j] * d, pk = m_avColliPointsRel[k] * d;
  // On a tie the later point wins. With projections 0.3, 0.5 and 0.4, j wins and gets -2, while
  // plan[i] and plan[k] become j, so that HullCollision copies its walker to them.
  int best = pj >= pi ? j : i;
  const float pb = best == j ? pj : pi;
  if (pk >= pb) best = k;
  plan[i] = plan[j] = plan[k] = best;
  plan[best] = -2;
  return best;
}

// In plan, -2 asks for ground and borders, -1 skips a ground contact that comes without a border,
// and an index asks for a copy of that point's walker. HullCollision passes plan uninitialised, so
// both branches must set all twelve entries.
void CKD_PhysicsComponent::SelectColliPoints(int order[4], int mask[4], int plan[kHullPoints]) const {
  const GVector3& x = m_Body.XAxis();
  const bool crashed = SkidState() == kSkidCrashed;
  // With the X axis nearly vertical there is no horizontal direction to normalise, so the bike is
  // handled as lying down even if it has not crashed.
  if (!crashed && x.x * x.x + x.z * x.z > 1e-6f) {
    const GVector3 d = GVector3(x.x, 0.0f, x.z).Normalized();
    const int m[4] = {4, 2, 8, 1};
    for (int i = 0; i < 4; ++i) mask[i] = m[i];
    order[0] = PickOutermostPoint(9, 1, 5, d, plan);
    order[1] = PickOutermostPoint(8, 0, 4, -d, plan);
    order[2] = PickOutermostPoint(11, 2, 6, -d, plan);
    order[3] = PickOutermostPoint(10, 3, 7, d, plan);
    for (int i = IsAI() ? 0 : 4; i <= 6; ++i)
      if (plan[i] == -2) plan[i] = -1;
    return;
  }
  for (int i = 0; i < kHullPoints; ++i) plan[i] = -2;
  if (x.y > 0.0f) {
    plan[5] = plan[7] = -1;
    plan[1] = 5;
    plan[3] = 7;
  } else {
    plan[4] = plan[6] = -1;
    plan[0] = 4;
    plan[2] = 6;
  }
  const float fy = m_Body.ZAxis().y, uy = m_Body.YAxis().y;
  struct Row {
    int order[4], mask[4];
  };
  static const Row kRows[6] = {{{8, 5, 7, 11}, {8, 2, 4, 1}}, {{9, 4, 6, 10}, {4, 2, 8, 1}},
                               {{4, 9, 10, 6}, {8, 2, 4, 1}}, {{5, 8, 11, 7}, {4, 2, 8, 1}},
                               {{5, 9, 8, 4}, {4, 2, 8, 2}},  {{7, 6, 11, 10}, {4, 1, 8, 1}}};
  int row;
  // From 0.8 on, the bike stands nearly on end and has rows of its own. Otherwise x.y > 0 adds 2
  // and uy > 0 adds 1, so x.y = 0.5 with uy = 0.2 gives row 3.
  if (std::fabs(fy) >= 0.8f)
    row = fy > 0.0f ? 4 : 5;
  else
    row = (x.y > 0.0f ? 2 : 0) + (uy > 0.0f ? 1 : 0);
  for (int i = 0; i < 4; ++i) {
    order[i] = kRows[row].order[i];
    mask[i] = kRows[row].mask[i];
  }
}
