// IKD_RiderGround: the track under a fallen rider's body. The fall body
// asks it, from where it last was, about probe points: how deep a point is
// below the ground (negative above it), and, when the way there crosses a
// wall, the wall's normal on the ground plane and how far the point lies
// behind it. CKD_RiderTrackGround answers from the track's adjacency map;
// tests fake it.
#pragma once

#include "orv/GVector.h"

struct SKD_GroundProbe {
  float m_fDepth = -1e9f;  // ground height - point height
  bool m_bWall = false;
  float m_fNormalX = 0.0f;  // the wall's normal (x, z), unit length
  float m_fNormalZ = 0.0f;
  float m_fPush = 0.0f;  // distance behind the wall along the normal
};

class IKD_RiderGround {
 public:
  virtual ~IKD_RiderGround() = default;
  // Puts the walker under a position (the fall begins there).
  virtual void Place(const ORV::GVector3& position) = 0;
  // Moves the walker along with the body (after each step).
  virtual void Follow(const ORV::GVector3& position) = 0;
  virtual SKD_GroundProbe Probe(const ORV::GVector3& point) = 0;
  // The first ground or wall hit on the segment; false when none.
  virtual bool Segment(const ORV::GVector3& from, const ORV::GVector3& to, ORV::GVector3& hit) = 0;
  // The track's terrain type under the walker (the dust of a slide); its
  // surface class is the material the physics' terrain table binds it to.
  virtual int TerrainType() = 0;
};
