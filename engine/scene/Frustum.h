// ORV::CFrustum: the engine's six-plane view volume. Planes are kept in the
// order near, left, right, far, bottom, top, each with its normal pointing
// out of the volume (inside points give negative values on all six), along
// with their squared normal lengths, which every change of the planes
// recomputes. Set-up leaves the planes unnormalised; Normalize and the
// transforms normalise them. Cameras build it, worlds and models cull
// spheres and boxes against it (CBoundingSphere::CalculateCollision...).
#pragma once

#include "engine/render/RenderCamera.h"
#include "engine/scene/FrustumParams.h"
#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CFrustum {
 public:
  enum eCollisionResult : int32_t { INTERSECTING = 0, INSIDE = 1, OUTSIDE = 2 };
  enum ePlane : unsigned { NEAR_PLANE = 0, LEFT = 1, RIGHT = 2, FAR_PLANE = 3, BOTTOM = 4, TOP = 5 };

  // Every plane (0, 0, 1, 0); the squared lengths are left unset.
  CFrustum() {}
  // Arguments in the order left, right, top, bottom, near, far.
  CFrustum(const GPlane& left, const GPlane& right, const GPlane& top, const GPlane& bottom, const GPlane& zNear,
           const GPlane& zFar);
  // The device's copy of a frustum.
  explicit CFrustum(const SFrustumPlanes& record);

  void SetupPerspective(const SFrustumParams& p, eCoordSystemType type);
  void SetupOrthogonal(const SFrustumParams& p, eCoordSystemType type);
  void Normalize();
  // Each plane normalised, then moved by the transposed inverse of m.
  void Transform(const GMatrix& m);
  // The same for m with an orthonormal upper 3x3 part.
  void TransformON(const GMatrix& m);

  const GPlane& GetNearPlane() const { return m_aPlanes[NEAR_PLANE]; }
  const GPlane& GetLeftPlane() const { return m_aPlanes[LEFT]; }
  const GPlane& GetRightPlane() const { return m_aPlanes[RIGHT]; }
  const GPlane& GetFarPlane() const { return m_aPlanes[FAR_PLANE]; }
  const GPlane& GetBottomPlane() const { return m_aPlanes[BOTTOM]; }
  const GPlane& GetTopPlane() const { return m_aPlanes[TOP]; }
  const GPlane* GetPlanes() const { return m_aPlanes; }
  const float* GetNormalLength2() const { return m_afNormalLength2; }

  void ToRecord(SFrustumPlanes& record) const;

 private:
  void ComputeNormalLength2();
  void FixOrientation(eCoordSystemType type, const SFrustumParams& p);

  GPlane m_aPlanes[6];
  float m_afNormalLength2[6];
};

}  // namespace ORV
