// ORV::SVertexData: one vertex of a mesh decoded from all its streams into
// a single record, every component the engine knows (zero when no stream
// provides it). A record is zero-filled before decoding, so two decodings
// of equal vertices are equal byte for byte; mesh processing compares and
// merges vertices through it.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/render/VertexBuffer.h"

namespace ORV {

struct alignas(16) SVertexData {
  float tangents[4][4];
  float binormals[4][4];
  float position[3];
  float normal[3];
  uint32_t color;  // red bits 16-23, green 8-15, blue 0-7, alpha 24-31
  float uv[8][2];
  float weights[8];  // as GetW writes them (four used)
  uint8_t indices[8];  // as GetI writes them (four used)

  SVertexData() { std::memset(this, 0, sizeof *this); }
  // Decodes vertex i from the streams the accessor has bound.
  void Decode(const CMeshStreamAccessor& streams, unsigned i);
  bool operator==(const SVertexData& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

}  // namespace ORV
