#include "engine/scene/DebugShapeGeometry.h"

#include <cmath>

namespace ORV {

namespace {

constexpr float kDebugShapeDegToRad = 3.14159265358979f / 180.0f;

// Appends a triangle turned so that its face normal agrees with outward.
void EmitDebugTriangle(std::vector<SDebugShapeCorner>& out, const GVector3& a, const GVector3& b, const GVector3& c,
                       const GVector3& outward) {
  const GVector3 face = (b - a) ^ (c - a);
  GVector3 n = outward;
  if (n.Length2() > 0.0f) n.Normalize();
  if (face * outward < 0.0f) {
    out.push_back({a, n});
    out.push_back({c, n});
    out.push_back({b, n});
  } else {
    out.push_back({a, n});
    out.push_back({b, n});
    out.push_back({c, n});
  }
}

// Point k of a ring of the given segments: the first on +X, the next
// turning towards -Z.
GVector3 DebugRingPoint(float y, float radius, unsigned segments, unsigned k) {
  const float a = (360.0f / static_cast<float>(segments)) * static_cast<float>(k % segments) * kDebugShapeDegToRad;
  return GVector3(radius * std::cos(a), y, -radius * std::sin(a));
}

GVector3 DebugRadial(const GVector3& p) {
  GVector3 r(p.x, 0.0f, p.z);
  return r.Length2() > 0.0f ? r : GVector3(0.0f, 0.0f, 0.0f);
}

// A flat disc (fan around its centre) facing up or down.
void EmitDebugDisc(std::vector<SDebugShapeCorner>& out, float y, float radius, unsigned segments, bool up) {
  const GVector3 centre(0.0f, y, 0.0f);
  const GVector3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
  for (unsigned k = 0; k < segments; ++k)
    EmitDebugTriangle(out, centre, DebugRingPoint(y, radius, segments, k), DebugRingPoint(y, radius, segments, k + 1),
                      normal);
}

// The band between two rings of the same segments, two triangles a
// segment. A flat band (both rings at one height) faces flatUp's way.
void EmitDebugBand(std::vector<SDebugShapeCorner>& out, float y0, float r0, float y1, float r1, unsigned segments,
                   bool flatUp = true) {
  for (unsigned k = 0; k < segments; ++k) {
    const GVector3 a = DebugRingPoint(y0, r0, segments, k), b = DebugRingPoint(y0, r0, segments, k + 1);
    const GVector3 c = DebugRingPoint(y1, r1, segments, k), d = DebugRingPoint(y1, r1, segments, k + 1);
    const GVector3 mid = DebugRingPoint(0.0f, 1.0f, 2 * segments, 2 * k + 1);
    const GVector3 outward = y0 == y1 ? GVector3(0.0f, flatUp ? 1.0f : -1.0f, 0.0f) : DebugRadial(mid);
    EmitDebugTriangle(out, a, b, d, outward);
    EmitDebugTriangle(out, d, c, a, outward);
  }
}

// Joins two rings of different segments at one height (an annulus),
// walking both by angle: one triangle per segment of either ring.
void EmitDebugJoin(std::vector<SDebugShapeCorner>& out, float y, float r0, unsigned n0, float r1, unsigned n1,
                   bool up) {
  const GVector3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
  unsigned i = 0, j = 0;
  while (i < n0 || j < n1) {
    // Advance the ring whose next point comes first around the axis.
    const bool advanceInner = j >= n1 || (i < n0 && static_cast<float>(i + 1) / static_cast<float>(n0) <=
                                                        static_cast<float>(j + 1) / static_cast<float>(n1));
    const GVector3 a = DebugRingPoint(y, r0, n0, i), b = DebugRingPoint(y, r1, n1, j);
    if (advanceInner) {
      EmitDebugTriangle(out, a, DebugRingPoint(y, r0, n0, i + 1), b, normal);
      ++i;
    } else {
      EmitDebugTriangle(out, a, DebugRingPoint(y, r1, n1, j + 1), b, normal);
      ++j;
    }
  }
}

}  // namespace

std::vector<SDebugShapeCorner> BuildDebugBoxCorners() {
  static const float kCorner[8][3] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f},
                                      {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
                                      {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}};
  static const unsigned kOrder[36] = {0, 2, 3, 3, 1, 0, 4, 5, 7, 7, 6, 4, 0, 1, 5, 5, 4, 0,
                                      1, 3, 7, 7, 5, 1, 3, 2, 6, 6, 7, 3, 2, 0, 4, 4, 6, 2};
  std::vector<SDebugShapeCorner> out;
  out.reserve(36);
  for (unsigned c : kOrder) {
    const GVector3 p(kCorner[c][0], kCorner[c][1], kCorner[c][2]);
    // The box's stored normals are the table's own: ±1.5708 on Y.
    out.push_back({p, GVector3(0.0f, p.y < 0.0f ? -1.5708f : 1.5708f, 0.0f)});
  }
  return out;
}

