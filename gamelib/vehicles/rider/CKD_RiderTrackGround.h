// CKD_RiderTrackGround: the ground of a fallen rider on the track's
// adjacency map. A walker follows the body from triangle to triangle;
// probes walk a copy of it to their point and answer the ground's depth
// there and, when a border stops them, the border's normal and how far
// the point lies beyond it.
#pragma once

#include "gamelib/vehicles/rider/IKD_RiderGround.h"
#include "libs/physics/AdjMap.h"

class CKD_RiderTrackGround : public IKD_RiderGround {
 public:
  explicit CKD_RiderTrackGround(const CKD_AdjMap* map) : m_pMap(map) {}

  void Place(const ORV::GVector3& position) override;
  void Follow(const ORV::GVector3& position) override;
  SKD_GroundProbe Probe(const ORV::GVector3& point) override;
  bool Segment(const ORV::GVector3& from, const ORV::GVector3& to, ORV::GVector3& hit) override;
  int TerrainType() override;
  bool IsPlaced() const { return m_bPlaced; }

 private:
  const CKD_AdjMap* m_pMap;
  CKD_StcTriangle m_oWalker;
  bool m_bPlaced = false;
};
