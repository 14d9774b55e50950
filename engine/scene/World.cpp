/*
 * Draws a scene from lists of shared, reference-counted resources, and fills, copies, queries and
 * archives those lists. A frame copies the current camera into the temporary one, makes the shadow
 * map, draws the opaque objects, then sorts and draws the alpha objects, and ends with the
 * callback. The range methods serve a caller that runs its own pipeline, so they use the camera
 * passed in and take no snapshot. Initialize must have made the temporary camera before Render can
 * draw.
 */
#include "engine/scene/World.h"

#include <algorithm>

#include "engine/anim/ShadowmapManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/WorldSortPredicates.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

namespace {

// Merges source into target: an empty target takes the whole list, else the
// elements it does not hold yet are appended (pointer comparison).
template <class M>
void WorldMergeManager(M& target, const M* source) {
  if (!source || source == &target) return;
  // Sampled before the loop, because the first Add would make the target non-empty; a list taken
  // whole skips the lookup for every element.
  const bool wasEmpty = target.GetSize() == 0;
  for (unsigned i = 0; i < source->GetSize(); ++i) {
    auto* element = source->GetAt(i);
    if (!element) continue;
    if (wasEmpty || !target.Contains(element)) target.Add(element);
  }
}

template <class M>
void WorldAssignManager(M& target, const M& source) {
  // Without this test RemoveAll would empty the source as well. With two separate lists, shared
  // elements survive the removal because the source still holds its own references.
  if (&target == &source) return;
  target.RemoveAll();
  target.Reserve(source.GetSize());
  for (unsigned i = 0; i < source.GetSize(); ++i)
    if (source.GetAt(i)) target.Add(source.GetAt(i));
}

bool WorldSphereOutside(const CObject3d* object, const CFrustum& frustum) {
  CBoundingSphere sphere;
  object->ComputeWorldBoundingSphere(sphere, true);
  // An object whose sphere merely crosses the frustum counts as visible.
  return sphere.CalculateCollisionNormalized(frustum) == CFrustum::OUTSIDE;
}

// Parents are drawn before their children, and nothing is tested on the way down: culling and the
// alpha flag are the caller's business, for the root only.
void WorldRenderSubtree(const CObject3d* object, const CRenderDeviceStateContext& context, const CCamera* camera,
                        uint32_t flags) {
  object->Render(context, camera, flags);
  const CGrowableArray<CObject3d*>& children = object->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i]) WorldRenderSubtree(children[i], context, camera, flags);
}

// Unlike WorldRenderSubtree this tests every node it reaches, and lists a parent before its
// children.
void WorldCollectVisible(const CObject3d* object, const CFrustum& frustum, CGrowableArray<const CObject3d*>& out) {
  if (WorldSphereOutside(object, frustum)) return;
  out.push_back(object);
  const CGrowableArray<CObject3d*>& children = object->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i]) WorldCollectVisible(children[i], frustum, out);
}

// With the device's shadow-map manager initialised and a light on the
// device: generates the map for light 0 and hands map and matrix to the
// device for the materials.
void WorldShadowmapPass(CRenderDevice* device, const CCamera* camera, const CObjects3dManager& objects) {
  auto* shadows = dynamic_cast<CShadowmapManager*>(device->GetShadowmapManager());
  // Leaving early does not touch the shadow map and matrix the device already has.
  if (!shadows || !shadows->IsInitialized() || device->GetLightsNum() == 0) return;
  const auto* light = dynamic_cast<const CObject3d*>(device->GetLight(0));
  if (!light) return;
  // The volume that can receive shadows: a flat slab around the origin,
  // built once for the process.
  static const SimpleConvexBody s_oSceneBody(CAABoundingBox(GVector3(-5000, -10, -5000), GVector3(5000, 20, 5000)));
  shadows->Generate(device, camera, light, s_oSceneBody, objects);
  device->SetShadowMap(shadows->GetShadowmap());
  device->SetWorldToShadowMapMatrix(shadows->GetWorldToSMapMatrix());
}

