/*
 * Answers ground queries by walking the adjacency map's triangles from the last known position, so
 * Place must have succeeded before Follow, Probe or TerrainType give more than defaults, while
 * Segment needs only the map.
 */
#include "gamelib/vehicles/rider/CKD_RiderTrackGround.h"

void CKD_RiderTrackGround::Place(const ORV::GVector3& position) {
  m_bPlaced = m_pMap && m_oWalker.Locate(position.x, position.z, m_pMap);
  if (m_bPlaced) m_oWalker.MoveTo(position);
}

void CKD_RiderTrackGround::Follow(const ORV::GVector3& position) {
  if (m_bPlaced) m_oWalker.MoveTo(position);
}

SKD_GroundProbe CKD_RiderTrackGround::Probe(const ORV::GVector3& point) {
  SKD_GroundProbe r;
  if (!m_bPlaced) return r;
  CKD_StcTriangle walker(m_oWalker);
  const bool border = walker.MoveTo(point);
  r.m_fDepth = walker.m_fDepth;
  if (border) {
    const ORV::GVector3& n = walker.m_vBorderNormal;
    // Distance from the point back to the stop along the normal: with normal (1, 0), a stop at x =
    // 10 and a point at x = 9.5 it is 0.5. Zero or less reports no wall.
    const float push = (walker.m_vPos.x - point.x) * n.x + (walker.m_vPos.z - point.z) * n.z;
    if (push > 0.0f) {
      r.m_bWall = true;
      r.m_fNormalX = n.x;
      r.m_fNormalZ = n.z;
      r.m_fPush = push;
    }
  }
  return r;
}

bool CKD_RiderTrackGround::Segment(const ORV::GVector3& from, const ORV::GVector3& to, ORV::GVector3& hit) {
  if (!m_pMap) return false;
  CollisionContact c{};
  c.m_vA = from;
  c.m_vB = to;
  if (m_pMap->FindNearestSegmentHit(c) < 0 || !c.m_bHit) return false;
  hit = c.m_vHitPoint;
  return true;
}

int CKD_RiderTrackGround::TerrainType() { return m_bPlaced ? m_oWalker.m_oTriangle.TerrainType() : 0; }