std::vector<SDebugShapeCorner> BuildDebugSphereCorners() {
  auto round4 = [](float v) { return std::round(v * 10000.0f) / 10000.0f; };
  std::vector<GVector3> points;
  points.push_back(GVector3(0.0f, 0.0f, 1.0f));
  for (unsigned k = 1; k <= 7; ++k)
    for (unsigned j = 0; j < 16; ++j) {
      const float a = 22.5f * static_cast<float>(k) * kDebugShapeDegToRad;
      const float b = 22.5f * static_cast<float>(j) * kDebugShapeDegToRad;
      points.push_back(
          GVector3(round4(-std::sin(a) * std::sin(b)), round4(std::sin(a) * std::cos(b)), round4(std::cos(a))));
    }
  points.push_back(GVector3(0.0f, 0.0f, -1.0f));
  auto ring = [](unsigned k, unsigned j) { return 1 + 16 * (k - 1) + j % 16; };
  std::vector<SDebugShapeCorner> out;
  out.reserve(672);
  // Each point's normal is its position: emit with per-corner normals.
  auto tri = [&](unsigned a, unsigned b, unsigned c) {
    const GVector3 &pa = points[a], &pb = points[b], &pc = points[c];
    const bool flip = ((pb - pa) ^ (pc - pa)) * (pa + pb + pc) < 0.0f;
    out.push_back({pa, pa});
    out.push_back(flip ? SDebugShapeCorner{pc, pc} : SDebugShapeCorner{pb, pb});
    out.push_back(flip ? SDebugShapeCorner{pb, pb} : SDebugShapeCorner{pc, pc});
  };
  for (unsigned j = 0; j < 16; ++j) tri(0, ring(1, j), ring(1, j + 1));
  for (unsigned k = 1; k < 7; ++k)
    for (unsigned j = 0; j < 16; ++j) {
      tri(ring(k, j), ring(k, j + 1), ring(k + 1, j + 1));
      tri(ring(k + 1, j + 1), ring(k + 1, j), ring(k, j));
    }
  for (unsigned j = 0; j < 16; ++j) tri(113, ring(7, j + 1), ring(7, j));
  return out;
}

std::vector<SDebugShapeCorner> BuildDebugConeCorners() {
  std::vector<SDebugShapeCorner> out;
  out.reserve(864);
  EmitDebugDisc(out, 0.0f, 1.0f, 24, false);
  for (unsigned b = 0; b < 5; ++b) {
    const float y0 = 0.2f * static_cast<float>(b), y1 = 0.2f * static_cast<float>(b + 1);
    EmitDebugBand(out, y0, 1.0f - y0, y1, b == 4 ? 0.0f : 1.0f - y1, 24);
  }
  EmitDebugDisc(out, 1.0f, 0.0f, 24, true);
  return out;
}

std::vector<SDebugShapeCorner> BuildDebugCylinderCorners() {
  std::vector<SDebugShapeCorner> out;
  out.reserve(648);
  EmitDebugDisc(out, 0.0f, 1.0f, 18, false);
  for (unsigned b = 0; b < 5; ++b)
    EmitDebugBand(out, 0.2f * static_cast<float>(b), 1.0f, b == 4 ? 1.0f : 0.2f * static_cast<float>(b + 1), 1.0f, 18);
  EmitDebugDisc(out, 1.0f, 1.0f, 18, true);
  return out;
}

std::vector<SDebugShapeCorner> BuildDebugArrowCorners() {
  std::vector<SDebugShapeCorner> out;
  out.reserve(2160);
  // Plate.
  EmitDebugDisc(out, 0.0f, 1.0f, 18, false);
  for (unsigned b = 0; b < 5; ++b)
    EmitDebugBand(out, 0.02f * static_cast<float>(b), 1.0f, b == 4 ? 0.1f : 0.02f * static_cast<float>(b + 1), 1.0f,
                  18);
  // The plate's top ring joined to the shaft.
  EmitDebugBand(out, 0.1f, 1.0f, 0.1f, 0.25f, 18, true);
  // Shaft.
  for (unsigned b = 0; b < 5; ++b)
    EmitDebugBand(out, 0.1f + 0.1f * static_cast<float>(b), 0.25f,
                  b == 4 ? 0.6f : 0.1f + 0.1f * static_cast<float>(b + 1), 0.25f, 18);
  // The underside of the head joining the shaft's 18 segments to its 24.
  EmitDebugJoin(out, 0.6f, 0.25f, 18, 0.4f, 24, false);
  // Head.
  for (unsigned b = 0; b < 5; ++b) {
    const float y0 = 0.6f + 0.08f * static_cast<float>(b);
    const float y1 = b == 4 ? 1.0f : 0.6f + 0.08f * static_cast<float>(b + 1);
    EmitDebugBand(out, y0, 0.4f * (1.0f - 0.2f * static_cast<float>(b)), y1,
                  b == 4 ? 0.0f : 0.4f * (0.8f - 0.2f * static_cast<float>(b)), 24);
  }
  EmitDebugDisc(out, 1.0f, 0.0f, 24, true);
  return out;
}

}  // namespace ORV
