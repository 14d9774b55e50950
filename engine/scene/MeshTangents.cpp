// Tangent and binormal streams rebuilt from a mesh's positions, normals and
// texture coordinates. Every triangle corner yields a frame: the surface
// directions along which v and u grow, made perpendicular to the corner's
// normal. Corners that share position, texture coordinates, normal and a
// close frame are averaged into one record (found through a map ordered by
// a key of the vertex data, so only nearby keys are compared); mirrored
// mappings stay apart because their frames differ. Each vertex then gets
// its record's frame with the handedness in w.
#include <cmath>
#include <map>
#include <vector>

#include "engine/scene/Mesh.h"

namespace ORV {

// One tangent-frame record (21 words): the vertex data it stands for, the
// latest directions and the sums they were averaged from, and its number.
struct STangentSpaceData {
  GVector3 position;
  float uv[2];
  GVector3 normal;
  GVector3 vDirection;
  GVector3 uDirection;
  GVector3 vSum;
  GVector3 uSum;
  uint32_t number;

  float Key() const {
    const float key = position * position + uv[0] * uv[0] + uv[1] * uv[1] + normal * normal;
    // A key that is not a number would break the map's order.
    return key == key ? key : 0.0f;
  }
};
static_assert(sizeof(STangentSpaceData) == 21 * 4);

namespace {

float TangentDot(const GVector3& a, const GVector3& b) { return a * b; }

GVector3 TangentNormalised(const GVector3& v) { return v * (1.0f / std::sqrt(TangentDot(v, v))); }

GVector3 TangentCross(const GVector3& a, const GVector3& b) {
  return GVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool TangentClose(const GVector3& a, const GVector3& b, float tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// d made perpendicular to n (n as stored) and normalised; false when too
// little of it is left.
bool TangentPerpendicular(GVector3& d, const GVector3& n, float epsilon) {
  d = d - n * TangentDot(n, d);
  const float length2 = TangentDot(d, d);
  if (!(length2 >= epsilon)) return false;
  d *= 1.0f / std::sqrt(length2);
  return true;
}

struct TangentCorner {
  GVector3 position;
  float u, v;
  GVector3 normal;
};

}  // namespace

bool CMesh::RecomputeTangentAndBinormalStreams(float directionTolerance, float epsilon) {
  if (m_ePrimitiveType != MESHPRIMITIVE_TRIANGLELIST && m_ePrimitiveType != MESHPRIMITIVE_TRIANGLEFAN &&
      m_ePrimitiveType != MESHPRIMITIVE_TRIANGLESTRIP)
    return false;
  // The triangles' vertex numbers, all checked before anything is written.
  std::vector<unsigned> indexValues;
  if (m_pIndexBuffer) {
    const void* data = m_pIndexBuffer->Lock(BUFFERLOCK_READONLY);
    if (!data) return false;
    for (unsigned i = 0; i < m_uNumIndices; ++i) indexValues.push_back(GetVertexIndex(i, data));
    m_pIndexBuffer->Unlock();
  }
  std::vector<unsigned> triangles;
  const unsigned primitives = GetNumPrimitives();
  for (unsigned p = 0; p < primitives; ++p) {
    unsigned v[3];
    GetPrimitiveElem(p, v, 0, nullptr);
    for (unsigned k = 0; k < 3; ++k) {
      if (m_pIndexBuffer) v[k] = v[k] < indexValues.size() ? indexValues[v[k]] : m_uNumVertices;
      if (v[k] >= m_uNumVertices) return false;
      triangles.push_back(v[k]);
    }
  }

  using A = CMeshStreamAccessor;
  CMeshStreamAccessor streams;
  streams.Bind(m_apVertexBuffers, m_uNumVertices);
  const IVertexBuffer* normals = streams.GetStream(A::N);
  if (!normals) return false;
  const IVertexBuffer* positions = streams.GetStream(A::XYZ);
  const IVertexBuffer* uvs = streams.GetStream(A::U0V0);  // set 0 for every channel
  auto corner = [&](unsigned vertex) {
    TangentCorner c{GVector3(0, 0, 0), 0, 0, GVector3(0, 0, 0)};
    if (positions) positions->GetXYZ(vertex, c.position.x, c.position.y, c.position.z);
    if (uvs) uvs->GetU0V0(vertex, c.u, c.v);
    normals->GetN(vertex, c.normal.x, c.normal.y, c.normal.z);
    return c;
  };
  const float a = directionTolerance, b = epsilon;

  // Shared by all channels: the records, the record of each corner in walk
  // order, and the records by key.
  std::vector<STangentSpaceData> records;
  std::vector<uint32_t> corners;
  std::multimap<float, uint32_t> byKey;

  typedef void (IVertexBuffer::*Set4)(unsigned, float, float, float, float);
  static const Set4 kSetT[4] = {&IVertexBuffer::SetT0, &IVertexBuffer::SetT1, &IVertexBuffer::SetT2,
                                &IVertexBuffer::SetT3};
  static const Set4 kSetB[4] = {&IVertexBuffer::SetB0, &IVertexBuffer::SetB1, &IVertexBuffer::SetB2,
                                &IVertexBuffer::SetB3};
  // (centre, A, B) of each triangle's corners, as positions in the triangle.
  static const unsigned kCorners[3][3] = {{1, 0, 2}, {2, 1, 0}, {0, 2, 1}};

  for (unsigned k = 0; k < 4; ++k) {
    IVertexBuffer* tangents = streams.GetStream(static_cast<A::eComponent>(A::T0 + k));
    IVertexBuffer* binormals = streams.GetStream(static_cast<A::eComponent>(A::B0 + k));
    if (!streams.GetStream(static_cast<A::eComponent>(A::U0V0 + k)) || (!tangents && !binormals)) continue;

    for (size_t t = 0; t < triangles.size(); t += 3) {
      for (const auto& order : kCorners) {
        const TangentCorner c = corner(triangles[t + order[0]]);
        const TangentCorner na = corner(triangles[t + order[1]]);
        const TangentCorner nb = corner(triangles[t + order[2]]);
        const GVector3 pa = na.position - c.position, pb = nb.position - c.position;
        const float ua = na.u - c.u, va = na.v - c.v, ub = nb.u - c.u, vb = nb.v - c.v;
        float vDen = ua * vb - va * ub, uDen = va * ub - ua * vb;
        if (!(std::fabs(vDen) >= b)) vDen = 1.0f;
        if (!(std::fabs(uDen) >= b)) uDen = 1.0f;
        GVector3 vDir = (pb * ua - pa * ub) * (1.0f / vDen);
        GVector3 uDir = (pb * va - pa * vb) * (1.0f / uDen);
        const bool vOk = TangentPerpendicular(vDir, c.normal, b);
        const bool uOk = TangentPerpendicular(uDir, c.normal, b);
        if (vOk && !uOk) uDir = TangentCross(c.normal, vDir);
        if (uOk && !vOk) vDir = TangentCross(uDir, c.normal);
        if (!vOk && !uOk) {
          vDir = GVector3(1, 0, 0);
          uDir = GVector3(0, 0, 1);
        }

        STangentSpaceData probe{c.position, {c.u, c.v}, c.normal, vDir, uDir, vDir, uDir, 0};
        const float key = probe.Key();
        uint32_t found = UINT32_MAX;
        for (auto it = byKey.lower_bound(key - b), end = byKey.upper_bound(key + b); it != end; ++it) {
          STangentSpaceData& r = records[it->second];
          if (TangentClose(r.position, c.position, b) && std::fabs(r.uv[0] - c.u) < b &&
              std::fabs(r.uv[1] - c.v) < b && TangentClose(r.normal, c.normal, b) &&
              TangentClose(r.vDirection, vDir, a) && TangentClose(r.uDirection, uDir, a)) {
            r.vSum += vDir;
            r.uSum += uDir;
            if (TangentDot(r.vSum, r.vSum) > b) r.vDirection = TangentNormalised(r.vSum);
            if (TangentDot(r.uSum, r.uSum) > b) r.uDirection = TangentNormalised(r.uSum);
            found = r.number;
            break;
          }
        }
        if (found == UINT32_MAX) {
          probe.number = found = static_cast<uint32_t>(records.size());
          records.push_back(probe);
          byKey.emplace(key, found);
        }
        corners.push_back(found);
      }
    }

    for (STangentSpaceData& r : records) {
      GVector3& s = r.vSum;
      GVector3& q = r.uSum;
      const bool sShort = TangentDot(s, s) < b, qShort = TangentDot(q, q) < b;
      if (sShort && qShort) {
        s = GVector3(1, 0, 0);
        q = GVector3(0, 0, 1);
      } else if (sShort) {
        s = TangentCross(q, r.normal);
      } else if (qShort) {
        q = TangentCross(r.normal, s);
      }
      s = TangentDot(s, s) > b ? TangentNormalised(s) : GVector3(1, 0, 0);
      q = TangentDot(q, q) > b ? TangentNormalised(q) : GVector3(0, 0, 1);
    }

    // The corner list is read from its start for every channel.
    size_t next = 0;
    for (size_t t = 0; t < triangles.size(); t += 3)
      for (const auto& order : kCorners) {
        const unsigned vertex = triangles[t + order[0]];
        const STangentSpaceData& r = records[corners[next++]];
        const float w = TangentDot(r.uSum, TangentCross(r.normal, r.vSum)) > 0.0f ? 1.0f : -1.0f;
        if (tangents) (tangents->*kSetT[k])(vertex, r.vSum.x, r.vSum.y, r.vSum.z, w);
        if (binormals) (binormals->*kSetB[k])(vertex, r.uSum.x, r.uSum.y, r.uSum.z, w);
      }
  }
  return true;
}

}  // namespace ORV
