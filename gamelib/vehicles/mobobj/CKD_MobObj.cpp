/*
 * Keeps a prop's rigid body, its vertices and its ground contacts in step. FinishSetup stores the
 * start pose and Reset returns to it; LocateGround then hands the vertices a triangle and a
 * previous point. From there UpdateGroundContacts sweeps them to their world points, which
 * UpdateVertices must have refreshed after the body last moved. The contact flags, normals and
 * levers left by that pass are what rolling resistance reads, while friction needs only the
 * contact count.
 */
#include "gamelib/vehicles/mobobj/CKD_MobObj.h"

#include <cmath>
#include <cstring>

#include "gamelib/vehicles/physics/CollisionManager.h"

using ORV::GMatrix;
using ORV::GQuaternion;
using ORV::GVector3;

CKD_MobObj::CKD_MobObj(int kind, int numVerts) : m_vScale(1.0f, 1.0f, 1.0f), m_iKind(kind) {
  // Clamped to 0 to 8, so 12 becomes 8 and the loops over m_iNumVerts stay inside the fixed
  // arrays.
  m_iNumVerts = numVerts < 0 ? 0 : (numVerts > kMaxVerts ? kMaxVerts : numVerts);
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  m_vModelOffset = m_vStartPos = zero;
  m_qStartOrient.SetRotIdentity();
  for (int i = 0; i < kMaxVerts; ++i) m_aBodyPoints[i] = m_aLevers[i] = m_aWorldPoints[i] = zero;
  ResetVertexRecords();
  m_Body.SetMass(kMass);
}

CKD_MobObj::~CKD_MobObj() { m_iNumVerts = 0; }

void CKD_MobObj::ResetVertexRecords() {
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < kMaxVerts; ++i) {
    SKD_AdjTracking& t = m_aTracking[i];
    t.m_iCurrentTriIndex = -1;
    t.m_uFlags = 0;
    t.m_fDepth = 0.0f;
    t.m_iEdge = -1;
    t.m_vCentre = zero;
    t.m_iMark = -1;
    t.m_pfnStepCallback = nullptr;
    CollisionContact& c = m_aContacts[i];
    c.m_vA = c.m_vB = c.m_vHitPoint = c.m_vHitNormal = zero;
    c.m_fHitT = 0.0f;
    c.m_iTerrainType = 0;
    c.m_bHit = 0;
    // Points into this object's own records, so a member-wise copy of the object would still refer
    // to the source's tracking.
    c.m_pTracking = &t;
    m_aPrevPoints[i] = zero;
    m_abContact[i] = 0;
  }
}

void CKD_MobObj::FinishSetup(ORV::CObject3d* object, const GVector3& scale, const GQuaternion& orientation,
                             const GVector3& position, const GVector3& centreOffset, const GVector3* points) {
  m_vScale = scale;
  GQuaternion q = orientation;
  // A scene object without a usable rotation stands upright.
  if (!(q.Length2() > 1e-12f) || !std::isfinite(q.Length2()))
    q.SetRotIdentity();
  else
    q.Normalize();
  m_Body.m_qOrientation = q;
  m_Body.UpdateVelocities();
  // The offset is turned by the body's orientation, so the orientation has to be set before this
  // line.
  m_Body.m_vPosition = position + m_Body.LocalToWorldDirection(centreOffset);
  // The radius reaches the farthest vertex from the body's centre: a point (0.3, 0, 0.4) gives
  // 0.25 squared, hence 0.5.
  m_fRadius2 = 0.0f;
  for (int i = 0; i < m_iNumVerts; ++i) {
    m_aBodyPoints[i] = points[i];
    const float l2 = points[i].Length2();
    if (l2 > m_fRadius2) m_fRadius2 = l2;
    m_abContact[i] = 0;
  }
  m_fRadius = std::sqrt(m_fRadius2);
  m_pObject3d = object;
  m_Body.SetMass(kMass);
  m_iActive = 1;
  m_vStartPos = m_Body.m_vPosition;
  m_qStartOrient = q;
  Reset();
}