// Render-state values travel in the pointer argument itself.
template <class T>
void WorldSetState(CRenderDeviceStateContext& context, T state, uint32_t value) {
  context.SetRenderState(state, reinterpret_cast<void*>(static_cast<uintptr_t>(value)), sizeof value);
}

}  // namespace

CWorld::CWorld() {}

CWorld::~CWorld() {
  // The world holds one reference to each camera, apart from any reference an object list holds to
  // the same camera.
  if (m_pCurrentCamera) m_pCurrentCamera->Release();
  if (m_pTempCamera) m_pTempCamera->Release();
  m_pCurrentCamera = m_pTempCamera = nullptr;
  m_pfnPostRender = nullptr;
  // The managers release their elements as they are destroyed (in reverse
  // order of construction).
}

void CWorld::Dump() const {
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i)
    if (m_oObjects.GetAt(i)) m_oObjects.GetAt(i)->Dump();
}

eWorldResult CWorld::Initialize() {
  // Makes repeated calls harmless: an existing temporary camera is kept. The reference that comes
  // with a new one is held until the destructor or RemakeTempCamera drops it.
  if (m_pTempCamera) return eWorldResult_Success;
  m_pTempCamera = static_cast<CCamera*>(CObjects3dManager::Create(ClassId::CCamera));
  if (!m_pTempCamera) return eWorldResult_Failure;
  m_pTempCamera->SetName(TString<char>("CWorldTempCamera"));
  return eWorldResult_Success;
}

void CWorld::RemakeTempCamera() {
  if (m_pTempCamera) m_pTempCamera->Release();
  // Must be null before Initialize, which otherwise returns at once. If creation fails it stays
  // null and Render draws nothing.
  m_pTempCamera = nullptr;
  Initialize();
}

eWorldResult CWorld::TransferResources(const CObjects3dManager* objects, const CObjects3dManager* alphaObjects,
                                       const CMeshManager* meshes, const CMaterialManager* materials,
                                       const CTextureManager* textures, const CWorldAnimationList* animations,
                                       const CWorldAnimatorList* animators, const void*) {
  WorldMergeManager(m_oObjects, objects);
  WorldMergeManager(m_oAlphaObjects, alphaObjects);
  WorldMergeManager(m_oMeshes, meshes);
  WorldMergeManager(m_oMaterials, materials);
  WorldMergeManager(m_oTextures, textures);
  WorldMergeManager(m_oAnimations, animations);
  WorldMergeManager(m_oAnimators, animators);
  return eWorldResult_Success;
}

eWorldResult CWorld::Update(float& time, float& elapsed) {
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    CObject3d* object = m_oObjects.GetAt(i);
    // The class id is compared for equality, so an object with any other id is not updated here.
    if (object && object->GetClassId() == ClassId::CParticleSystem) object->Update(time, elapsed);
  }
  return eWorldResult_Success;
}

bool CWorld::SnapshotCamera() {
  if (!m_pCurrentCamera || !m_pTempCamera) return false;
  // The temporary camera may itself be the current one; it then already holds the view and needs
  // no copy.
  if (m_pCurrentCamera != m_pTempCamera) m_pCurrentCamera->Copy(*m_pTempCamera, nullptr);
  return true;
}

void CWorld::SetOpaqueStates(CRenderDeviceStateContext& context, bool alphaTest) {
  WorldSetState(context, RS_COLORWRITEENABLE, 15);
  WorldSetState(context, RS_ZENABLE, 1);
  WorldSetState(context, RS_ZWRITEENABLE, 1);
  WorldSetState(context, RS_ZFUNC, CMP_LESSEQUAL);
  WorldSetState(context, RS_CULLMODE, CULL_CW);
  WorldSetState(context, RS_ALPHATESTENABLE, alphaTest ? 1u : 0u);
  // Blending stays on, but the factors one and zero make the result the plain source colour, so
  // the pass overwrites what lies behind it.
  WorldSetState(context, RS_ALPHABLENDENABLE, 1);
  WorldSetState(context, RS_SRCBLEND, BLEND_ONE);
  WorldSetState(context, RS_DESTBLEND, BLEND_ZERO);
  // Set even with the alpha test off. When it is on, an alpha of 127 is dropped and 128 is kept.
  WorldSetState(context, RS_ALPHAREF, 128);
  WorldSetState(context, RS_ALPHAFUNC, CMP_GREATEREQUAL);
  WorldSetState(context, RS_PIXELTEST_23, 255);
}

