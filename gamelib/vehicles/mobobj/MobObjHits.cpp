// The hits of a bike on a mobile object: its wheels against a box, the
// lower edges of its hull outline against the object's edges. Only the
// object is pushed; the bike hears the knock through its play component.
#include <cmath>

#include "gamelib/vehicles/mobobj/CKD_MobObj.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "libs/physics/PhysicsReport.h"

using ORV::GVector3;

namespace mobobj_hits {

// Sub-steps of 15 seconds of step dt (bounded for a zero or broken step).
int32_t WakeSteps(float dt) {
  if (!(dt > 0.0f)) return 1;
  const float n = 15.0f / dt;
  return n < 1e6f ? static_cast<int32_t>(n) : 1000000;
}

struct Crossing {
  GVector3 point;
  int edge;
};

// The corner shared by hull edges k and k2 (adjacent in the outline).
const GVector3& SharedCorner(const GVector3* hull, const int order[4], int k, int k2) {
  // Hull edge k runs from corner order[k] to the next one, so the shared corner is the start of
  // whichever edge comes second: edges 3 and 0 share order[0]. Equal or opposite edges have no
  // such corner, and the callers rule them out first.
  return (k2 == (k + 1) % 4) ? hull[order[k2]] : hull[order[k]];
}

// The push away from a hull corner C that crossed edge AB.
float CornerContact(const GVector3& a, const GVector3& b, const GVector3& c, float y, GVector3& point,
                    GVector3& normal) {
  // The normal is horizontal, at right angles to AB and turned to C's side, and the depth is C's
  // distance from line AB. With A (0, 0), B (1, 0) and C (0.4, 0.2) in x and z, it is +z and the
  // depth 0.2. An edge with no horizontal length returns 0, meaning no contact, and leaves the
  // outputs unset.
  GVector3 n(-(b.z - a.z), 0.0f, b.x - a.x);
  const float l = std::sqrt(n.x * n.x + n.z * n.z);
  if (!(l > 1e-6f)) return 0.0f;
  n = n / l;
  const GVector3 ca(c.x - a.x, 0.0f, c.z - a.z);
  if (ca * n < 0.0f) n = -n;
  normal = n;
  point = GVector3(c.x, y, c.z);
  return ca * n;
}

}  // namespace mobobj_hits

using namespace mobobj_hits;

