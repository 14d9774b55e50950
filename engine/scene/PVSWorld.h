// ORV::CPVSWorld: a world that draws only a potentially-visible set. Its
// ground plane (X-Z) is divided into PVS sectors, each split by view
// direction into subsectors that mark the objects visible from there. A
// render picks the camera's sector and subsector, tests the marked objects'
// stored world spheres against the frustum and draws the survivors, then
// the alpha objects back to front. A camera in no sector sees the static
// opaque set: every object of the object list.
//
// The sets and spheres index the object lists by position: they are made
// after the objects (TransferResources, Sectorize, the record) and the
// lists must not change afterwards. The sets come from the world record;
// the engine computes none (LoadPVS / SavePVS answer false).
#pragma once

#include <cstdint>

#include "engine/scene/BitArray.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/PVSSectorGrid.h"
#include "engine/scene/World.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CPVSWorld : public CWorld {
 public:
  CPVSWorld();
  ~CPVSWorld() override {}

  unsigned GetClassId() const override { return ClassId::CPVSWorld; }
  // A new PVS world with one reference, or null without memory.
  static CWorld* Create();

  eWorldResult TransferResources(const CObjects3dManager* objects, const CObjects3dManager* alphaObjects,
                                 const CMeshManager* meshes, const CMaterialManager* materials,
                                 const CTextureManager* textures, const CWorldAnimationList* animations,
                                 const CWorldAnimatorList* animators, const void* skeletons = nullptr) override;
  // Picks the sector from the current camera, then RenderFromCurrentSector.
  eWorldResult Render(CRenderDevice* device, float& time, float& elapsed) override;
  // Bit 0 of flags: the alpha objects of the range (sorted back to front);
  // else the visible indices of the chosen set.
  eWorldResult RenderRange(CRenderDeviceStateContext& context, float& time, float& elapsed, const CCamera* camera,
                           unsigned first, unsigned last, uint32_t flags) override;
  eWorldResult ComputeVisibilityRange(const CCamera* camera, unsigned first, unsigned last, uint32_t flags,
                                      CGrowableArray<const CObject3d*>& output) const override;
  eWorldResult Copy(CWorld& target) const override;
  eWorldResult Instance(CWorld& target) const override;

  // As ComputeVisibilityRange with the camera's own sector, giving indices.
  eWorldResult ComputeVisibilityRangeEx(const CCamera* camera, unsigned first, unsigned last, uint32_t flags,
                                        CGrowableArray<uint32_t>& output) const;
  // The bit-set form: the range's output bits are set or cleared (the
  // partial bytes at the ends only where the chosen set has a 1).
  eWorldResult ComputeVisibilityRangeEx(const CCamera* camera, unsigned first, unsigned last, uint32_t flags,
                                        CBitArray& output) const;

  void SetPVS(const CPVSSectorGrid& grid);
  const CPVSSectorGrid& GetPVS() const { return m_oGrid; }
  CPVSSectorGrid& GetPVS() { return m_oGrid; }
  // One sector around every object, with n empty subsectors.
  eWorldResult Sectorize(unsigned n);
  void SetRenderSector(const GVector3& position, const GVector3& direction);
  void SetRenderSector(const GVector3& position, int subsector);
  eWorldResult RenderFromCurrentSector(CRenderDeviceStateContext& context, float& time, float& elapsed);
  int GetCurrentSector() const { return m_iCurrentSector; }
  int GetCurrentSubsector() const { return m_iCurrentSubsector; }
  const CBitArray& GetStaticOpaqueSet() const { return m_oStaticOpaque; }
  const CGrowableArray<CBoundingSphere>& GetStaticOpaqueWorldSpheres() const { return m_aOpaqueSpheres; }
  // The stored sphere of object i of the object list (nothing beyond the
  // table): an object the game moves keeps a sphere that never culls it.
  void SetStaticOpaqueWorldSphere(unsigned i, const CBoundingSphere& sphere) {
    if (i < m_aOpaqueSpheres.size()) m_aOpaqueSpheres[i] = sphere;
  }
  const CGrowableArray<CBoundingSphere>& GetAlphaWorldSpheres() const { return m_aAlphaSpheres; }

  bool LoadPVS(const char*) { return false; }
  bool SavePVS(const char*) const { return false; }

  // Stream record: the world record as base, the grid with its sectors and
  // sets, the static opaque set and the two sphere arrays. Loaded sets and
  // sphere arrays are checked against the loaded object lists.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // Memory image (232 bytes): the world, the sector grid at 160, the static
  // set at 188, the sector indices at 200 (-1 once loaded) and the two
  // sphere arrays at 208 and 220.
  unsigned Serialize(GArchive& archive) override;

 protected:
  // The static set and both sphere arrays from the current object lists.
  void SyncBitArrayAndWorldSpheres();

 private:
  // The set of the stored sector and subsector, or the static set.
  const CBitArray& ChosenSet() const;
  // The set for the camera's own position and direction.
  const CBitArray& ChosenSetFor(const CCamera& camera) const;
  bool IsVisibleIndex(const CBitArray& set, unsigned i, const CFrustum& frustum) const;
  bool AlphaVisible(unsigned i, const CFrustum& frustum) const;
  void CopyPVSInto(CPVSWorld& target) const;

  CPVSSectorGrid m_oGrid;
  CBitArray m_oStaticOpaque;
  int m_iCurrentSector = -1;
  int m_iCurrentSubsector = -1;
  CGrowableArray<CBoundingSphere> m_aOpaqueSpheres;
  CGrowableArray<CBoundingSphere> m_aAlphaSpheres;
  // The alpha list of a render, kept so that frames do not allocate.
  CGrowableArray<const CObject3d*> m_aAlphaScratch;
};

}  // namespace ORV
