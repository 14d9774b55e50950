// The back-to-front predicates of the alpha passes: used with an ascending
// sort, each puts the object whose world bounding-sphere centre is farther
// (or, for the plane form, on the greater signed side) first. Centres come
// from ComputeWorldBoundingSphere with the radius left unscaled.
#pragma once

#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "orv/GPlane.h"
#include "orv/GVector.h"

namespace ORV {

inline GVector3 WorldSphereCentre(const CObject3d* object) {
  CBoundingSphere sphere;
  object->ComputeWorldBoundingSphere(sphere, true);
  return sphere.GetCenter();
}

struct ReversedCameraDistance_Pred {
  GVector3 m_vPosition;
  explicit ReversedCameraDistance_Pred(const GVector3& position) : m_vPosition(position) {}
  bool operator()(const CObject3d* a, const CObject3d* b) const {
    return (WorldSphereCentre(a) - m_vPosition).Length2() > (WorldSphereCentre(b) - m_vPosition).Length2();
  }
};

struct ReversedSignedCameraDistance_Pred {
  GPlane m_oPlane;
  explicit ReversedSignedCameraDistance_Pred(const GPlane& plane) : m_oPlane(plane) {}
  float Signed(const CObject3d* o) const {
    const GVector3 c = WorldSphereCentre(o);
    return m_oPlane.a * c.x + m_oPlane.b * c.y + m_oPlane.c * c.z + m_oPlane.d;
  }
  bool operator()(const CObject3d* a, const CObject3d* b) const { return Signed(a) > Signed(b); }
};

struct ReversedCameraDistanceIndexed_Pred {
  GVector3 m_vPosition;
  const CObjects3dManager* m_pManager;
  ReversedCameraDistanceIndexed_Pred(const GVector3& position, const CObjects3dManager& manager)
      : m_vPosition(position), m_pManager(&manager) {}
  bool operator()(unsigned a, unsigned b) const {
    return ReversedCameraDistance_Pred(m_vPosition)(m_pManager->GetAt(a), m_pManager->GetAt(b));
  }
};

}  // namespace ORV
