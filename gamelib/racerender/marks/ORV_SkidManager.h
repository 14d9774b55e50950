// ORV_SkidManager: one strip of ground marks behind a wheel (the skid mark
// or a furrow). The strip is a fixed ring of N quads in two halves drawn as
// one triangle strip; each new quad is written over the oldest ones, and
// the half being overwritten is made transparent so that old marks vanish
// as the ring comes round. Two copies of the vertices take turns: the one
// just written is drawn while the next quad goes into the other.
//
// AddQuad runs on the render side, fed by the bike's pending quad at the
// synchronisation point.
#pragma once

#include "gamelib/racerender/marks/ORV_MarkRing.h"

class ORV_SkidManager : public ORV_MarkRing {
 public:
  // Ring length N (quads, at least 2); a furrow carries normals and
  // tangents. Builds the vertex maps, the index list (one strip for the
  // two halves joined by two degenerate triangles) and clears both
  // buffers.
  bool Init(unsigned ringLength, bool furrow);
  void AddQuad(const ORV::GVector3* positions, const ORV::GVector2* uvs, const uint32_t* colours);
  bool IsFurrow() const { return m_bFurrow; }
  void Reset();
  // Where the latest strip begins and where it ends now: the middle of
  // the edge it started from and of the newest edge; false before any
  // quad since the last reset.
  bool GetStart(ORV::GVector3& at) const;
  bool GetEnd(ORV::GVector3& at) const;

 private:
  void WriteQuad(unsigned buffer, const ORV::GVector3* p, const ORV::GVector2* uv, const uint32_t* c);

  ORV::GVector3 m_avPrevPos[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  ORV::GVector2 m_avPrevUV[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  uint32_t m_auPrevColour[4] = {0, 0, 0, 0};
  ORV::GVector3 m_vStart{0, 0, 0};
  bool m_bFurrow = false;
  bool m_bStarted = false;
};
