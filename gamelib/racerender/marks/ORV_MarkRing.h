// ORV_MarkRing: the vertex storage the mark managers share: two buffers of
// the same vertices (one drawn while the other is written), each split in
// two halves with their vertex maps, a quad counter and a wrapped flag per
// buffer, and the typed writes of one vertex.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/racerender/marks/SKD_MarkQuad.h"

class ORV_MarkRing {
 public:
  unsigned GetRingLength() const { return m_uN; }
  unsigned GetHalfLength() const { return m_uH; }
  unsigned GetVertexCount() const { return m_uV; }
  unsigned GetHalfVertexCount() const { return m_uE; }
  unsigned GetStride() const { return m_uStride; }
  unsigned GetCurrentBuffer() const { return m_uCurrent; }
  unsigned GetCounter(unsigned buffer) const { return buffer < 2 ? m_auCounter[buffer] : 0; }
  bool HasWrapped(unsigned buffer) const { return buffer < 2 && m_abWrapped[buffer] != 0; }
  const std::vector<uint16_t>& GetIndices() const { return m_auIndices; }
  const uint8_t* GetVertexData(unsigned buffer) const { return buffer < 2 ? m_aaVertices[buffer].data() : nullptr; }

  // Vertex i of a buffer (no checks beyond the buffer's size: out of range
  // reads answer zeros).
  ORV::GVector3 GetPosition(unsigned buffer, unsigned i) const;
  ORV::GVector2 GetUV(unsigned buffer, unsigned i) const;
  uint32_t GetColour(unsigned buffer, unsigned i) const;

  // Counters, wrapped flags and the previous quad to 0; every vertex of
  // both buffers to the origin with the reset colour.
  void Reset();

 protected:
  // Sizes the storage; the maps are half 0 = 0..E-1, half 1 = E..2E-1.
  void Allocate(unsigned n, unsigned halfVertices, unsigned stride, uint32_t resetColour);
  uint8_t* Vertex(unsigned buffer, unsigned i) { return m_aaVertices[buffer].data() + static_cast<size_t>(i) * m_uStride; }
  void SetVertex(unsigned buffer, unsigned i, const ORV::GVector3& p, const ORV::GVector2& uv, uint32_t colour);
  void SetPosition(unsigned buffer, unsigned i, const ORV::GVector3& p);
  void SetColour(unsigned buffer, unsigned i, uint32_t colour);
  int32_t Map(unsigned half, unsigned i) const { return half == 0 ? m_aiMap0[i] : m_aiMap1[i]; }
  // Counter c of the buffer one further; N wraps it to 0.
  void Advance(unsigned buffer);

  unsigned m_uN = 0, m_uH = 0, m_uV = 0, m_uE = 0, m_uStride = 0;
  unsigned m_uCurrent = 0;
  unsigned m_auCounter[2] = {0, 0};
  uint8_t m_abWrapped[2] = {0, 0};
  uint32_t m_uResetColour = 0;
  std::vector<int32_t> m_aiMap0, m_aiMap1;
  std::vector<uint8_t> m_aaVertices[2];
  std::vector<uint16_t> m_auIndices;
};
