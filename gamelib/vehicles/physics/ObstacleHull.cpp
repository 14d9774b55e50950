// The obstacle manager's hull pass: each hull point's ground walker follows
// its point, contacts with the ground and the map's borders are collected
// in the component's table, and the bike is pushed out of them.
#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "libs/physics/PhysicsReport.h"
#include "libs/physics/TerrainSurfaceClass.h"

using ORV::GVector3;

namespace obstacle_hull {

// Per hull point, the neighbours whose walkers may re-seed a lost one.
const int kReseedOrder[12][4] = {{5, 1, 7, 3}, {4, 0, 6, 2}, {7, 3, 5, 1}, {6, 2, 4, 0}, {1, 5, 3, 7}, {0, 4, 2, 6},
                                 {3, 7, 1, 5}, {2, 6, 0, 4}, {1, 5, 3, 7}, {0, 4, 2, 6}, {3, 7, 1, 5}, {2, 6, 0, 4}};

void CopyContact(CKD_StcTriangle& to, const CKD_StcTriangle& from) {
  to = from;
  to.m_uFlags = 0;
  to.m_iBorderMaterial = -1;
}

}  // namespace obstacle_hull

using namespace obstacle_hull;

int CKD_ObstacleManager::MaterialOf(const CKD_PhysicsComponent& v, int terrainType) const {
  const int32_t c = Physics::TerrainSurfaceClass(v.m_ppTerrainTable, v.m_iTerrainTableSize, terrainType);
  return c < 0 ? 0 : c;
}

void CKD_ObstacleManager::CollideHull(CKD_PhysicsComponent& v) {
  // Walkers that never had a triangle start from the front wheel's.
  for (CKD_StcTriangle& w : v.m_aoHullGround)
    if (w.m_iTriIndex < 0 || !w.m_poAdjMap) CopyContact(w, v.Front().m_oGround);
  if (HullCollision(v)) v.ResolveColliData();
}

bool CKD_ObstacleManager::HullCollision(CKD_PhysicsComponent& v) {
  v.m_iNumOfColliData = 0;
  int order[4], mask[4], plan[CKD_PhysicsComponent::kHullPoints];
  if (!v.m_bHullValid) v.UpdateColliPoints();
  v.SelectColliPoints(order, mask, plan);
  int hit = 0;
  for (int i = 0; i < CKD_PhysicsComponent::kHullPoints; ++i)
    if (plan[i] < 0) hit |= HullPointCollision(v, i, plan[i] == -1);
  for (int i = 0; i < CKD_PhysicsComponent::kHullPoints; ++i)
    if (plan[i] >= 0 && plan[i] != i) CopyContact(v.m_aoHullGround[i], v.m_aoHullGround[plan[i]]);
  // The lower edges against the track's sides need the AI pilot's track
  // sample; they are tested once the pilot exists.
  return hit != 0;
}

int CKD_ObstacleManager::HullPointCollision(CKD_PhysicsComponent& v, int i, bool borderOnly) {
  if (i < 0 || i >= CKD_PhysicsComponent::kHullPoints) {
    Physics::Report("i_iVertexIndex < 12", "CKD_ObstacleManager::RecoveryBBoxStart", "i_iVertexIndex out of bound!");
    return 0;
  }
  if (!v.m_bHullValid) v.UpdateColliPoints();
  const GVector3& p = v.m_avColliPointsWorld[i];
  CKD_StcTriangle& c = v.m_aoHullGround[i];
  // A contact left far behind (after a reset) starts again from a
  // neighbour's, so that it never walks across the whole map.
  if ((c.m_vPos - p).Length2() > 16.0f) {
    for (int n : kReseedOrder[i]) {
      const CKD_StcTriangle& other = v.m_aoHullGround[n];
      if (other.m_iTriIndex >= 0 && (other.m_vPos - p).Length2() <= 16.0f) {
        CopyContact(c, other);
        break;
      }
    }
  }
  int result = 0;
  if (c.MoveTo(p)) {
    if (c.m_fDepth > 0.0f) {
      v.GetFreeColliData(1, c.m_vPos, GVector3(0.0f, 1.0f, 0.0f), v.m_avColliPointsRel[i],
                         MaterialOf(v, c.m_oTriangle.TerrainType()), i, c.m_fDepth);
      result = 3;
    } else {
      result = 2;
    }
    const GVector3 at(c.m_vPos.x, v.m_vReferencePoint.y, c.m_vPos.z);
    v.GetFreeColliData(2, at, c.m_vBorderNormal, at - v.m_vReferencePoint, MaterialOf(v, c.m_iBorderMaterial), i,
                       0.0f);
  } else if (!borderOnly && c.m_fDepth > 0.0f) {
    v.GetFreeColliData(1, c.m_vPos, c.m_oTriangle.m_vNormal, v.m_avColliPointsRel[i],
                       MaterialOf(v, c.m_oTriangle.TerrainType()), i, c.m_fDepth);
    result = 1;
  }
  c.PushTowardCentre(0.05f);
  return result;
}