// Changes only blending and colour writes, so depth and culling carry over from SetOpaqueStates,
// which Render calls first. With alpha 0.25 a pixel becomes a quarter source and three quarters
// background.
void CWorld::SetAlphaStates(CRenderDeviceStateContext& context) {
  WorldSetState(context, RS_ALPHABLENDENABLE, 1);
  WorldSetState(context, RS_SRCBLEND, BLEND_SRCALPHA);
  WorldSetState(context, RS_DESTBLEND, BLEND_INVSRCALPHA);
  WorldSetState(context, RS_COLORWRITEENABLE, 15);
}

void CWorld::SortBackToFront(CObjects3dManager& list, const GVector3& position) {
  CObject3d** data = list.GetData();
  const unsigned n = list.GetSize();
  if (n < 2) return;
  // Null entries (a loaded list may hold some) go last.
  CObject3d** end = std::partition(data, data + n, [](const CObject3d* o) { return o != nullptr; });
  // Only the non-null front part is sorted, so the predicate is never handed a null. The world's
  // own list is reordered, so indices into it do not last across frames.
  std::sort(data, end, ReversedCameraDistance_Pred(position));
}

eWorldResult CWorld::Render(CRenderDevice* device, float& time, float& elapsed) {
  // The callback needs a device, so a null device skips it too; both cases still report success.
  if (!device || !SnapshotCamera()) {
    if (device) CallPostRender(device, time, elapsed);
    return eWorldResult_Success;
  }
  // Comes after the snapshot, whose camera it uses, and before the world opens its own scene.
  WorldShadowmapPass(device, m_pTempCamera, m_oObjects);

  // A world is drawn inside a scene of its own unless the caller holds one
  // open already (then the caller's scene is used and left open).
  const bool ownScene = !device->IsInScene();
  if (ownScene) device->BeginScene("CWorld::Render");
  CRenderDeviceStateContext context(device);
  SetOpaqueStates(context, false);
  m_pTempCamera->BeginCameraUpdate(device);
  // Copied once the camera update has begun, and used for culling in both passes.
  const CFrustum frustum(device->GetFrustumWorld());

  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    const CObject3d* object = m_oObjects.GetAt(i);
    // The alpha pass makes the opposite test, so an object present in both lists is drawn in one
    // pass only.
    if (!object || (object->GetFlags() & CObject3d::FLAG_ALPHA_OBJECT)) continue;
    if (!WorldSphereOutside(object, frustum)) object->Render(context, m_pTempCamera, 0);
  }

  SortBackToFront(m_oAlphaObjects, m_pTempCamera->GetWorldMatrix().GetTranslation());
  SetAlphaStates(context);
  WorldSetState(context, RS_ALPHATESTENABLE, 0);
  for (unsigned i = 0; i < m_oAlphaObjects.GetSize(); ++i) {
    const CObject3d* object = m_oAlphaObjects.GetAt(i);
    if (!object || !(object->GetFlags() & CObject3d::FLAG_ALPHA_OBJECT)) continue;
    if (!WorldSphereOutside(object, frustum)) object->Render(context, m_pTempCamera, 0);
  }

  // Closing runs inside out: camera, context, then the scene if it was opened here. With a
  // caller's scene, the callback runs while that scene is still open.
  m_pTempCamera->EndCameraUpdate();
  context.CloseContext();
  if (ownScene) device->EndScene();
  CallPostRender(device, time, elapsed);
  return eWorldResult_Success;
}

