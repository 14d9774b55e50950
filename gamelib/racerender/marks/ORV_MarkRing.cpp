/*
 * Keeps two equal vertex buffers as raw bytes, with position, UV and colour at offsets from
 * MarkLayout. Allocate sizes everything and then resets it; after that the setters write through
 * Vertex() and the getters copy back out. Each buffer has its own quad counter and wrapped flag,
 * so the two can stand at different points of the ring.
 */
#include "gamelib/racerender/marks/ORV_MarkRing.h"

#include <cstring>

namespace {

// Copied bytewise, so the target in the byte array needs no float alignment.
void PutMarkFloats(uint8_t* at, const float* v, unsigned n) { std::memcpy(at, v, n * sizeof(float)); }

}  // namespace

void ORV_MarkRing::Allocate(unsigned n, unsigned halfVertices, unsigned stride, uint32_t resetColour) {
  m_uN = n;
  m_uH = n / 2;
  m_uE = halfVertices;
  m_uV = 2 * halfVertices;
  m_uStride = stride;
  m_uResetColour = resetColour;
  m_aiMap0.resize(m_uE);
  m_aiMap1.resize(m_uE);
  // With 4 vertices to a half, map 0 holds 0 to 3 and map 1 holds 4 to 7.
  for (unsigned i = 0; i < m_uE; ++i) {
    m_aiMap0[i] = static_cast<int32_t>(i);
    m_aiMap1[i] = static_cast<int32_t>(m_uE + i);
  }
  for (auto& b : m_aaVertices) b.assign(static_cast<size_t>(m_uV) * stride, 0);
  // Surface layouts: an upward normal and a tangent along x.
  if (stride == MarkLayout::kSurfaceStride) {
    const float normal[3] = {0, 1, 0}, tangent[4] = {1, 0, 0, 1};
    for (unsigned b = 0; b < 2; ++b)
      for (unsigned i = 0; i < m_uV; ++i) {
        PutMarkFloats(Vertex(b, i) + MarkLayout::kNormal, normal, 3);
        PutMarkFloats(Vertex(b, i) + MarkLayout::kTangent, tangent, 4);
      }
  }
  // Comes last, since it walks buffers that must already have their size; it leaves the normals
  // and tangents alone.
  Reset();
}

void ORV_MarkRing::Reset() {
  m_auCounter[0] = m_auCounter[1] = 0;
  m_abWrapped[0] = m_abWrapped[1] = 0;
  for (unsigned b = 0; b < 2; ++b)
    for (unsigned i = 0; i < m_uV; ++i) {
      SetPosition(b, i, ORV::GVector3(0, 0, 0));
      SetColour(b, i, m_uResetColour);
    }
}

// Unlike the getters, the setters do not check buffer or i; the caller keeps them in range.
void ORV_MarkRing::SetPosition(unsigned buffer, unsigned i, const ORV::GVector3& p) {
  const float f[3] = {p.x, p.y, p.z};
  PutMarkFloats(Vertex(buffer, i) + MarkLayout::kPosition, f, 3);
}

void ORV_MarkRing::SetColour(unsigned buffer, unsigned i, uint32_t colour) {
  std::memcpy(Vertex(buffer, i) + MarkLayout::kColour, &colour, 4);
}

void ORV_MarkRing::SetVertex(unsigned buffer, unsigned i, const ORV::GVector3& p, const ORV::GVector2& uv,
                             uint32_t colour) {
  SetPosition(buffer, i, p);
  const float f[2] = {uv.x, uv.y};
  PutMarkFloats(Vertex(buffer, i) + MarkLayout::kUV, f, 2);
  SetColour(buffer, i, colour);
}

void ORV_MarkRing::Advance(unsigned buffer) {
  // With a length of 4 the counter goes 0, 1, 2, 3, 0; the flag set at the wrap outlasts later
  // advances.
  if (++m_auCounter[buffer] >= m_uN) {
    m_abWrapped[buffer] = 1;
    m_auCounter[buffer] = 0;
  }
}

ORV::GVector3 ORV_MarkRing::GetPosition(unsigned buffer, unsigned i) const {
  float f[3] = {0, 0, 0};
  if (buffer < 2 && i < m_uV) std::memcpy(f, m_aaVertices[buffer].data() + static_cast<size_t>(i) * m_uStride + MarkLayout::kPosition, sizeof f);
  return ORV::GVector3(f[0], f[1], f[2]);
}

ORV::GVector2 ORV_MarkRing::GetUV(unsigned buffer, unsigned i) const {
  float f[2] = {0, 0};
  if (buffer < 2 && i < m_uV) std::memcpy(f, m_aaVertices[buffer].data() + static_cast<size_t>(i) * m_uStride + MarkLayout::kUV, sizeof f);
  return ORV::GVector2(f[0], f[1]);
}

uint32_t ORV_MarkRing::GetColour(unsigned buffer, unsigned i) const {
  uint32_t c = 0;
  if (buffer < 2 && i < m_uV) std::memcpy(&c, m_aaVertices[buffer].data() + static_cast<size_t>(i) * m_uStride + MarkLayout::kColour, 4);
  return c;
}
