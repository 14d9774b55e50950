/*
 * Appends stamps to a list kept in two copies that are written in turn. AddStamp switches copy,
 * writes the remembered stamp that this copy missed, then the new one; a copy that is still empty
 * takes the new stamp twice. Nothing is overwritten, so a full copy ignores further writes until
 * Reset.
 */
#include "gamelib/racerender/marks/ORV_StampManager.h"

#include <cstring>

bool ORV_StampManager::Init(unsigned stamps) {
  if (stamps < 1 || stamps > 5000) return false;  // 16-bit indices
  Allocate(stamps, 6 * stamps, MarkLayout::kSurfaceStride, 0x00FFFFFFu);
  m_auIndices.clear();
  for (unsigned i = 0; i < m_uV; ++i) m_auIndices.push_back(static_cast<uint16_t>(i));
  m_uCurrent = 0;
  Reset();
  return true;
}

void ORV_StampManager::Reset() {
  ORV_MarkRing::Reset();
  for (auto& p : m_avPrevPos) p = ORV::GVector3(0, 0, 0);
  for (auto& t : m_avPrevUV) t = ORV::GVector2(0, 0);
  std::memset(m_auPrevColour, 0, sizeof m_auPrevColour);
}

void ORV_StampManager::AddStamp(const ORV::GVector3* corners, const ORV::GVector2* uvs, const uint32_t* colours) {
  if (m_uN == 0) return;
  m_uCurrent ^= 1u;
  const unsigned b = m_uCurrent;
  if (m_auCounter[b] == 0 && !m_abWrapped[b])
    WriteStamp(b, corners, uvs, colours);
  else
    WriteStamp(b, m_avPrevPos, m_avPrevUV, m_auPrevColour);
  WriteStamp(b, corners, uvs, colours);
  for (int i = 0; i < 4; ++i) {
    m_avPrevPos[i] = corners[i];
    m_avPrevUV[i] = uvs[i];
    m_auPrevColour[i] = colours[i];
  }
}

void ORV_StampManager::WriteStamp(unsigned b, const ORV::GVector3* p, const ORV::GVector2* uv, const uint32_t* c) {
  if (m_abWrapped[b]) return;  // full until the race resets the manager
  static const unsigned kOrder[6] = {0, 1, 2, 1, 3, 2};
  const unsigned first = 6 * m_auCounter[b];
  // Stamps share no vertices: each takes six, as two triangles that meet along corners 1 and 2.
  // The second stamp fills 6 to 11, and everything from 12 on collapses onto its last corner, so
  // it stays invisible.
  for (unsigned k = 0; k < 6; ++k) SetVertex(b, Map(0, first + k), p[kOrder[k]], uv[kOrder[k]], c[kOrder[k]]);
  for (unsigned i = first + 6; i < m_uE; ++i) SetPosition(b, Map(0, i), p[3]);
  Advance(b);
}
