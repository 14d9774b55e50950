/*
 * Gathers one vertex from the separate streams of a mesh into a single flat record. A component is
 * fetched only when the accessor has a stream for it, through that stream's typed getter, so
 * absent ones keep the zero written at the start.
 */
#include "engine/scene/VertexData.h"

namespace ORV {

namespace {

// The fraction is dropped, not rounded: 0.5 gives 127.5 and so 127, while 1.0 gives 255.
uint32_t VertexDataColorByte(float channel) { return static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int>(channel * 255.0f))); }

}  // namespace

void SVertexData::Decode(const CMeshStreamAccessor& streams, unsigned i) {
  // Clears the padding after the last field too, since operator== compares raw bytes, and wipes
  // the previous vertex when a record is reused.
  std::memset(this, 0, sizeof *this);
  using A = CMeshStreamAccessor;
  if (const IVertexBuffer* b = streams.GetStream(A::XYZ)) b->GetXYZ(i, position[0], position[1], position[2]);
  if (const IVertexBuffer* b = streams.GetStream(A::N)) b->GetN(i, normal[0], normal[1], normal[2]);
  if (const IVertexBuffer* b = streams.GetStream(A::C)) {
    float c[4];
    b->GetC(i, c[0], c[1], c[2], c[3]);
    // Red 1, green 0.5, blue 0 and alpha 1 pack to 0xFFFF7F00.
    color = (VertexDataColorByte(c[0]) << 16) | (VertexDataColorByte(c[1]) << 8) | VertexDataColorByte(c[2]) |
            (VertexDataColorByte(c[3]) << 24);
  }
  typedef void (IVertexBuffer::*Get2)(unsigned, float&, float&) const;
  static const Get2 kUv[8] = {&IVertexBuffer::GetU0V0, &IVertexBuffer::GetU1V1, &IVertexBuffer::GetU2V2,
                              &IVertexBuffer::GetU3V3, &IVertexBuffer::GetU4V4, &IVertexBuffer::GetU5V5,
                              &IVertexBuffer::GetU6V6, &IVertexBuffer::GetU7V7};
  // Needs U0V0 to U7V7 to be consecutive in eComponent and in the order of kUv; the loop over T0
  // and B0 below needs the same of its tables.
  for (unsigned k = 0; k < 8; ++k)
    if (const IVertexBuffer* b = streams.GetStream(static_cast<A::eComponent>(A::U0V0 + k))) (b->*kUv[k])(i, uv[k][0], uv[k][1]);
  if (const IVertexBuffer* b = streams.GetStream(A::W)) b->GetW(i, weights);
  if (const IVertexBuffer* b = streams.GetStream(A::I)) b->GetI(i, indices);
  typedef void (IVertexBuffer::*Get4)(unsigned, float&, float&, float&, float&) const;
  static const Get4 kT[4] = {&IVertexBuffer::GetT0, &IVertexBuffer::GetT1, &IVertexBuffer::GetT2, &IVertexBuffer::GetT3};
  static const Get4 kB[4] = {&IVertexBuffer::GetB0, &IVertexBuffer::GetB1, &IVertexBuffer::GetB2, &IVertexBuffer::GetB3};
  for (unsigned k = 0; k < 4; ++k) {
    if (const IVertexBuffer* b = streams.GetStream(static_cast<A::eComponent>(A::T0 + k)))
      (b->*kT[k])(i, tangents[k][0], tangents[k][1], tangents[k][2], tangents[k][3]);
    if (const IVertexBuffer* b = streams.GetStream(static_cast<A::eComponent>(A::B0 + k)))
      (b->*kB[k])(i, binormals[k][0], binormals[k][1], binormals[k][2], binormals[k][3]);
  }
}

}  // namespace ORV
