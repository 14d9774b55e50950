// ORV::CGenericWorld: the plain concrete world, a CWorld with a list of the
// lights among its objects. Before drawing it hands them to the render
// device (the last ambient light as the global ambient colour, the others
// as the device's light list, in order, so light 0 is the one shadows use)
// and takes them off the device again afterwards.
#pragma once

#include "engine/scene/World.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CGenericWorld : public CWorld {
 public:
  CGenericWorld() {}
  ~CGenericWorld() override {}

  unsigned GetClassId() const override { return ClassId::CGenericWorld; }

  // A new generic world with one reference, or null without memory.
  static CWorld* Create();
  // True for the four light classes.
  static bool IsLight(const CObject3d* object);

  eWorldResult TransferResources(const CObjects3dManager* objects, const CObjects3dManager* alphaObjects,
                                 const CMeshManager* meshes, const CMaterialManager* materials,
                                 const CTextureManager* textures, const CWorldAnimationList* animations,
                                 const CWorldAnimatorList* animators, const void* skeletons = nullptr) override;
  eWorldResult Render(CRenderDevice* device, float& time, float& elapsed) override;
  eWorldResult Copy(CWorld& target) const override;
  eWorldResult Instance(CWorld& target) const override;

  CObjects3dManager& GetLightsManager() { return m_oLights; }
  const CObjects3dManager& GetLightsManager() const { return m_oLights; }

  // Stream record: the world record as base, then the lights.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 private:
  // The lights list := the lights among the objects list (list order).
  void RefillLights();

  CObjects3dManager m_oLights;
};

}  // namespace ORV