eWorldResult CWorld::RenderRange(CRenderDeviceStateContext& context, float&, float&, const CCamera* camera,
                                 unsigned first, unsigned last, uint32_t flags) {
  CRenderDevice* device = context.GetRenderDevice();
  // The empty list has to leave here, as its size minus one would wrap to the largest unsigned
  // value.
  if (!device || (flags & RANGE_NOTHING) || m_oObjects.GetSize() == 0) return eWorldResult_Success;
  // With 10 objects a last of 50 becomes 9; a first of 12 then leaves the loop nothing to do.
  last = std::min(last, m_oObjects.GetSize() - 1);
  const CFrustum frustum(device->GetFrustumWorld());
  // last is below the list's size here, so i never wraps.
  for (unsigned i = first; i <= last; ++i) {
    const CObject3d* object = m_oObjects.GetAt(i);
    if (!object || (object->GetFlags() & CObject3d::FLAG_ALPHA_OBJECT)) continue;
    if (flags & RANGE_FLAT) {
      if (!WorldSphereOutside(object, frustum)) object->Render(context, camera, flags);
    } else if (!object->IsChild() && !WorldSphereOutside(object, frustum)) {
      WorldRenderSubtree(object, context, camera, flags);
    }
  }
  return eWorldResult_Success;
}

// The frustum is built from the given camera, not read from the device, so no camera update has to
// be under way. Results are added to what output already holds, and alpha objects are included.
eWorldResult CWorld::ComputeVisibilityRange(const CCamera* camera, unsigned first, unsigned last, uint32_t flags,
                                            CGrowableArray<const CObject3d*>& output) const {
  if (!camera || (flags & RANGE_NOTHING) || m_oObjects.GetSize() == 0) return eWorldResult_Success;
  last = std::min(last, m_oObjects.GetSize() - 1);
  CFrustum frustum;
  camera->BuildWorldFrustum(frustum);
  for (unsigned i = first; i <= last; ++i) {
    const CObject3d* object = m_oObjects.GetAt(i);
    if (!object) continue;
    if (flags & RANGE_FLAT) {
      if (!WorldSphereOutside(object, frustum)) output.push_back(object);
    } else if (!object->IsChild()) {
      WorldCollectVisible(object, frustum, output);
    }
  }
  return eWorldResult_Success;
}

eWorldResult CWorld::RegisterPostRenderCallback(PostRenderCallback callback, void* user) {
  // There is a single slot: a new registration replaces the old one, and null turns the callback
  // off.
  m_pfnPostRender = callback;
  m_pPostRenderUser = user;
  return eWorldResult_Success;
}

void CWorld::CallPostRender(CRenderDevice* device, float& time, float& elapsed) {
  if (m_pfnPostRender) m_pfnPostRender(device, time, elapsed, m_pPostRenderUser);
}

eWorldResult CWorld::Copy(CWorld& target) const {
  // Nothing is read from this world; the one task is to see that the target has a temporary
  // camera.
  if (!target.m_pTempCamera) return target.Initialize();
  return eWorldResult_Success;
}

// The target gets lists of its own that point at the same elements, so later additions to one
// world do not show in the other. Its enable word and temporary camera stay its own.
eWorldResult CWorld::Instance(CWorld& target) const {
  if (&target == this) return eWorldResult_Success;
  // Done before anything is shared, so a failure leaves the target's lists and current camera as
  // they were.
  if (!target.m_pTempCamera && target.Initialize() != eWorldResult_Success) return eWorldResult_Failure;
  target.SetCurrentCamera(m_pCurrentCamera);
  WorldAssignManager(target.m_oTextures, m_oTextures);
  WorldAssignManager(target.m_oMaterials, m_oMaterials);
  WorldAssignManager(target.m_oMeshes, m_oMeshes);
  WorldAssignManager(target.m_oObjects, m_oObjects);
  WorldAssignManager(target.m_oAlphaObjects, m_oAlphaObjects);
  WorldAssignManager(target.m_oAnimations, m_oAnimations);
  WorldAssignManager(target.m_oAnimators, m_oAnimators);
  target.m_pfnPostRender = m_pfnPostRender;
  target.m_pPostRenderUser = m_pPostRenderUser;
  target.m_oId = m_oId;
  return eWorldResult_Success;
}