void CKD_MobObj::Reset() {
  Physics::RigidBody& b = m_Body;
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  b.m_vPosition = m_vStartPos;
  b.m_qOrientation = m_qStartOrient;
  b.m_vAcceleration = b.m_vMomentum = b.m_vAngularMomentum = zero;
  b.m_vForce = b.m_vTorque = zero;
  b.UpdateVelocities();
  m_iActive = 1;
  m_bPoseReset = 1;
  UpdateVertices();
}

void CKD_MobObj::UpdateVertices() {
  for (int i = 0; i < m_iNumVerts; ++i) {
    m_aLevers[i] = m_Body.LocalToWorldDirection(m_aBodyPoints[i]);
    m_aWorldPoints[i] = m_aLevers[i] + m_Body.m_vPosition;
  }
}

// The list is touched only when the object changes between awake and asleep, so a repeated call
// keeps its place. Waking moves it to the front and sleeping to the back, which keeps sleepers
// behind the awake ones.
void CKD_MobObj::SetActive(int32_t n) {
  CKD_BiList* list = GetList();
  if (n > 0 && m_iActive <= 0) {
    // An object with no ground under it would fall for ever: it stays asleep.
    if (!m_bPlaced) return;
    if (list) list->MoveToFront(this);
  } else if (n <= 0 && m_iActive > 0) {
    if (list) list->MoveToBack(this);
  }
  m_iActive = n;
}

bool CKD_MobObj::ApplyImpulseCapped(float j, const GVector3& d, const GVector3& r) {
  // Written as a negated test so that NaN is refused along with zero and negative strengths. A j
  // of 80 is applied as 50.
  if (!(j > 0.0f)) return false;
  m_Body.ApplyImpulse(d * (j < kImpulseCap ? j : kImpulseCap), r);
  return true;
}

bool CKD_MobObj::ApplyImpulse(float j, const GVector3& d, const GVector3& r) {
  m_Body.ApplyImpulse(d * j, r);
  return true;
}

void CKD_MobObj::GetModelMatrix(GMatrix& out) const {
  const Physics::RigidBody& b = m_Body;
  out.SetXAxis(b.XAxis() * m_vScale.x);
  out.SetYAxis(b.YAxis() * m_vScale.y);
  out.SetZAxis(b.ZAxis() * m_vScale.z);
  // The model offset is turned but not scaled here, so it must already be in world units.
  out.SetTranslation(b.m_vPosition + b.LocalToWorldDirection(m_vModelOffset));
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
  out.m[3][3] = 1.0f;
}

void CKD_MobObj::ApplyRollingResistance() {
  Physics::RigidBody& b = m_Body;
  const float half = 0.5f * b.m_fMass;
  const bool positive = b.m_vAngularVelocity.y > 0.0f;
  for (int i = 0; i < m_iNumVerts; ++i) {
    if (!m_abContact[i]) continue;
    const GVector3& r = m_aLevers[i];
    const GVector3 u = m_aContacts[i].m_vHitNormal ^ r;
    const float l2 = u.Length2();
    if (!(l2 > 1e-6f)) continue;
    // A force of half the mass acts at the lever, square to both normal and lever. With mass 4,
    // normal (0, 1, 0) and lever (1, 0, 0), t is (0, 2, 0), which is subtracted when the spin
    // about y is positive. A lever parallel to the normal gives no direction and was skipped
    // above.
    const GVector3 t = r ^ (u * (half / std::sqrt(l2)));
    if (positive)
      b.m_vTorque -= t;
    else
      b.m_vTorque += t;
  }
}

