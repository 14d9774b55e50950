// ORV::GatherShadowCasterCandidates: the objects of a manager that may
// cast into a shadow map seen through a frustum: every top-level object
// that is not hidden and whose world bounding sphere (children included) is
// not wholly outside the frustum, in manager order. Children are left to
// their parents, whose casters are drawn with their whole hierarchy.
#pragma once

#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class CFrustum;
class CObject3d;
class CObjects3dManager;

// Empties out first; the frustum's planes must be normalised.
ORV_API void GatherShadowCasterCandidates(const CObjects3dManager& objects, const CFrustum& frustum,
                                          CGrowableArray<const CObject3d*>& out);

}  // namespace ORV
