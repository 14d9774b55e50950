/*
 * Decides which objects a ground rectangle may hold and adds that set to the caller's when the
 * rectangle is in view.
 */
#include "engine/scene/Sector.h"

#include "engine/scene/Objects3dManager.h"
#include "engine/scene/PVSSector.h"

namespace ORV {

eSectorResult CSector::Populate(const CObjects3dManager& objects) {
  const unsigned n = objects.GetSize();
  m_oObjects.clear();
  // One bit per object, rounded up: 20 objects take 20 / 8 + 1 = 3 bytes, and an empty list still
  // takes one.
  if (!m_oObjects.resize(n / 8 + 1)) return eSector_Failure;
  for (unsigned i = 0; i < n; ++i) {
    const CObject3d* object = objects.GetAt(i);
    bool inside = true;
    if (object && object->GetClassId() == ClassId::CModel3d && object->GetLocalBoundingBox()) {
      const GVector3& t = object->GetWorldMatrix().GetTranslation();
      const CAABoundingBox& box = *object->GetLocalBoundingBox();
      const GVector3& lo = box.GetInfVertex();
      const GVector3& hi = box.GetSupVertex();
      // Top is the largest Z, hence hi.z: a model at x 10, z 5 with a box from -1 to 1 gives left
      // 9, top 6, size 2 x 2.
      inside = IsColliding(CSector(t.x + lo.x, t.z + hi.z, hi.x - lo.x, hi.z - lo.z));
    }
    if (inside) m_oObjects.AddBit(i);
  }
  return eSector_Success;
}

bool CSector::IsVisible(const CFrustum& frustum, const GVector3&, CBitArray& output) const {
  if (CPVSSector::ClassifyRectangle(m_fLeft, m_fTop, m_fWidth, m_fHeight, frustum) == CFrustum::OUTSIDE) return false;
  output.Merge(m_oObjects);
  return true;
}

}  // namespace ORV
