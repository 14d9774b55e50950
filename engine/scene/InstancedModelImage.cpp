// The memory-image walk of instanced models (272 bytes): the scene object
// (208), the inner model at 208, the instances at 212 (80 bytes: the
// matrix, the colour at 64, the light byte at 68), the two lookups at 224
// and 236 (words) and the local box at 248. The loaded model holds one
// reference on its inner model; an inner model that leads back to the
// model is dropped, as in a record.
#include "engine/scene/InstancedModel3d.h"
#include "orv/GArchive.h"
#include "orv/ImageValues.h"

namespace ORV {

unsigned CInstancedModel3d::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 272;
  const bool loading = archive.IsLoading();
  CObject3d* inner = loading ? nullptr : m_poInnerModel;
  CGrowableArray<SInstancedModel3dInstanceData> instances;
  CGrowableArray<uint32_t> lookup, second;
  if (!loading) {
    instances = m_aInstances;
    lookup = m_auMaterialLookup;
    second = m_auSecondLookup;
  }
  archive.Pointer(208, inner);
  archive.Array(212, instances, 80, [](GArchive& a, SInstancedModel3dInstanceData& d) {
    SerializeValue(a, 0, d.m_mMatrix);
    a.Plain(64, d.m_oDiffuseColorMult.m_dwColor);
    a.Plain(68, d.m_bLightEnabled);
  });
  archive.Array(224, lookup, 4, [](GArchive& a, uint32_t& w) { a.Plain(0, w); });
  archive.Array(236, second, 4, [](GArchive& a, uint32_t& w) { a.Plain(0, w); });
  GVector3 inf = m_oLocalBox.GetInfVertex(), sup = m_oLocalBox.GetSupVertex();
  SerializeValue(archive, 248, inf);
  SerializeValue(archive, 260, sup);
  if (!loading || archive.WalkFailed()) return 272;
  for (const CObject3d* at = inner; at;) {
    if (at == this) {
      inner = nullptr;
      break;
    }
    const auto* next = dynamic_cast<const CInstancedModel3d*>(at);
    at = next ? next->m_poInnerModel : nullptr;
  }
  if (inner) inner->AddRef();
  if (m_poInnerModel) m_poInnerModel->Release();
  m_poInnerModel = inner;
  m_aInstances.swap(instances);
  m_auMaterialLookup.swap(lookup);
  m_auSecondLookup.swap(second);
  m_oLocalBox.Assign(inf, sup);
  return 272;
}

}  // namespace ORV