void CKD_MobObj::ApplyFrictionAndSpinLimit(float dt, float friction) {
  Physics::RigidBody& b = m_Body;
  const float m = b.m_fMass;
  if (m_iNumContacts > 0) {
    const float v2 = b.m_vVelocity.Length2();
    if (v2 > 1e-6f) {
      // Above speed 2 the drag grows with speed: at speed 10, friction 1 and mass 4 it is about
      // 77. At or below 2 its size is a constant 8 * friction * m, here 32; the outer test keeps
      // that division away from zero.
      if (v2 > 4.0f)
        b.m_vForce += b.m_vVelocity * (-2.7f * friction * m / (std::pow(v2, -0.2f) + 1.0f));
      else
        b.m_vForce += b.m_vVelocity * (-8.0f * friction * m / std::sqrt(v2));
    }
  }
  const float limit = m_fSpinLimit2;
  const float l2 = b.m_vAngularMomentum.Length2();
  if (limit > 0.0f && dt > 0.0f && l2 > limit) {
    // Acting for dt, the torque takes away the share d / (d + 1) of the angular momentum. A
    // squared momentum of twice the limit gives d = 1 and removes half; 17 times the limit gives d
    // = 2 and removes two thirds. A limit of 0 turns this off.
    const float d = std::pow((l2 - limit) / limit, 0.25f);
    b.m_vTorque += b.m_vAngularMomentum * (-(d / (d + 1.0f)) / dt);
  }
}

bool CKD_MobObj::LocateGround(const CKD_CollisionManager* ground, uint32_t handle, const SKD_AdjTracking*& track,
                              const GVector3*& point) {
  const GVector3& p = m_Body.m_vPosition;
  CollisionContact& c0 = m_aContacts[0];
  SKD_AdjTracking& t0 = m_aTracking[0];
  m_aPrevPoints[0] = p;
  c0.m_vB = p;
  c0.m_pTracking = &t0;
  bool placed = false;
  if (ground && track && point && track->m_iCurrentTriIndex >= 0) {
    t0 = *track;
    t0.m_pfnStepCallback = nullptr;
    c0.m_vA = *point;
    const bool hit = ground->SegmentCollision(handle, c0, 0.0f, 0.0f);
    // The walk from the previous object's ground point is rejected only when it ends in a hit with
    // flag bit 0 set. In that case, or without a usable record, the vertical line below is tried
    // instead.
    placed = !(hit && (t0.m_uFlags & 1u));
  }
  if (!placed) {
    c0.m_vA = p + GVector3(0.0f, 1000.0f, 0.0f);
    c0.m_vB = p - GVector3(0.0f, 1000.0f, 0.0f);
    placed = ground && ground->SegmentCollision(handle, c0, 0.1f, 0.1f);
    if (!placed) t0.m_iCurrentTriIndex = -1;
  }
  for (int i = 1; i < m_iNumVerts; ++i) {
    m_aPrevPoints[i] = p;
    m_aContacts[i] = c0;
    // The copied contact still points at vertex 0's record; without this the vertices would share
    // one triangle.
    m_aContacts[i].m_pTracking = &m_aTracking[i];
    m_aTracking[i] = t0;
  }
  // The caller now holds pointers into this object, so it must stay in place until the next one
  // has been located.
  track = &t0;
  point = c0.m_bHit ? &c0.m_vHitPoint : &c0.m_vB;
  m_bPlaced = placed ? 1 : 0;
  if (!placed) SetActive(0);
  return placed;
}