eWorldResult CWorld::CopyHierarchy(const CObject3d& root, CObject3d** newRoot) {
  if (newRoot) *newRoot = nullptr;
  struct Pending {
    const CObject3d* source;
    CObject3d* parent;
  };
  CGrowableArray<Pending> queue;
  if (!queue.push_back(Pending{&root, nullptr})) return eWorldResult_Failure;
  CObject3d* first = nullptr;
  // The queue grows while it is walked. A root R with children A and B, and C under A, is copied
  // as R, A, B, C, so a parent's copy exists before its children need it.
  for (unsigned head = 0; head < queue.size(); ++head) {
    // Taken by value, since the push_back below may move the queue's storage.
    const Pending item = queue[head];
    CObject3d* copy = CObjects3dManager::Create(item.source->GetClassId());
    if (!copy) return eWorldResult_Failure;
    m_oObjects.Add(copy);
    copy->Release();  // the world's listing keeps it
    if (!first) {
      first = copy;
      // Set as soon as the root exists, so a caller can reach a partial copy after a later
      // failure. It carries no reference of its own.
      if (newRoot) *newRoot = copy;
    }
    item.source->Copy(*copy, this);
    if (item.parent) {
      item.parent->AddChildInPosition(copy);
      // Follows the attachment so that the source's local matrix is what stands at the end,
      // whatever attaching did to it.
      copy->SetLocalMatrix(item.source->GetLocalMatrix());
    }
    const CGrowableArray<CObject3d*>& children = item.source->GetChildren();
    for (unsigned i = 0; i < children.size(); ++i)
      if (children[i] && !queue.push_back(Pending{children[i], copy})) return eWorldResult_Failure;
  }
  return eWorldResult_Success;
}

// The same pick record passes through all the objects in turn. The alpha list is not asked.
eWorldResult CWorld::IntersectLine(SPickData& pick, uint32_t options) const {
  bool hit = false;
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i)
    if (m_oObjects.GetAt(i) && m_oObjects.GetAt(i)->IntersectLine(pick, options)) hit = true;
  return hit ? eWorldResult_Success : eWorldResult_Failure;
}

void CWorld::SetCurrentCamera(CCamera* camera) {
  // Taking the reference first matters when the same camera is set again: releasing its last
  // reference first would destroy it.
  if (camera) camera->AddRef();
  if (m_pCurrentCamera) m_pCurrentCamera->Release();
  m_pCurrentCamera = camera;
}

void CWorld::SetName(const char* name) { m_oId.SetName(TString<char>(name ? name : "")); }

// ---------------------------------------------------------------- archive

SerializeResult CWorld::Save(ArchiveStream& stream) const {
  // The order here is the record's layout and must match Load step by step. Cameras and the
  // callback are not written.
  stream.GetOwner()->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  m_oTextures.Save(stream);
  m_oMaterials.Save(stream);
  m_oMeshes.Save(stream);
  m_oObjects.Save(stream);
  m_oAlphaObjects.Save(stream);
  m_oAnimations.Save(stream);
  m_oAnimators.Save(stream);
  stream << m_uEnabled;
  stream << m_oId;
  return SerializeResult{ClassId::CWorld, 0, nullptr};
}

SerializeResult CWorld::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  // Each manager drops what it listed and gives every element read its own
  // reference (the archive keeps its own until it is cleared).
  m_oTextures.Load(stream, 1);
  m_oMaterials.Load(stream, 1);
  m_oMeshes.Load(stream, 1);
  m_oObjects.Load(stream, 1);
  m_oAlphaObjects.Load(stream, 1);
  m_oAnimations.Load(stream);
  m_oAnimators.Load(stream);
  uint32_t enabled = eWorldEnable_All;
  stream >> enabled;
  m_uEnabled = enabled;
  stream >> m_oId;
  // None of this is in the record, so it is reset; the caller must set a camera again before the
  // loaded world draws anything.
  m_pfnPostRender = nullptr;
  m_pPostRenderUser = nullptr;
  SetCurrentCamera(nullptr);
  RemakeTempCamera();
  return SerializeResult{ClassId::CWorld, 0, nullptr};
}

}  // namespace ORV
