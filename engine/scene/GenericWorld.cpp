/*
 * Keeps a separate list of the lights among the world's objects and lends it to the render device
 * for the length of one Render call. TransferResources adds to that list, Copy and Instance
 * rebuild the target's list from the target's own objects, and Load reads it from the stream.
 * Render checks the class ids again, because GetLightsManager gives callers write access to the
 * list.
 */
#include "engine/scene/GenericWorld.h"

#include "engine/scene/AmbientLight.h"
#include "engine/scene/Light.h"
#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

CWorld* CGenericWorld::Create() { return GMemNew<CGenericWorld>(gmem, __FILE__, __LINE__, __func__); }

bool CGenericWorld::IsLight(const CObject3d* object) {
  if (!object) return false;
  const unsigned id = object->GetClassId();
  return id == ClassId::CPointLight || id == ClassId::CAmbientLight || id == ClassId::CSpotLight ||
         id == ClassId::CDirectionalLight;
}

eWorldResult CGenericWorld::TransferResources(const CObjects3dManager* objects, const CObjects3dManager* alphaObjects,
                                              const CMeshManager* meshes, const CMaterialManager* materials,
                                              const CTextureManager* textures, const CWorldAnimationList* animations,
                                              const CWorldAnimatorList* animators, const void* skeletons) {
  const eWorldResult result =
      CWorld::TransferResources(objects, alphaObjects, meshes, materials, textures, animations, animators, skeletons);
  // The loop covers the world's whole object list, not only what has just arrived, so lights from
  // earlier transfers come up again and Contains keeps them from being listed twice.
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    CObject3d* object = m_oObjects.GetAt(i);
    if (IsLight(object) && !m_oLights.Contains(object)) m_oLights.Add(object);
  }
  return result;
}

// Whatever was listed before is dropped, including lights added through GetLightsManager that are
// not in the objects list.
void CGenericWorld::RefillLights() {
  m_oLights.RemoveAll();
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i)
    if (IsLight(m_oObjects.GetAt(i))) m_oLights.Add(m_oObjects.GetAt(i));
}

eWorldResult CGenericWorld::Render(CRenderDevice* device, float& time, float& elapsed) {
  if (!device) return CWorld::Render(device, time, elapsed);
  // The first pass counts the lights that need a slot, because the device is told the number
  // before SetLight fills the slots. A list of point, ambient and spot lights gives count 2, with
  // the point light in slot 0 and the spot light in slot 1.
  const CAmbientLight* ambient = nullptr;
  unsigned count = 0;
  for (unsigned i = 0; i < m_oLights.GetSize(); ++i) {
    const CObject3d* light = m_oLights.GetAt(i);
    if (!IsLight(light)) continue;
    if (light->GetClassId() == ClassId::CAmbientLight)
      ambient = static_cast<const CAmbientLight*>(light);
    else
      ++count;
  }
  device->SetLightsNum(count);
  unsigned slot = 0;
  for (unsigned i = 0; i < m_oLights.GetSize() && slot < count; ++i) {
    CObject3d* light = m_oLights.GetAt(i);
    if (!IsLight(light) || light->GetClassId() == ClassId::CAmbientLight) continue;
    device->SetLight(slot++, static_cast<CLight*>(light));
  }
  if (ambient) device->SetGlobalAmbient(ambient->GetAmbientColor());
  const eWorldResult result = CWorld::Render(device, time, elapsed);
  device->SetLightsNum(0);
  return result;
}

eWorldResult CGenericWorld::Copy(CWorld& target) const {
  const eWorldResult result = CWorld::Copy(target);
  // The target may be another kind of CWorld without a lights list; then there is nothing to
  // refill.
  if (CGenericWorld* generic = dynamic_cast<CGenericWorld*>(&target)) generic->RefillLights();
  return result;
}

eWorldResult CGenericWorld::Instance(CWorld& target) const {
  const eWorldResult result = CWorld::Instance(target);
  if (CGenericWorld* generic = dynamic_cast<CGenericWorld*>(&target)) generic->RefillLights();
  return result;
}

SerializeResult CGenericWorld::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const CWorld*>(this), ClassId::CWorld);
  m_oLights.Save(stream);
  return SerializeResult{ClassId::CGenericWorld, 0, nullptr};
}

SerializeResult CGenericWorld::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadInterface(static_cast<CWorld*>(this), ClassId::CWorld, Archive::eINTERFACE_BASE);
  // The lights follow the base record, as Save wrote them; the list is not rebuilt from the
  // objects here.
  m_oLights.Load(stream, 1);
  return SerializeResult{ClassId::CGenericWorld, 0, nullptr};
}

}  // namespace ORV
