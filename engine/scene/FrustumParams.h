// ORV::SFrustumParams: a camera's view volume as six floats in view-space
// units at the near plane: left, right, top, bottom, near, far. Under
// coordinate-system type 0 the camera's X axis points to the screen's left,
// so a symmetric frustum stores a positive left and a negative right.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

struct ORV_API SFrustumParams {
  float m_fLeft, m_fRight, m_fTop, m_fBottom, m_fNear, m_fFar;

  SFrustumParams() : m_fLeft(0.0f), m_fRight(0.0f), m_fTop(0.0f), m_fBottom(0.0f), m_fNear(0.0f), m_fFar(0.0f) {}
  SFrustumParams(float l, float r, float t, float b, float n, float f)
      : m_fLeft(l), m_fRight(r), m_fTop(t), m_fBottom(b), m_fNear(n), m_fFar(f) {}
  SFrustumParams(const SFrustumParams&) = default;
  SFrustumParams& operator=(const SFrustumParams&) = default;
  // Exact comparison of all six values.
  bool operator==(const SFrustumParams& o) const {
    return m_fLeft == o.m_fLeft && m_fRight == o.m_fRight && m_fTop == o.m_fTop && m_fBottom == o.m_fBottom &&
           m_fNear == o.m_fNear && m_fFar == o.m_fFar;
  }
  bool operator!=(const SFrustumParams& o) const { return !(*this == o); }
};

}  // namespace ORV
