// libFuzzer target: scene records in "GARCHIVE" stream archives from
// outside: scene objects with their hierarchies and user data, lights of
// every kind, object managers, meshes, mesh managers, models and LOD
// models, instancing LOD models with their instance groups, instanced
// models, animated models, debug shapes (box, sphere, cone, cylinder, arrow,
// convex body), the animation records (tracks, animations,
// animators and skeletons with their bones and managers), software
// skinning data (alone and in meshes, skinned into a target), and worlds
// (generic and PVS, with their sectors, sets and spheres), whose
// visibility and picking are then queried. Buffers are made on a recording
// device. Reads the input through a seekable memory stream and through one
// that can neither seek nor tell its size.
//
// Seeds (ORV_FUZZ_SEEDS): software skinning data built from a mesh of one-,
// two- and four-bone vertices, alone and inside its mesh, each in the
// place this target reads it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/anim/AnimateData.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/bench/RecordingBenchDevice.h"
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
#include "orvsdk/core/fuzz/FuzzSeeds.h"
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

// Registrations and a render device for the whole run: vertex and index
// buffers are made on a device, so without one no buffer (and nothing
// behind it in a record) would load.
void Register() {
  static const RecordingBenchDevice* device = [] {
    RegisterCoreArchiveTypes();
    RegisterBufferArchiveTypes();
    RegisterSceneArchiveTypes();
    RegisterSceneClasses();
    return new RecordingBenchDevice;
  }();
  (void)device;
}

// A triangle list of 8 vertices: two on bone 0, two on bone 3, two shared
// by bones 1 and 2, two on four bones; built into skinning data (batches
// of 4 vertices, 16-byte alignment), which rearranges it.
CMesh* SkinnedMesh() {
  static const SVertexElement kSkinned[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                            {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                                            {24, DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT, 0},
                                            {40, DECLTYPE_UBYTE4, DECLUSAGE_BLENDINDICES, 0},
                                            kVertexElementEnd};
  struct Vertex {
    float position[3], normal[3], weights[4];
    uint8_t bones[4];
  };
  static_assert(sizeof(Vertex) == 44);
  const Vertex vertices[8] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},       {{1, 0, 0}, {0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},
      {{0, 1, 0}, {0, 1, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}},       {{1, 1, 0}, {0, 1, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}},
      {{0, 2, 0}, {0, 0, 1}, {0.5f, 0.5f, 0, 0}, {2, 1, 0, 0}}, {{1, 2, 0}, {0, 0, 1}, {0.25f, 0.75f, 0, 0}, {1, 2, 0, 0}},
      {{0, 3, 0}, {1, 0, 0}, {0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}},
      {{1, 3, 0}, {1, 0, 0}, {0.4f, 0.3f, 0.2f, 0.1f}, {3, 2, 1, 0}}};
  IVertexBuffer* stream = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 8, kSkinned, MEMPOOL_MANAGED);
  IIndexBuffer* indices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 18, MEMPOOL_MANAGED);
  CMesh* mesh = CMeshManager::Create();
  void* data = stream ? stream->Lock(BUFFERLOCK_WRITE) : nullptr;
  if (!data || !indices || !mesh || !indices->Lock(BUFFERLOCK_WRITE)) {
    std::fprintf(stderr, "cannot make the skinned mesh\n");
    std::exit(1);
  }
  std::memcpy(data, vertices, sizeof vertices);
  stream->Unlock();
  for (unsigned i = 0; i < 6; ++i)
    for (unsigned k = 0; k < 3; ++k) indices->SetIndex(3 * i + k, i + k);
  indices->Unlock();
  mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
  mesh->AddVertexBuffer(stream);
  mesh->AddIndexBuffer(indices);
  stream->Release();
  indices->Release();
  if (!mesh->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 24 * 5, 16)) {
    std::fprintf(stderr, "cannot build the skinning data\n");
    std::exit(1);
  }
  return mesh;
}

// The records in the order Load reads them; absent ones are null records.
std::vector<uint8_t> Seed(const CMeshManager* meshes, const CAnimateData* skinning) {
  archivetest::MemoryOutput out;
  Archive writer;
  bool ok = writer.BeginSave(out) == eARCHIVE_OK;
  ok = ok && writer.SaveObject(static_cast<const CObject3d*>(nullptr), ClassId::CObject3d) == eARCHIVE_OK;
  ok = ok && writer.SaveObject(static_cast<const CObjects3dManager*>(nullptr), ClassId::CObjects3dManager) ==
                 eARCHIVE_OK;
  ok = ok && writer.SaveObject(meshes, ClassId::CMeshManager) == eARCHIVE_OK;
  ok = ok && writer.SaveObject(static_cast<const CAnimatorManager*>(nullptr), ClassId::CAnimatorManager) ==
                 eARCHIVE_OK;
  ok = ok && writer.SaveObject(static_cast<const CSkeletonManager*>(nullptr), ClassId::CSkeletonManager) ==
                 eARCHIVE_OK;
  ok = ok && writer.SaveObject(static_cast<const CAnimationManager*>(nullptr), ClassId::CAnimationManager) ==
                 eARCHIVE_OK;
  ok = ok && writer.SaveObject(skinning, ClassId::CAnimateData) == eARCHIVE_OK;
  ok = ok && writer.SaveObject(static_cast<const CWorld*>(nullptr), ClassId::CWorld) == eARCHIVE_OK;
  ok = ok && writer.EndSave() == eARCHIVE_OK;
  if (!ok) {
    std::fprintf(stderr, "cannot write a seed\n");
    std::exit(1);
  }
  return out.data;
}

void WriteSeeds(const char* dir) {
  Register();
  CMesh* mesh = SkinnedMesh();
  const auto* skinning = dynamic_cast<const CAnimateData*>(mesh->GetAnimateData());
  CMeshManager meshes;
  meshes.Add(mesh);
  fuzzseeds::Write(dir, "skinning_data", Seed(nullptr, skinning));
  fuzzseeds::Write(dir, "skinned_mesh", Seed(&meshes, nullptr));
  mesh->Release();
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Register();
  const std::vector<uint8_t> bytes(data, data + size);
  MemoryInputStream memory(bytes.data(), static_cast<unsigned>(bytes.size()));
  Load(memory);
  archivetest::PipeInput pipe(bytes);
  Load(pipe);
  return 0;
}
