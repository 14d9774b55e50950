// ORV::TLineQueries: the line, segment and ray tests every bounding volume
// answers, written once over the volume's own unclamped line parameters
// (`bool LineParameters(t0, t1, origin, direction) const`, t0 <= t1). A
// segment keeps [0, 1] of the direction, a ray t >= 0; the point forms
// place o + d·t, the P forms take two points. Holds no data, so a volume's
// memory image keeps its size.
#pragma once

#include "orv/GVector.h"

namespace ORV {

// Line-test clamping: segment keeps [0, 1], ray t >= 0. False when the
// range misses.
namespace LineRange {
inline bool ClampSegment(float& t0, float& t1) {
  if (t0 > 1.0f || t1 < 0.0f) return false;
  if (t0 < 0.0f) t0 = 0.0f;
  if (t1 > 1.0f) t1 = 1.0f;
  return true;
}
inline bool ClampRay(float& t0, float& t1) {
  if (t1 < 0.0f) return false;
  if (t0 < 0.0f) t0 = 0.0f;
  return true;
}
}  // namespace LineRange

template <class Volume>
class TLineQueries {
 public:
  bool GetLineIntersectionV(float& t0, float& t1, const GVector3& o, const GVector3& d) const {
    return Range(t0, t1, o, d, nullptr);
  }
  bool GetSegmentIntersectionV(float& t0, float& t1, const GVector3& o, const GVector3& d) const {
    return Range(t0, t1, o, d, &LineRange::ClampSegment);
  }
  bool GetRayIntersectionV(float& t0, float& t1, const GVector3& o, const GVector3& d) const {
    return Range(t0, t1, o, d, &LineRange::ClampRay);
  }
  bool GetLineIntersectionV(GVector3& p0, GVector3& p1, const GVector3& o, const GVector3& d) const {
    return Points(p0, p1, o, d, nullptr);
  }
  bool GetSegmentIntersectionV(GVector3& p0, GVector3& p1, const GVector3& o, const GVector3& d) const {
    return Points(p0, p1, o, d, &LineRange::ClampSegment);
  }
  bool GetRayIntersectionV(GVector3& p0, GVector3& p1, const GVector3& o, const GVector3& d) const {
    return Points(p0, p1, o, d, &LineRange::ClampRay);
  }
  bool GetLineIntersectionP(GVector3& p0, GVector3& p1, const GVector3& a, const GVector3& b) const {
    return GetLineIntersectionV(p0, p1, a, b - a);
  }
  bool GetSegmentIntersectionP(GVector3& p0, GVector3& p1, const GVector3& a, const GVector3& b) const {
    return GetSegmentIntersectionV(p0, p1, a, b - a);
  }
  bool GetRayIntersectionP(GVector3& p0, GVector3& p1, const GVector3& a, const GVector3& b) const {
    return GetRayIntersectionV(p0, p1, a, b - a);
  }

 private:
  using Clamp = bool (*)(float&, float&);

  // Outputs are written only on a hit.
  bool Range(float& t0, float& t1, const GVector3& o, const GVector3& d, Clamp clamp) const {
    float a, b;
    if (!static_cast<const Volume&>(*this).LineParameters(a, b, o, d)) return false;
    if (clamp && !clamp(a, b)) return false;
    t0 = a;
    t1 = b;
    return true;
  }
  bool Points(GVector3& p0, GVector3& p1, const GVector3& o, const GVector3& d, Clamp clamp) const {
    float a, b;
    if (!Range(a, b, o, d, clamp)) return false;
    p0 = o + d * a;
    p1 = o + d * b;
    return true;
  }
};

}  // namespace ORV
