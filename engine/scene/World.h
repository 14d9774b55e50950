// ORV::CWorld: a renderable world, the engine's unit of drawing. A world
// owns the resources of a scene (textures, materials, meshes, objects, the
// alpha objects, animations and animators, one reference per listing),
// holds the camera it is seen through and draws itself once per frame: the
// opaque pass over its objects, culled by world sphere, then the alpha
// objects sorted back to front. Every render draws through the private
// temporary camera ("CWorldTempCamera"), a snapshot of the current camera
// taken when the render starts, so the update side may move the camera
// while the frame draws.
//
// The engine's world manager updates the worlds whose enable word has bit 0
// and renders those with bit 1. Concrete worlds (generic, PVS, the game's
// own) register a creator under their class id in TRegistry<CWorld>.
//
// A world without a current camera or a temporary camera draws nothing (the
// post-render callback still runs): nothing in a render may assume either.
#pragma once

#include <cstdint>

#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/WorldObjectList.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/ObjectId.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"
#include "orv/TString.h"

namespace ORV {

class ArchiveStream;
class CCamera;
class CFrustum;

namespace ClassId {
// Archive type id of the world record (the class itself is abstract).
inline constexpr uint32_t CWorld = 0x46E5A340u;
}  // namespace ClassId

enum eWorldResult : int32_t { eWorldResult_Failure = -1, eWorldResult_Success = 1 };
enum eWorldEnable : uint32_t { eWorldEnable_Update = 1, eWorldEnable_Render = 2, eWorldEnable_All = 255 };

// The animation and animator lists: until the animation classes join the
// scene they are lists of engine objects written under the animation and
// animator interface ids.
using CWorldAnimationList = TWorldObjectList<ClassId::CAnimation>;
using CWorldAnimatorList = TWorldObjectList<ClassId::CAnimator>;

class ORV_API CWorld : public Object {
 public:
  using PostRenderCallback = eWorldResult (*)(CRenderDevice* device, const float& time, const float& elapsed,
                                              void* user);

  // RenderRange / ComputeVisibilityRange flags.
  enum eRangeFlags : uint32_t { RANGE_NOTHING = 0x1, RANGE_FLAT = 0x2 };

  CWorld();
  ~CWorld() override;
  CWorld(const CWorld&) = delete;
  CWorld& operator=(const CWorld&) = delete;

  unsigned GetClassId() const override = 0;
  void Dump() const override;
  using Object::Copy;
  using Object::Instance;

  // Creates the temporary camera through the scene-object registry; fails
  // (-1) when the camera class is not registered.
  virtual eWorldResult Initialize();
  // Merges resources into the world (each pointer may be null): a manager
  // that is empty takes the whole list, otherwise elements it does not hold
  // yet are appended. The skeleton list is ignored.
  virtual eWorldResult TransferResources(const CObjects3dManager* objects, const CObjects3dManager* alphaObjects,
                                         const CMeshManager* meshes, const CMaterialManager* materials,
                                         const CTextureManager* textures, const CWorldAnimationList* animations,
                                         const CWorldAnimatorList* animators, const void* skeletons = nullptr);
  // Advances the particle systems among the objects.
  virtual eWorldResult Update(float& time, float& elapsed);
  virtual eWorldResult Render(CRenderDevice* device, float& time, float& elapsed);
  // Draws objects first..last (inclusive) of the object list for an
  // external pipeline: RANGE_NOTHING draws nothing, RANGE_FLAT culls each
  // object on its own, neither culls roots and draws whole hierarchies.
  // Indices beyond the list are clamped.
  virtual eWorldResult RenderRange(CRenderDeviceStateContext& context, float& time, float& elapsed,
                                   const CCamera* camera, unsigned first, unsigned last, uint32_t flags);
  // Appends the objects of first..last that the camera may see (same
  // flags; the hierarchical form skips the subtree of an outside child).
  virtual eWorldResult ComputeVisibilityRange(const CCamera* camera, unsigned first, unsigned last, uint32_t flags,
                                              CGrowableArray<const CObject3d*>& output) const;
  virtual eWorldResult RegisterPostRenderCallback(PostRenderCallback callback, void* user);
  // Initialises a target without a temporary camera; subclasses add theirs.
  virtual eWorldResult Copy(CWorld& target) const;
  // The target shares this world's managers, camera, callback and name.
  virtual eWorldResult Instance(CWorld& target) const;

