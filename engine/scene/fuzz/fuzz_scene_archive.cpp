// libFuzzer target: scene records in "GARCHIVE" stream archives from
// outside: scene objects with their hierarchies and user data, lights of
// every kind, object managers, meshes, mesh managers, models and LOD
// models, instancing LOD models with their instance groups, instanced
// models, animated models, debug shapes (box, sphere, cone, cylinder, arrow,
// convex body), the animation records (tracks, animations,
// animators and skeletons with their bones and managers), software
// skinning data (alone and in meshes, skinned into a target), and worlds
// (generic and PVS, with their sectors, sets and spheres), which are then
// drawn on a device-less render. Reads the input through a seekable memory
// stream and through one that can neither seek nor tell its size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/anim/AnimateData.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/InstancedModel3d.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ConvexBodyObj3d.h"
#include "engine/scene/DebugShape.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/PVSWorld.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "orv/TypeRegistry.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

using namespace ORV;

namespace {

// Uses what came back: world matrices climb the parent links, bounding
// volumes walk the children.
void Touch(CObject3d* object) {
  if (!object) return;
  object->GetWorldMatrix();
  object->RecomputeBoundingVolumes(CObject3d::RECOMPUTE_SPHERE | CObject3d::RECOMPUTE_BOX);
  if (auto* lod = dynamic_cast<CLODModel3d*>(object)) {
    CGrowableArray<CMesh*> meshes;
    for (unsigned level = 0; level <= lod->GetNumLODs(); ++level) lod->GetLODMeshes(level, meshes);
  }
  if (auto* instancing = dynamic_cast<CInstancingLODModel3d*>(object)) {
    // Sorted for a camera, then every level's ranges handed to the meshes.
    if (CCamera* camera = static_cast<CCamera*>(CCamera::Create())) {
      instancing->PrepareForRendering(nullptr, camera);
      camera->Release();
    }
    for (unsigned fixed = 0; fixed < 2; ++fixed) {
      instancing->GetConfig().m_bFixedLevel = fixed != 0;
      unsigned first = 0, end = 0;
      instancing->GetCurrentLodRange(first, end);
      for (unsigned level = first; level < end; ++level)
        for (unsigned m = 0; m < instancing->GetNumLodMeshes(level); ++m)
          instancing->SetCurrentInstanceBufferRange(level, m);
    }
    instancing->FindOutOfRangeInstance(nullptr);
  }
  if (auto* shape = dynamic_cast<ConvexBodyObj3d*>(object)) {
    // A loaded shape's geometry is whole triangles of the debug format.
    if (IVertexBuffer* buffer = shape->GetVertexBuffer()) {
      if (buffer->Lock(BUFFERLOCK_READONLY)) {
        float x, y, z;
        for (unsigned v = 0; v < buffer->GetNumElements(); ++v) buffer->GetXYZ(v, x, y, z);
        buffer->Unlock();
      }
    }
  }
  if (auto* debug = dynamic_cast<CDebugShape*>(object)) {
    // Its draw transform from whatever dimensions came in, and a pick
    // through its triangles.
    debug->GetDrawTransform();
    SPickData pick{};
    pick.m_vOrigin = GVector3(-100, 0.25f, 0.1f);
    pick.m_vDirection = GVector3(1, 0, 0);
    pick.m_fDistance = 1e6f;
    debug->IntersectLine(pick, CObject3d::PICK_DOUBLE_SIDED);
  }
  if (auto* instanced = dynamic_cast<CInstancedModel3d*>(object))
    for (unsigned i = 0; i < instanced->GetNumInstances(); ++i) instanced->GetInnerModel(i);
  CBoundingSphere sphere(GVector3(0, 0, 0), 0.0f);
  if (auto* animated = dynamic_cast<CAnimatedModel3d*>(object)) {
    animated->CompileSkinMatrixPalette(nullptr);
    animated->ComputeWorldBoundingSphere(sphere, false);
  }
  if (auto* animatedLod = dynamic_cast<AnimatedLODModel3d*>(object)) {
    for (unsigned level = 0; level <= animatedLod->GetNumLODs(); ++level)
      animatedLod->CompileSkinMatrixPalette(level, nullptr);
    animatedLod->ComputeWorldBoundingSphere(sphere, false);
  }
}

// Skins loaded data from an identity palette of its bone count (capped)
// into a target of the given vertex count.
void TouchSkinning(const Object* object, unsigned vertices) {
  const auto* data = dynamic_cast<const CAnimateData*>(object);
  if (!data) return;
  static const SVertexElement kTarget[] = {
      {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0}, kVertexElementEnd};
  IVertexBuffer* target =
      CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, vertices < 4096 ? vertices : 4096, kTarget, MEMPOOL_MANAGED);
  if (!target) return;
  const unsigned bones = data->GetBonesNumber() < 1024 ? data->GetBonesNumber() : 1024;
  data->DoSoftwareSkinning(CGrowableArray<GMatrix>(bones, GMatrix(IdentityFlag)), *target);
  target->Release();
}

