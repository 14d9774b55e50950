// ORV::CShadowmapRenderer: draws shadow casters with one effect, sorted into
// render sections by how each mesh must be drawn (plain, colour-keyed,
// skinned, instanced). Render collects every mesh of the objects it is
// given, then draws section by section in ascending id with the section's
// technique; within a section casters are sorted so consecutive draws share
// vertex and index buffers. The shadow-map manager and the planar-shadow
// manager each embed a renderer of their own kind; the derived renderers
// upload their effect's parameters.
#pragma once

#include <cstdint>

#include "engine/render/EffectWrapper.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class CCamera;
class CMesh;
class CObject3d;
class CRenderDevice;
class CRenderDeviceStateContext;
class ITexture;
struct SScissorRect;

class ORV_API CShadowmapRenderer {
 public:
  // Caster flags: which technique a mesh needs.
  enum : uint32_t { CASTER_COLORKEY = 1, CASTER_SKINNED = 2, CASTER_INSTANCED = 4 };
  static constexpr unsigned kSectionCapacity = 512;
  // Skin matrices a shadow effect holds at most.
  static constexpr unsigned kMaxSkinMatrices = 57;

  struct SShadowCaster {
    const CObject3d* object;
    CMesh* mesh;
    ITexture* colorKey;  // null when none
    uint32_t flags;
    const SScissorRect* scissor = nullptr;  // the rectangle its top-level caster draws within, when given
  };
  struct SRenderSection {
    pl::gfx::FxHandle technique;
    uint32_t id;
    CGrowableArray<SShadowCaster> casters;
  };

  CShadowmapRenderer() : m_pEffect(nullptr) {}
  CShadowmapRenderer(const CShadowmapRenderer& other);
  CShadowmapRenderer& operator=(const CShadowmapRenderer& other);
  virtual ~CShadowmapRenderer();

  // Creates the effect through the resource cache; false (and no effect)
  // when it cannot be created, else what InitializeEffectHandles says.
  bool Initialize(const TString<char>& effectFile);
  // Hands the effect back to the cache and drops the sections.
  void Uninitialize();
  // Inserts or replaces the section of that id, room for 512 casters.
  void AddRenderSection(uint32_t id, pl::gfx::FxHandle technique);
  EffectWrapper* GetEffect() const { return m_pEffect; }
  bool IsInitialized() const { return m_pEffect != nullptr; }
  const SRenderSection* FindSection(uint32_t id) const;
  unsigned GetSectionCount() const { return m_aSections.size(); }

  // Sorts one object's meshes into the sections (the object alone; Render
  // walks children). Hidden objects give nothing. Always true.
  bool CollectShadowCasters(const CObject3d* object, CRenderDevice* device, const GVector3& cameraPosition);

  virtual bool InitializeEffectHandles() { return true; }
  // Collects the objects (alone with render-flag bit 1, else with all their
  // descendants) and draws every section that received casters; with
  // scissors (one per object), each object's meshes are drawn within its
  // rectangle (the scissor test on).
  virtual void Render(CRenderDeviceStateContext& context, const CGrowableArray<const CObject3d*>& objects,
                      const CCamera* camera, uint32_t flags, const SScissorRect* scissors = nullptr);
  virtual void RenderShadowCasters(CRenderDeviceStateContext& context, CGrowableArray<SShadowCaster>& casters,
                                   pl::gfx::FxHandle technique);
  virtual void ResetEffectSamplers() {}
  virtual void UploadShadowEffectCommonParameters(CRenderDeviceStateContext& context) = 0;
  virtual void UploadShadowEffectCasterParameters(CRenderDeviceStateContext& context, const SShadowCaster& caster) = 0;

 protected:
  void CollectHierarchy(const CObject3d* object, CRenderDevice* device, const GVector3& cameraPosition);
  SRenderSection* Section(uint32_t id);

  EffectWrapper* m_pEffect;
  CGrowableArray<CMesh*> m_apMeshes;
  const SScissorRect* m_pCollectScissor = nullptr;  // given to the casters being collected
  // Ascending by id.
  CGrowableArray<SRenderSection> m_aSections;
};

}  // namespace ORV