int CKD_MobObj::UpdateGroundContacts(const CKD_CollisionManager* ground, uint32_t handle) {
  // Set before the early return, so a sleeping object reports no nearby ground while keeping its
  // old contact count.
  m_fClearance = 1e9f;
  if (m_iActive <= 0 || !m_bPlaced || !ground) return m_iNumContacts;
  m_iNumContacts = 0;
  float bx = 0.0f, bz = 0.0f, beta = 0.0f, delta = 0.0f;
  bool border = false;
  for (int i = 0; i < m_iNumVerts; ++i) {
    CollisionContact& c = m_aContacts[i];
    SKD_AdjTracking& t = m_aTracking[i];
    c.m_vA = m_aPrevPoints[i];
    c.m_vB = m_aWorldPoints[i];
    c.m_pTracking = &t;
    if (ground->SegmentCollision(handle, c, 0.0f, 0.0f)) {
      const GVector3& h = c.m_vHitPoint;
      // The next sweep starts 5% toward the triangle's centre and 0.05 higher, rather than on the
      // surface or an edge.
      m_aPrevPoints[i] = h + (t.m_vCentre - h) * 0.05f;
      m_aPrevPoints[i].y += 0.05f;
      bool touches;
      if (t.m_uFlags & 1u) {
        const float nx = c.m_vHitNormal.x, nz = c.m_vHitNormal.z;
        // Distance the vertex went past the border, along the normal in x/z: normal (1, 0, 0), hit
        // x 5 and vertex x 4.8 give 0.2. Only the deepest one moves the body.
        const float pen = (h.x - m_aWorldPoints[i].x) * nx + (h.z - m_aWorldPoints[i].z) * nz;
        if (pen > beta) {
          beta = pen;
          bx = nx;
          bz = nz;
        }
        border = true;
        touches = t.m_fDepth > 0.0f;
      } else {
        touches = t.m_fDepth > 0.0f;
      }
      if (touches && t.m_fDepth > delta) delta = t.m_fDepth;
      m_abContact[i] = touches ? 1 : 0;
      if (touches) ++m_iNumContacts;
    } else {
      m_aPrevPoints[i] = m_aWorldPoints[i];
      m_abContact[i] = 0;
    }
    if (-t.m_fDepth < m_fClearance) m_fClearance = -t.m_fDepth;
  }
  if (m_iNumContacts > 0) {
    // Needs the final count, hence the second loop: with four contacts, each takes a quarter of
    // its static impulse.
    const float share = 1.0f / static_cast<float>(m_iNumContacts);
    for (int i = 0; i < m_iNumVerts; ++i) {
      if (!m_abContact[i]) continue;
      const GVector3& n = m_aContacts[i].m_vHitNormal;
      const float j = m_Body.GetStaticImpulse(m_aLevers[i], n);
      ApplyImpulseCapped(j * share, n, m_aLevers[i]);
    }
    // One lift by the greatest depth serves the whole body. Levers stay valid because only the
    // position changes; the world points are not refreshed here.
    m_Body.m_vPosition.y += delta;
  }
  if (border) {
    m_Body.m_vPosition.x += bx * (beta + 0.003f);
    m_Body.m_vPosition.z += bz * (beta + 0.003f);
  }
  return m_iNumContacts;
}

int CKD_MobObj::SegmentIntersect2D(const GVector3& p0, const GVector3& p1, const GVector3& q0, const GVector3& q1,
                                   GVector3& point, float params[2]) {
  const GVector3 d = p1 - p0;
  const float ex = q1.x - q0.x, ez = q1.z - q0.z;
  const float ox = q0.x - p0.x, oz = q0.z - p0.z;
  float t, u;
  // Divides by the larger component of d to stay away from small divisors. For p from (0, 0) to
  // (4, 0) and q from (1, -1) to (1, 1) in x/z, den is -2, u is 0.5 and t is 0.25, so the result
  // is 1. The early returns leave point and params untouched.
  if (std::fabs(d.x) >= std::fabs(d.z)) {
    if (!(std::fabs(d.x) >= 1e-6f)) return -1;
    const float den = d.z * ex / d.x - ez;
    if (!(std::fabs(den) >= 1e-6f)) return -2;
    u = (oz - ox * d.z / d.x) / den;
    t = (ox + u * ex) / d.x;
  } else {
    if (!(std::fabs(d.z) >= 1e-6f)) return -1;
    const float den = d.x * ez / d.z - ex;
    if (!(std::fabs(den) >= 1e-6f)) return -2;
    u = (ox - oz * d.x / d.z) / den;
    t = (oz + u * ez) / d.z;
  }
  point = p0 + d * t;
  params[0] = t;
  params[1] = u;
  return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f ? 1 : 0;
}
