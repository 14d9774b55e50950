/*
 * Answers hit questions about a box placed by a matrix. The ray test and the middle point carry
 * the box into the matrix's space, while the point test carries the point back into the box's own
 * space, which keeps it exact for rotated or skewed boxes.
 */
#include "libs/plyxplayer/ZBoxGeometry.h"

#include <cmath>

#include "libs/plyxplayer/ZCharacter.h"

namespace ZBoxGeometry {

// Points are row vectors, so the translation sits in row 3 of the matrix.
ORV::GVector2 Transform(const ORV::GMatrix& m, const ORV::GVector2& p) {
  return ORV::GVector2(p.x * m(0, 0) + p.y * m(1, 0) + m(3, 0), p.x * m(0, 1) + p.y * m(1, 1) + m(3, 1));
}

bool Intersection(const SKD_ZTextBox& box, const ORV::GMatrix& space, const ORV::GVector2& origin,
                  const ORV::GVector2& direction, ORV::GVector2* hit) {
  const ORV::GVector2 corners[4] = {
      Transform(space, ORV::GVector2(box.x0, box.y0)), Transform(space, ORV::GVector2(box.x1, box.y0)),
      Transform(space, ORV::GVector2(box.x1, box.y1)), Transform(space, ORV::GVector2(box.x0, box.y1))};
  bool found = false;
  float best = 0.0f;
  for (int i = 0; i < 4; ++i) {
    ORV::GVector2 at;
    // The mask closes the loop: after corner 3 comes corner 0.
    if (!CKD_ZCharacter::RaySegment(origin, direction, corners[i], corners[(i + 1) & 3], &at)) continue;
    if (!hit) return true;
    const float d = (at.x - origin.x) * (at.x - origin.x) + (at.y - origin.y) * (at.y - origin.y);
    // Squared distances are enough for comparing. On a tie the earlier edge is kept.
    if (!found || d < best) {
      best = d;
      *hit = at;
      found = true;
    }
  }
  return found;
}

bool IsPointInside(const SKD_ZTextBox& box, const ORV::GMatrix& space, const ORV::GVector2& point) {
  const float a = space(0, 0), b = space(0, 1), c = space(1, 0), d = space(1, 1);
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  const float px = point.x - space(3, 0), py = point.y - space(3, 1);
  // Row vectors: (x, y) * [a b; c d] = p  =>  (x, y) = p * inverse.
  const float x = (px * d - py * c) / det;
  // With a scale of 2 and a shift of (10, 0), the point (30, 8) gives px = 20, py = 8 and det = 4,
  // hence x = 10 and y = 4.
  const float y = (py * a - px * b) / det;
  return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

ORV::GVector2 Middle(const SKD_ZTextBox& box, const ORV::GMatrix& space) {
  return Transform(space, ORV::GVector2((box.x0 + box.x1) / 2.0f, (box.y0 + box.y1) / 2.0f));
}

}  // namespace ZBoxGeometry
