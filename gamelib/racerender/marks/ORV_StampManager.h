// ORV_StampManager: the imprints a crash leaves in sand and gravel, a
// fixed list of N stamps (two triangles each) in two alternately drawn
// copies. Once N stamps are down no more are taken until the race resets
// the manager.
#pragma once

#include "gamelib/racerender/marks/ORV_MarkRing.h"

class ORV_StampManager : public ORV_MarkRing {
 public:
  // Stamp count N (at least 1); the vertices start white and transparent.
  bool Init(unsigned stamps);
  void AddStamp(const ORV::GVector3* corners, const ORV::GVector2* uvs, const uint32_t* colours);
  void Reset();

 private:
  void WriteStamp(unsigned buffer, const ORV::GVector3* p, const ORV::GVector2* uv, const uint32_t* c);

  ORV::GVector3 m_avPrevPos[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  ORV::GVector2 m_avPrevUV[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  uint32_t m_auPrevColour[4] = {0, 0, 0, 0};
};