int CKD_MobObj::NearestVertex(const CKD_PhysicsComponent& bike) const {
  // Distances are measured in the ground plane, a tie keeps the lower index, and -1 comes back
  // only for an object without vertices.
  int best = -1;
  float bestDistance = 0.0f;
  for (int i = 0; i < m_iNumVerts; ++i) {
    const float dx = m_aWorldPoints[i].x - bike.m_vRefOffset.x, dz = m_aWorldPoints[i].z - bike.m_vRefOffset.z;
    const float d = dx * dx + dz * dz;
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

float CKD_MobObj::EdgeHullContact(int v, int w, CKD_PhysicsComponent& bike, const int order[4], GVector3& point,
                                  GVector3& normal) const {
  if (v < 0 || v >= m_iNumVerts || w < 0 || w >= m_iNumVerts) return 0.0f;
  for (int k = 0; k < 4; ++k)
    if (order[k] < 0 || order[k] >= CKD_PhysicsComponent::kHullPoints) return 0.0f;
  // The world hull points are refreshed only when marked stale, so several edge tests can share
  // one update.
  if (!bike.m_bHullValid) bike.UpdateColliPoints();
  const GVector3* hull = bike.m_avColliPointsWorld;
  const GVector3& a = m_aWorldPoints[v];
  const GVector3& b = m_aWorldPoints[w];
  const GVector3& pos = m_Body.m_vPosition;
  const GVector3 d(pos.x - bike.m_vRefOffset.x, 0.0f, pos.z - bike.m_vRefOffset.z);
  Crossing proper[2], outer[2];
  int np = 0, no = 0;
  for (int k = 0; k < 4 && np < 2 && no < 2; ++k) {
    const GVector3& h0 = hull[order[k]];
    const GVector3& h1 = hull[order[(k + 1) % 4]];
    const float ex = h1.x - h0.x, ez = h1.z - h0.z;
    // Hull edges whose normal points away from the object are skipped. The same normal is later
    // the push direction, so the corner order must make it point out of the hull.
    if (-ez * d.x + ex * d.z < 0.0f) continue;
    GVector3 x;
    float params[2];
    const int r = SegmentIntersect2D(a, b, h0, h1, x, params);
    // Each hull edge adds at most one entry, and the loop ends once either list holds two, so
    // neither array can overflow.
    if (r == 1)
      proper[np++] = {x, k};
    else if (r == 0)
      outer[no++] = {x, k};
  }
  if (np == 0) return 0.0f;
  const float dl = std::sqrt(d.x * d.x + d.z * d.z);
  const GVector3 away = dl > 1e-6f ? d / dl : GVector3(1.0f, 0.0f, 0.0f);
  if (np == 2) {
    const int k = proper[0].edge, k2 = proper[1].edge;
    // Edges two apart in the outline are opposite, for example 0 and 2: (0 - 2 + 4) % 4 = 2. The
    // object's edge then runs right through the hull and no corner fits, so the object is moved
    // straight away from the bike by a fixed 0.05.
    if ((k - k2 + 4) % 4 == 2) {
      normal = away;
      point = (proper[0].point + proper[1].point) * 0.5f;
      point.y = pos.y;
      return 0.05f;
    }
    return CornerContact(a, b, SharedCorner(hull, order, k, k2), pos.y, point, normal);
  }
  const int k = proper[0].edge;
  const GVector3& h0 = hull[order[k]];
  const GVector3& h1 = hull[order[(k + 1) % 4]];
  GVector3 n(-(h1.z - h0.z), 0.0f, h1.x - h0.x);
  const float el = std::sqrt(n.x * n.x + n.z * n.z);
  if (!(el > 1e-6f)) return 0.0f;
  n = n / el;
  GVector3 p(proper[0].point.x, pos.y, proper[0].point.z);
  // These are the signed distances of the two ends from the hull edge, negative inside. The deeper
  // end sets the depth: 0.3 and -0.1 give 0.1.
  const float da = GVector3(a.x - p.x, 0.0f, a.z - p.z) * n, db = GVector3(b.x - p.x, 0.0f, b.z - p.z) * n;
  float depth = -(da < db ? da : db);
  normal = n;
  point = p;
  if (no == 1) {
    const int k2 = outer[0].edge;
    GVector3 p2, n2;
    float depth2;
    if ((k - k2 + 4) % 4 == 2) {
      n2 = away;
      p2 = (proper[0].point + outer[0].point) * 0.5f;
      p2.y = pos.y;
      depth2 = 0.05f;
    } else if (k2 != k) {
      depth2 = CornerContact(a, b, SharedCorner(hull, order, k, k2), pos.y, p2, n2);
    } else {
      depth2 = 0.0f;
    }
    // The outer crossing offers a second way out, and it is taken only if it is a real contact and
    // needs the shorter push.
    if (depth2 > 0.0f && depth2 < depth) {
      depth = depth2;
      normal = n2;
      point = p2;
    }
  }
  return depth;
}

void CKD_MobObj::FinishHit(CKD_PhysicsComponent& bike, const GVector3& normal, float push, float j, float dt) {
  // The hit's impulse must already be applied, because this shifts the position from which the
  // callers measured their levers. The sound is then played at the shifted position.
  m_Body.m_vPosition += normal * push;
  SetActive(WakeSteps(dt));
  if (bike.m_pOwner)
    if (CKD_PlayComponent* play = bike.m_pOwner->GetPlayComponent())
      play->PlayCollisionSound(m_Body.m_vPosition, j, 1);
}

bool CKD_MobObj::CheckHullCollision(CKD_PhysicsComponent& bike, float dt, float restitution, float lift) {
  const int v = NearestVertex(bike);
  if (v < 0) {
    Physics::Report("iNearestVert != -1", "CKD_MobObjDist::CheckCollWithCarAndApplyImpulse", "iNearestVert == -1");
    return false;
  }
  if (!bike.m_bHullValid) bike.UpdateColliPoints();
  int order[4], mask[4], plan[CKD_PhysicsComponent::kHullPoints];
  bike.SelectColliPoints(order, mask, plan);
  const int* joined = nullptr;
  const int count = Edges(v, joined);
  GVector3 p, n;
  float depth = 0.0f;
  // The search stops at the first joined edge with a positive depth, which need not be the deepest
  // one.
  for (int i = 0; i < count && !(depth > 0.0f); ++i) depth = EdgeHullContact(v, joined[i], bike, order, p, n);
  if (!(depth > 0.0f)) return false;
  const GVector3& pos = m_Body.m_vPosition;
  // The contact point lies at the height of the object's centre, so lift supplies the vertical
  // part of the lever and lets a sideways hit tip the object.
  const GVector3 ra(p.x - pos.x, lift, p.z - pos.z);
  const GVector3 rb = p - bike.m_vRefOffset;
  const float j = m_Body.GetImpulse(ra, rb, n, bike.m_Body, restitution);
  ApplyImpulseCapped(j, n, ra);
  FinishHit(bike, n, depth, j, dt);
  return true;
}

bool CKD_MobObj::CheckWheelCollision(CKD_PhysicsComponent& bike, int wheel, float dt, float restitution) {
  if (wheel < 0 || wheel > 1) return false;
  const Physics::Wheel& w = bike.m_aWheels[wheel];
  // An up axis below 0.8 means a tilt of more than about 37 degrees. A tipped object is tested
  // against the wheel's anchor with a wider reach, about 0.95 of its radius against 0.55 when
  // upright.
  const bool onSide = m_Body.YAxis().y < 0.8f;
  const float limit = (onSide ? 0.9f : 0.3f) * m_fRadius2;
  const GVector3 x = onSide ? w.m_vAnchor : w.m_vAnchor + (w.m_vLongitudinal + w.m_vAxis) * w.m_fRadius;
  const GVector3& pos = m_Body.m_vPosition;
  const GVector3 g = x - pos;
  const float g2 = g.Length2();
  // The lower bound keeps the division below away from a near-zero length; a wheel point that
  // close goes on to the hull test instead.
  if (g2 > 0.001f && g2 < limit) {
    const float gl = std::sqrt(g2);
    const GVector3 n = -g / gl;
    const GVector3 mid = (x + pos) * 0.5f;
    const GVector3 ra(mid.x - pos.x, 0.2f, mid.z - pos.z);
    const GVector3 rb = mid - x;
    const float j = m_Body.GetImpulse(ra, rb, n, bike.m_Body, restitution);
    ApplyImpulseCapped(j, n, ra);
    // The push is a tenth of the distance, so a wheel point 0.3 away moves the object by 0.03.
    FinishHit(bike, n, 0.1f * gl, j, dt);
    return true;
  }
  return CheckHullCollision(bike, dt, restitution, 0.2f);
}

void CKD_MobObj::PushOutOfVehicle(CKD_PhysicsComponent& bike, float d2, float dt) {
  GVector3& pos = m_Body.m_vPosition;
  const GVector3& bikePos = bike.m_Body.m_vPosition;
  GVector3 u, contact;
  const float vx = m_Body.m_vVelocity.x, vz = m_Body.m_vVelocity.z;
  const float v2 = vx * vx + vz * vz;
  // The direction comes from the first source that has one: the line between the centres, the
  // object's own motion, then the bike's heading. The first case moves the object by only 0.043 a
  // call, so a deep overlap takes several calls to clear.
  if (d2 > 1e-6f) {
    const float dx = pos.x - bikePos.x, dz = pos.z - bikePos.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    u = l > 1e-6f ? GVector3(dx / l, 0.0f, dz / l) : GVector3(1.0f, 0.0f, 0.0f);
    pos += u * 0.043f;
    contact = (pos + bikePos) * 0.5f;
  } else if (v2 > 1e-6f) {
    const float v = std::sqrt(v2);
    // The object goes back along its path by almost its radius: with a radius of 0.5 and a speed
    // of 2 the factor is -0.249 and the shift 0.498.
    const float back = 0.001f - m_fRadius / v;
    pos.x += back * vx;
    pos.z += back * vz;
    u = GVector3(-vx / v, 0.0f, -vz / v);
    contact = pos;
  } else {
    const GVector3& heading = bike.m_Body.ZAxis();
    pos += heading * m_fRadius;
    u = -heading;
    contact = pos;
  }
  SetActive(WakeSteps(dt));
  // This lever is taken after the shift, and its small height keeps the turning effect low.
  const GVector3 ra(contact.x - pos.x, 0.01f, contact.z - pos.z);
  const float j = m_Body.GetImpulse(ra, contact - bikePos, u, bike.m_Body, 1.0f);
  ApplyImpulseCapped(j, u, ra);
  if (bike.m_pOwner)
    if (CKD_PlayComponent* play = bike.m_pOwner->GetPlayComponent()) play->PlayCollisionSound(contact, j, 1);
}