  // Copies a hierarchy into the world breadth first; the new root goes to
  // *newRoot when given. Fails (-1) when a class is not registered; the
  // objects made before stay in the world.
  eWorldResult CopyHierarchy(const CObject3d& root, CObject3d** newRoot);
  // Every object is asked (no early stop): 1 when any reported a hit.
  eWorldResult IntersectLine(SPickData& pick, uint32_t options) const;

  // ---- stream record (Load expects an empty world)
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

  // ---- accessors
  CTextureManager& GetTextureManager() { return m_oTextures; }
  const CTextureManager& GetTextureManager() const { return m_oTextures; }
  CMaterialManager& GetMaterialManager() { return m_oMaterials; }
  const CMaterialManager& GetMaterialManager() const { return m_oMaterials; }
  CMeshManager& GetMeshManager() { return m_oMeshes; }
  const CMeshManager& GetMeshManager() const { return m_oMeshes; }
  CObjects3dManager& GetObjects3dManager() { return m_oObjects; }
  const CObjects3dManager& GetObjects3dManager() const { return m_oObjects; }
  CObjects3dManager& GetAlphaObjects3dManager() { return m_oAlphaObjects; }
  const CObjects3dManager& GetAlphaObjects3dManager() const { return m_oAlphaObjects; }
  CWorldAnimationList& GetAnimationManager() { return m_oAnimations; }
  const CWorldAnimationList& GetAnimationManager() const { return m_oAnimations; }
  CWorldAnimatorList& GetAnimatorManager() { return m_oAnimators; }
  const CWorldAnimatorList& GetAnimatorManager() const { return m_oAnimators; }

  uint32_t GetEnabled() const { return m_uEnabled; }
  void SetEnabled(uint32_t enabled) { m_uEnabled = enabled; }
  // The new camera's reference is taken before the old one is dropped.
  void SetCurrentCamera(CCamera* camera);
  CCamera* GetCurrentCamera() const { return m_pCurrentCamera; }
  CCamera* GetTempCamera() const { return m_pTempCamera; }
  void SetName(const char* name);
  void SetName(const TString<char>& name) { m_oId.SetName(name); }
  const CObjectId& GetObjectId() const { return m_oId; }
  uint64_t GetId() const { return m_oId.GetNameHash(); }
  const char* DebugGetName() const { return m_oId.DebugGetName().c_str(); }

 protected:
  // The snapshot of step one of every render: false (nothing to draw) when
  // a camera is missing.
  bool SnapshotCamera();
  // The opaque and alpha states of the passes, through the context.
  static void SetOpaqueStates(CRenderDeviceStateContext& context, bool alphaTest);
  static void SetAlphaStates(CRenderDeviceStateContext& context);
  // Sorts list back to front from position (unstable, in place).
  static void SortBackToFront(CObjects3dManager& list, const GVector3& position);
  void CallPostRender(CRenderDevice* device, float& time, float& elapsed);
  // Drops the temporary camera and makes a new one (after a load).
  void RemakeTempCamera();

  CTextureManager m_oTextures;
  CMaterialManager m_oMaterials;
  CMeshManager m_oMeshes;
  CObjects3dManager m_oObjects;
  CObjects3dManager m_oAlphaObjects;
  CWorldAnimationList m_oAnimations;
  CWorldAnimatorList m_oAnimators;
  uint32_t m_uEnabled = eWorldEnable_All;
  PostRenderCallback m_pfnPostRender = nullptr;
  void* m_pPostRenderUser = nullptr;
  CCamera* m_pCurrentCamera = nullptr;
  CCamera* m_pTempCamera = nullptr;
  CObjectId m_oId;
};

}  // namespace ORV