// Plays animators forwards and backwards and compiles skeletons' palettes.
void TouchAnimation(Archive& reader) {
  CAnimatorManager* animators = nullptr;
  reader.LoadObject(animators, ClassId::CAnimatorManager);
  if (animators) {
    for (unsigned i = 0; i < animators->GetSize(); ++i)
      if (CAnimator* animator = animators->GetAt(i)) {
        animator->Play(CAnimator::PLAY_LOOP);
        animator->Update(0.37f);
        animator->Play(CAnimator::PLAY_REVERSE);
        animator->Update(5.0f);
      }
    GMemDelete(gmem, animators);
  }
  CSkeletonManager* skeletons = nullptr;
  reader.LoadObject(skeletons, ClassId::CSkeletonManager);
  if (skeletons) {
    for (unsigned i = 0; i < skeletons->GetSize(); ++i)
      if (CSkeleton* skeleton = skeletons->GetAt(i)) {
        CGrowableArray<GMatrix> palette(skeleton->GetBonesNumber() + 1);
        skeleton->CompileSkinMatrixPalette(palette, 1);
      }
    GMemDelete(gmem, skeletons);
  }
  CAnimationManager* animations = nullptr;
  reader.LoadObject(animations, ClassId::CAnimationManager);
  if (animations) {
    CGrowableArray<SAnimSRT> poses;
    SAnimSRT scratch;
    for (unsigned i = 0; i < animations->GetSize(); ++i)
      if (CAnimation* animation = animations->GetAt(i)) {
        poses.resize(animation->GetTargetsNumber());
        animation->UpdateOverwrite(poses, animation->GetStartTime());
        animation->UpdateBlend(poses, animation->GetEndTime(), 0.5f, scratch);
      }
    GMemDelete(gmem, animations);
  }
}

// A loaded world answers its ranges and picks whatever its lists and sets
// hold.
void TouchWorld(CWorld* world) {
  world->AddRef();
  CCamera* camera = static_cast<CCamera*>(CCamera::Create());
  if (camera) {
    camera->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
    world->SetCurrentCamera(camera);
    CGrowableArray<const CObject3d*> seen;
    world->ComputeVisibilityRange(camera, 0, 0xFFFFFFFFu, 0, seen);
    world->ComputeVisibilityRange(camera, 0, 0xFFFFFFFFu, 1, seen);
    if (auto* pvs = dynamic_cast<CPVSWorld*>(world)) {
      CGrowableArray<uint32_t> indices;
      CBitArray bits;
      pvs->SetRenderSector(GVector3(0, 0, 0), GVector3(0, 0, 1));
      pvs->ComputeVisibilityRangeEx(camera, 0, 0xFFFFFFFFu, 0, indices);
      pvs->ComputeVisibilityRangeEx(camera, 0, 0xFFFFFFFFu, 0, bits);
    }
    world->SetCurrentCamera(nullptr);
    camera->Release();
  }
  SPickData pick{};
  pick.m_vDirection = GVector3(0, 0, 1);
  pick.m_fDistance = 1e6f;
  world->IntersectLine(pick, 0);
  world->Release();
}

void Load(InputStream& in) {
  Archive reader;
  if (reader.BeginLoad(in) != eARCHIVE_OK) return;
  CObject3d* object = nullptr;
  reader.LoadObject(object, ClassId::CObject3d);
  Touch(object);
  CObjects3dManager* manager = nullptr;
  reader.LoadObject(manager, ClassId::CObjects3dManager);
  if (manager) {
    for (unsigned i = 0; i < manager->GetSize(); ++i) Touch(manager->GetAt(i));
    GMemDelete(gmem, manager);  // handed out: ours
  }
  CMeshManager* meshes = nullptr;
  reader.LoadObject(meshes, ClassId::CMeshManager);
  if (meshes) {
    for (unsigned i = 0; i < meshes->GetSize(); ++i)
      if (CMesh* mesh = meshes->GetAt(i)) {
        CAABoundingBox box;
        mesh->ComputeAABB(&box);
        mesh->GetNumPrimitives();
        TouchSkinning(mesh->GetAnimateData(), mesh->GetNumVertices());
      }
    GMemDelete(gmem, meshes);
  }
  TouchAnimation(reader);
  CAnimateData* skinning = nullptr;
  reader.LoadObject(skinning, ClassId::CAnimateData);
  TouchSkinning(skinning, 64);
  CWorld* world = nullptr;
  reader.LoadObject(world, ClassId::CWorld);
  if (world) TouchWorld(world);
  reader.LoadAll();
  reader.EndLoad();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterCoreArchiveTypes();
    RegisterBufferArchiveTypes();
    RegisterSceneArchiveTypes();
    RegisterSceneClasses();
    return true;
  }();
  (void)registered;
  const std::vector<uint8_t> bytes(data, data + size);
  MemoryInputStream memory(bytes.data(), static_cast<unsigned>(bytes.size()));
  Load(memory);
  archivetest::PipeInput pipe(bytes);
  Load(pipe);
  return 0;
}
