/*
 * Lays quads into the ring, feeding two vertex copies in turn. Each AddQuad switches to the other
 * copy, which missed the previous quad, so WriteQuad runs twice: for the remembered quad, then for
 * the new one. The remembered corners also give GetEnd its answer. While the ring length is 0,
 * AddQuad does nothing.
 */
#include "gamelib/racerender/marks/ORV_SkidManager.h"

#include <cstring>

bool ORV_SkidManager::Init(unsigned ringLength, bool furrow) {
  // The index list is 16-bit; 2 quads is the smallest ring with two halves.
  if (ringLength < 2 || ringLength > 16000) return false;
  m_bFurrow = furrow;
  const unsigned h = ringLength / 2;
  const unsigned e = 2 * h + 2;
  Allocate(ringLength, e, furrow ? MarkLayout::kSurfaceStride : MarkLayout::kSkidStride, 0);
  m_auIndices.clear();
  // With 4 quads, h is 2 and e is 6: the list runs 0 to 5, then 5 and 6 as the join, then 6 to 11.
  for (unsigned i = 0; i < e; ++i) m_auIndices.push_back(static_cast<uint16_t>(i));
  m_auIndices.push_back(static_cast<uint16_t>(e - 1));
  m_auIndices.push_back(static_cast<uint16_t>(e));
  for (unsigned i = e; i < 2 * e; ++i) m_auIndices.push_back(static_cast<uint16_t>(i));
  m_uCurrent = 0;
  Reset();
  return true;
}

void ORV_SkidManager::Reset() {
  ORV_MarkRing::Reset();
  for (auto& p : m_avPrevPos) p = ORV::GVector3(0, 0, 0);
  for (auto& t : m_avPrevUV) t = ORV::GVector2(0, 0);
  std::memset(m_auPrevColour, 0, sizeof m_auPrevColour);
  m_vStart = ORV::GVector3(0, 0, 0);
  m_bStarted = false;
}

namespace {
// The middle of a quad's far edge, the one it adds to the strip.
ORV::GVector3 FarEdge(const ORV::GVector3* p) { return (p[2] + p[3]) * 0.5f; }
}  // namespace

bool ORV_SkidManager::GetStart(ORV::GVector3& at) const {
  if (m_bStarted) at = m_vStart;
  return m_bStarted;
}

bool ORV_SkidManager::GetEnd(ORV::GVector3& at) const {
  if (m_bStarted) at = FarEdge(m_avPrevPos);
  return m_bStarted;
}

void ORV_SkidManager::AddQuad(const ORV::GVector3* positions, const ORV::GVector2* uvs, const uint32_t* colours) {
  if (m_uN == 0) return;
  // A strip begins where its picture does: the quad that joins it to the
  // last one ends on the picture's first row.
  if (!m_bStarted || (uvs[2].y == 0.0f && uvs[3].y == 0.0f)) {
    m_vStart = FarEdge(positions);
    m_bStarted = true;
  }
  m_uCurrent ^= 1u;
  const unsigned b = m_uCurrent;
  // An empty copy has no strip to continue, so it takes the new quad twice.
  if (m_auCounter[b] == 0 && !m_abWrapped[b])
    WriteQuad(b, positions, uvs, colours);
  else
    WriteQuad(b, m_avPrevPos, m_avPrevUV, m_auPrevColour);
  WriteQuad(b, positions, uvs, colours);
  for (int i = 0; i < 4; ++i) {
    m_avPrevPos[i] = positions[i];
    m_avPrevUV[i] = uvs[i];
    m_auPrevColour[i] = colours[i];
  }
}

void ORV_SkidManager::WriteQuad(unsigned b, const ORV::GVector3* p, const ORV::GVector2* uv, const uint32_t* c) {
  const unsigned count = m_auCounter[b];
  if (count == 0 && !m_abWrapped[b]) {
    for (unsigned k = 0; k < 4; ++k) SetVertex(b, Map(0, k), p[k], uv[k], c[k]);
    // Unused vertices sit on the last corner, so their triangles have no area and draw nothing.
    for (unsigned i = 4; i < m_uV; ++i) SetPosition(b, i, p[3]);
  } else if (count == m_uN - 1) {
    // The last quad adds just its far edge, then blanks the whole first half, where the next quads
    // land.
    const unsigned slot = 2 * (count % m_uH) + 2;
    SetVertex(b, Map(1, slot), p[2], uv[2], c[2]);
    SetVertex(b, Map(1, slot + 1), p[3], uv[3], c[3]);
    for (unsigned i = slot + 2; i < m_uE; ++i) SetPosition(b, Map(1, i), p[3]);
    for (unsigned i = 0; i < m_uE; ++i) SetColour(b, Map(0, i), 0);
    SetColour(b, Map(1, 0), 0);
    SetColour(b, Map(1, 1), 0);
  } else {
    const unsigned half = count < m_uH ? 0 : 1;
    const unsigned s = 2 * (count % m_uH);
    // Blanks the other half as far as this one is filled. With m_uH 2 and m_uE 6, count 1 gives s
    // 2: colours 0 to 5 are cleared there and the corners go to 2 to 5 here.
    for (unsigned i = 0; i < s + 4 && i < m_uE; ++i) SetColour(b, Map(1 - half, i), 0);
    for (unsigned k = 0; k < 4; ++k) SetVertex(b, Map(half, s + k), p[k], uv[k], c[k]);
    for (unsigned i = s + 4; i < m_uE; ++i) SetPosition(b, Map(half, i), p[3]);
  }
  Advance(b);
}
