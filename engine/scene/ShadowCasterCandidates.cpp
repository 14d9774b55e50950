/*
 * Walks the manager's list once and collects pointers, not copies, so the result is usable only
 * while those objects live.
 */
#include "engine/scene/ShadowCasterCandidates.h"

#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"

namespace ORV {

void GatherShadowCasterCandidates(const CObjects3dManager& objects, const CFrustum& frustum,
                                  CGrowableArray<const CObject3d*>& out) {
  out.clear();
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    const CObject3d* object = objects.GetAt(i);
    // Null entries are skipped too, before any sphere is computed.
    if (!object || object->IsChild() || object->IsHidden()) continue;
    CBoundingSphere sphere;
    object->ComputeWorldBoundingSphere(sphere, false);
    // Only a wholly outside sphere is dropped; a partial overlap stays.
    if (sphere.CalculateCollisionNormalized(frustum) == CFrustum::OUTSIDE) continue;
    out.push_back(object);
  }
}

}  // namespace ORV
