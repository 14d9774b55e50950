// A whole world as a Direct3D memory-image pair: a PVS world of meshes
// (two sharing their buffers), generic materials (one with a texture),
// plain and LOD models, lights of every kind, a camera, a null object and
// properties, written by the project's writer and loaded back through
// CDX9Archive. The loaded world saves as the same stream-archive pair as
// the original; damaged images never crash the load.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "engine/anim/AnimTrackConstant.h"
#include "engine/anim/AnimTrackEuler.h"
#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimateData.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/DX9Texture3d.h"
#include "engine/render/HeatDistorsionEffectMaterial.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/NGParticleEffectMaterial.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/InstancedModel3d.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "engine/render/InstanceBuffer.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/PVSWorld.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/WorldText.h"
#include "orv/TypeRegistry.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// The order of the object lines fixes the indices used by the builders and tests below: floor 0,
// block 1, glass 2, marker 3, with the lights and the camera after them. A new object placed
// before marker would shift them and also change what the visibility sets refer to.
const char kImagePairWorld[] =
    "world pvs Yard\n"
    "mesh ground triangles\nv -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\ni 0 1 2\ni 0 2 3\nend\n"
    "material ground FFC0C0C0 shadowed\n"
    "mesh crate box 2 2 2\nmaterial crate FF00FF00\n"
    "object floor ground 0 0 0\nobject block crate 0 2 0\nobject glass crate 3 2 0 alpha\n"
    "object marker - 1 1 1\nprop block grip 3\nprop marker label start\n"
    "light ambient sky FF202020\nlight directional sun FFFFFFFF 6 10 0 0 0 0\n"
    "light point lamp FFFF0000 0 5 0 0 0 0\nlight spot torch FF00FF00 0 5 5 0 0 0\n"
    "camera eye 0 14 -10 0 0 0\n"
    "grid -20 20 40 40\nsector -20 20 20 40 2\nsector 0 20 20 40 1\n"
    "set 0 0 all\nset 0 1 block floor\nset 1 0 glass\n";

Bytes ImagePairBytes(const CGrowableArray<uint8_t>& a) { return Bytes(a.begin(), a.end()); }

// An existing file is replaced, which the damage test needs since it writes the same file name
// again for each damaged image.
void ImagePairWrite(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as empty bytes and not as an error, so two missing files would
// compare equal. StreamPair therefore checks the result of the write separately.
Bytes ImagePairRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reading past the end gives 0 instead of failing, and memcpy allows an offset that is not aligned
// to 4 bytes.
uint32_t ImagePairReadWord(const Bytes& bytes, size_t at) {
  uint32_t word = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + at, 4);
  return word;
}

// Images keep only the hash of a name: the original's names are reduced
// the same way before the two worlds are compared.
void ImagePairHashOnly(const CObjectId& id) { const_cast<CObjectId&>(id).SetNameHashOnly(id.GetNameHash()); }

// Walks the object, its meshes with their material and first texture, and then its children. Null
// is accepted because an instanced model may have no inner model. Meshes shared by several objects
// are visited again, which just writes back the hash they already have.
void ImagePairHashObject(const CObject3d* object) {
  if (!object) return;
  ImagePairHashOnly(object->GetId());
  if (const CGrowableArray<CMesh*>* meshes = object->GetMeshArray())
    for (const CMesh* mesh : *meshes) {
      // Mesh lists may hold empty entries, and a mesh may have no material or a material no
      // texture, so each step down is guarded.
      if (!mesh) continue;
      ImagePairHashOnly(mesh->GetId());
      if (const CMaterial* material = mesh->GetMaterial()) {
        ImagePairHashOnly(material->GetId());
        if (const ITexture* texture = material->GetTexture(0)) ImagePairHashOnly(texture->GetId());
      }
    }
  // An inner model is not among the children of its instanced model, so this loop does not reach
  // it and it needs the separate step below.
  for (const CObject3d* child : object->GetChildren()) ImagePairHashObject(child);
  if (const auto* instanced = dynamic_cast<const CInstancedModel3d*>(object))
    ImagePairHashObject(instanced->GetInnerModel());
}

// The world's own name, its objects' (with their meshes, materials and
// textures) and its meshes'.
void ImagePairHashWorld(const CWorld& world) {
  // Animations and animators are not reached from here; tests that add them must reduce those
  // names themselves. Materials of meshes that hang on no object are not reached either, which is
  // why AddMaterialOfEachClass does its own names up front.
  ImagePairHashOnly(world.GetObjectId());
  for (unsigned i = 0; i < world.GetObjects3dManager().GetSize(); ++i)
    ImagePairHashObject(world.GetObjects3dManager().GetAt(i));
  for (unsigned i = 0; i < world.GetMeshManager().GetSize(); ++i)
    ImagePairHashOnly(world.GetMeshManager().GetAt(i)->GetId());
}

// Create returns a base pointer. Casting it to T before it becomes a void pointer makes sure that
// the address is that of the T object, as the type record for T expects. The allocator argument is
// ignored.
template <class T>
void* ImagePairCreateMaterial(IAllocator*) {
  return static_cast<T*>(T::Create());
}

// A track of two keys whose every float differs.
template <class Track>
IAnimTrack* ImagePairTrack(float seed) {
  using K = typename Track::KeyType;
  // The keys are filled as plain arrays of floats, whatever their fields are, so one function
  // serves all the track types. With seed 1 the first key begins 1, 1.25, 1.5 and the second
  // starts at 1 + 0.25 * 9 = 3.25, so a value loaded into the wrong field shows up in the
  // comparison.
  K keys[2];
  for (unsigned k = 0; k < 2; ++k) {
    float values[sizeof(K) / sizeof(float)];
    for (unsigned i = 0; i < sizeof(K) / sizeof(float); ++i) values[i] = seed + 0.25f * static_cast<float>(i + 9 * k);
    std::memcpy(&keys[k], values, sizeof values);
    // The time is set last, over the value just copied in, so that the two keys lie in rising
    // order at 0 and 1.
    keys[k].m_fTime = static_cast<float>(k);
  }
  auto* track = static_cast<Track*>(Track::Create());
  EXPECT_TRUE(track->SetKeyFrames(keys, 2));
  // The track is returned with its creation reference, which the caller has to release after
  // adding it to an animation.
  return track;
}

// A test builds a world with MakeWorld and any of the Add helpers, writes it with WriteImagePair,
// loads it with LoadImagePair and compares both worlds with ExpectSameStreams. The Add helpers
// rely on the object indices and marker children that MakeWorld sets up, so they run after it.
class WorldImagePairTest : public WorldDeviceTest {
 protected:
  void SetUp() override {
    WorldDeviceTest::SetUp();
    RegisterSceneImageClasses();
    RegisterMaterialArchiveTypes();
    RegisterTextureArchiveTypes();
    // Two material classes have no stream records of their own in the
    // engine's registry; the world's stream form carries them through
    // records registered here.
    TypeRegistry& types = TypeRegistry::Instance();
    types.Register(MakeCountedTypeInfo<CHeatDistorsionEffectMaterial>(
        ClassId::CHeatDistorsionEffectMaterial, 1, &ImagePairCreateMaterial<CHeatDistorsionEffectMaterial>));
    types.Register(MakeCountedTypeInfo<CNGParticleEffectMaterial>(
        ClassId::CNGParticleEffectMaterial, 1, &ImagePairCreateMaterial<CNGParticleEffectMaterial>));
    // The helpers write files by bare names such as yard.bin, so the scratch folder must exist
    // before the test body starts.
    folder_ = std::make_unique<ScratchDataFolder>();
  }
  // Undone in the reverse order of SetUp: the folder goes first, then the device fixture.
  void TearDown() override {
    folder_.reset();
    WorldDeviceTest::TearDown();
  }

  // The text's world, with a textured crate material, an LOD model over
  // the two box meshes and a second ground mesh sharing the first one's
  // buffers, the marker holding the lamp as a child.
  CWorld* MakeWorld() {
    TString<char> error;
    // The length leaves out the closing zero of the string. The function returns a value, so
    // ASSERT macros can't be used in it; a failed build is recorded by EXPECT and passed on as
    // null, which each test asserts on.
    CWorld* world = WorldText::Build(kImagePairWorld, sizeof(kImagePairWorld) - 1, &error);
    EXPECT_NE(world, nullptr) << error.c_str();
    if (!world) return nullptr;
    CObjects3dManager& objects = world->GetObjects3dManager();
    CObject3d* floor = objects.GetAt(0);
    CObject3d* block = objects.GetAt(1);
    CMesh* ground = (*floor->GetMeshArray())[0];
    CMesh* crate = (*block->GetMeshArray())[0];

    auto* texture = static_cast<CDX9Texture2d*>(CDX9Texture2d::Create());
    EXPECT_EQ(texture->Initialize(4, 4, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0,
                                  MULTISAMPLE_NONE),
              TEXRESULT_SUCCESS);
    texture->SetName("crate.dds");
    // The texture is set on the crate's material, which block's mesh carries; the material's
    // reference then keeps the texture alive after the Release below.
    crate->GetMaterial()->SetTexture(texture, 0);
    texture->Release();

    CMesh* twin = CMeshManager::Create();
    twin->SetName(TString<char>("twin"));
    twin->SetType(ground->GetPrimitiveType());
    // The twin gets the ground's own buffer objects, not copies. This is what the first test
    // compares after loading, by pointer, to see that shared buffers are written once and linked
    // again.
    twin->AddVertexBuffer(ground->GetVertexBuffer(0));
    twin->AddIndexBuffer(ground->GetIndexBuffer());
    // The vertex count is brought up to date after the buffers are attached, as with each mesh
    // built by hand in this fixture.
    twin->UpdateVertexCount();
    twin->AddMaterial(ground->GetMaterial());
    twin->SetLocalBoundingSphere(ground->GetLocalBoundingSphere());
    // Added last, since the first test finds the twin as the last entry of the mesh manager.
    world->GetMeshManager().Add(twin);

    auto* lod = static_cast<CLODModel3d*>(CLODModel3d::Create());
    lod->SetName(TString<char>("lod"));
    CGrowableArray<CMesh*> nearMeshes, farMeshes;
    nearMeshes.push_back(crate);
    farMeshes.push_back(twin);
    // The near level uses the same crate mesh as block, so the loaded LOD model and the loaded box
    // must again share one mesh.
    lod->AddLODLevel(nearMeshes, 10.0f, true);
    lod->AddLODLevel(farMeshes, 50.0f, true);
    twin->Release();

    // The PVS sets index the object list, which is complete: the LOD model
    // hangs under the marker.
    CObject3d* marker = objects.GetAt(3);
    // The order in which things are hung under the marker is relied on by the tests: LOD model 0,
    // lamp 1, then rider 2, bike 3, trees 4 and rocks 5 from the other helpers.
    marker->AddChild(lod);
    lod->Release();
    CObject3d* lamp = nullptr;
    for (unsigned i = 0; i < objects.GetSize(); ++i)
      if (objects.GetAt(i)->GetClassId() == ClassId::CPointLight) lamp = objects.GetAt(i);
    EXPECT_NE(lamp, nullptr);
    // The lamp stays in the object list as well, so the image has to deal with an object that is
    // reached both from the list and from a parent.
    if (lamp) marker->AddChild(lamp);
    return world;
  }

  // A skinned model and a skinned LOD model under the marker, both over a
  // mesh with software skinning data that shares the ground's buffers: the
  // model with a two-bone skeleton (the bones hang under it), its palette
  // and processor-skinning buffers; the LOD model's near level skinned by
  // the same skeleton, its far level by none.
  void AddSkinnedModels(CWorld& world) {
    // Needs a world from MakeWorld: the floor must be at index 0 to lend its buffers and material,
    // and the marker at index 3 to take the two models.
    CObjects3dManager& objects = world.GetObjects3dManager();
    CMesh* ground = (*objects.GetAt(0)->GetMeshArray())[0];
    CMesh* skin = CMeshManager::Create();
    skin->SetName(TString<char>("skin"));
    skin->SetType(ground->GetPrimitiveType());
    skin->AddVertexBuffer(ground->GetVertexBuffer(0));
    skin->AddIndexBuffer(ground->GetIndexBuffer());
    skin->UpdateVertexCount();
    skin->AddMaterial(ground->GetMaterial());
    skin->SetLocalBoundingSphere(ground->GetLocalBoundingSphere());
    auto* data = static_cast<CAnimateData*>(CAnimateData::Create());
    CGrowableArray<CAnimateData::SK_OneBone> one;
    one.push_back({1, 0, 4, 4});
    data->SetOneBoneEntries(one, ground->GetVertexBuffer(0));
    data->SetBonesNumber(2);
    // The mesh keeps the skinning data, so the creation reference is dropped right after. The
    // models below find it through the mesh when they skin on the processor.
    skin->SetAnimateData(data);
    data->Release();
    world.GetMeshManager().Add(skin);

    CSkeleton* skeleton = CSkeletonManager::Create();
    auto* root = static_cast<CBone*>(CBone::Create());
    auto* tip = static_cast<CBone*>(CBone::Create());
    root->SetName(TString<char>("hip"));
    tip->SetName(TString<char>("knee"));
    tip->SetTranslation(GVector3(0, -1, 0));
    GMatrix pre(IdentityFlag);
    // The tip bone sits at y = -1 below the root, and this matrix moves by +1, so the two cancel
    // out in the rest position. The test looks for this 1 on the loaded bone.
    pre.SetTranslation(GVector3(0, 1, 0));
    skeleton->AddBone(root);
    skeleton->AddBone(tip, pre);
    // The skeleton just lists the bones. Their hierarchy is built separately, by making the tip a
    // child of the root here and the root a child of the model below.
    root->AddChild(tip);

    auto* model = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
    model->SetName(TString<char>("rider"));
    model->AddMesh(skin, true);
    model->SetSkeleton(skeleton, true);
    model->EnableSoftwareSkinning(true);
    // The mesh and the skeleton have to be in place first. The call is expected to leave one
    // output buffer for the single mesh, and the test checks that it comes back with a native
    // buffer.
    EXPECT_TRUE(model->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 1, 1));
    model->AddChild(root);

    auto* lod = static_cast<AnimatedLODModel3d*>(AnimatedLODModel3d::Create());
    lod->SetName(TString<char>("bike"));
    CGrowableArray<CMesh*> nearMeshes, farMeshes;
    nearMeshes.push_back(skin);
    farMeshes.push_back(ground);
    lod->AddLODLevel(nearMeshes, 10.0f, true);
    lod->AddLODLevel(farMeshes, 50.0f, true);
    // Just level 0 gets the skeleton, the same one as the rider's. Level 1 is left without, so the
    // image has to keep both a shared pointer and a null one.
    lod->SetSkeleton(0, skeleton, false);
    lod->EnableCompileSkinPaletteAtRenderPass(false);
    // Both models and the mesh manager hold what they need by now, so the creation references can
    // go.
    skeleton->Release();
    skin->Release();

    // An animation with a track of every kind, played by an animator over
    // the two bones.
    CAnimation* animation = CAnimationManager::Create();
    animation->SetName(TString<char>("wheelie"));
    auto* still = static_cast<CAnimTrackConstant*>(CAnimTrackConstant::Create());
    still->SetPose(GQuaternion(0, 0, 0, 1), GVector3(1, 2, 3));
    // The position in this array becomes the track index in the animation, and the test asks for
    // index 1 as the linear Euler track. The casts below depend on the same order.
    IAnimTrack* tracks[] = {still,
                            ImagePairTrack<CAnimTrackEulerLinear>(1),
                            ImagePairTrack<CAnimTrackEulerHermiteC1>(2),
                            ImagePairTrack<CAnimTrackEulerBezierC1>(3),
                            ImagePairTrack<CAnimTrackEulerBezierC0Point3>(4),
                            ImagePairTrack<CAnimTrackQuaternionLinear>(5),
                            ImagePairTrack<CAnimTrackQuaternionCubic>(6)};
    // Settings that belong to single track classes, given values here so that the comparison
    // covers them too; the test reads back the rotation order of 3.
    static_cast<CAnimTrackEulerLinear*>(tracks[1])->SetRotationOrder(3);
    static_cast<CAnimTrackEulerBezierC1*>(tracks[3])->SetModeWord(7);
    for (unsigned i = 0; i < 7; ++i) {
      // The second argument alternates between 0 and 1, so bone 0 gets tracks 0, 2, 4 and 6 and
      // bone 1 gets tracks 1, 3 and 5. They match the two targets set on the animator below.
      animation->AddAnimTrack(tracks[i], i % 2);
      tracks[i]->Release();
    }
    CAnimator* animator = CAnimatorManager::Create();
    animator->AddAnimation(animation, 0.75f);
    animator->SetTarget(0, root);
    animator->SetTarget(1, tip);
    animator->Play(CAnimator::PLAY_LOOP);
    // The animator is advanced once before the world is written, so that the image holds one that
    // is in the middle of playing and not in its starting state.
    animator->Update(0.25f);
    world.GetAnimationManager().Add(animation);
    world.GetAnimatorManager().Add(animator);
    animation->Release();
    animator->Release();
    root->Release();
    tip->Release();

    CObject3d* marker = objects.GetAt(3);
    // The rider must go in before the bike, as the test expects them as children 2 and 3 of the
    // marker.
    marker->AddChild(model);
    marker->AddChild(lod);
    model->Release();
    lod->Release();
  }

  // An instancing LOD model under the marker: three trees drawn by two
  // levels over the ground's geometry, both meshes drawing from one
  // instance buffer (one group).
  void AddInstancingModel(CWorld& world) {
    CObjects3dManager& objects = world.GetObjects3dManager();
    CMesh* ground = (*objects.GetAt(0)->GetMeshArray())[0];
    InstanceBufferMaker maker;
    for (float z : {5.0f, 15.0f, 40.0f}) {
      GMatrix m(IdentityFlag);
      // Each tree stands on the diagonal, with x equal to z, at 5, 15 and 40. The loaded group
      // must report these three instances.
      m.SetTranslation(GVector3(z, 0, z));
      maker.AddInstance(m, GColor(0xFFFFFFFFu), GVector2(0, 0));
    }
    IVertexBuffer* instances = maker.CreateInstanceBuffer(
        CDX9VertexBuffer::kClassId, InstanceBufferMaker::INSTANCE_SCALE | InstanceBufferMaker::INSTANCE_TRANSLATION |
                                        InstanceBufferMaker::INSTANCE_RESERVED);
    // ASSERT is allowed in this helper because it returns nothing; it leaves the helper early, so
    // the caller goes on with a world that lacks the trees.
    ASSERT_NE(instances, nullptr);
    auto* model = static_cast<CInstancingLODModel3d*>(CInstancingLODModel3d::Create());
    model->SetName(TString<char>("trees"));
    // The two ranges meet at 10 without a gap, level 0 up to there and level 1 from there to 50.
    model->SetLodRange(0, 0.0f, 10.0f);
    model->SetLodRange(1, 10.0f, 50.0f);
    for (unsigned level = 0; level < 2; ++level) {
      CMesh* tree = CMeshManager::Create();
      tree->SetName(TString<char>(level ? "tree far" : "tree near"));
      tree->SetType(ground->GetPrimitiveType());
      tree->AddVertexBuffer(ground->GetVertexBuffer(0));
      tree->AddIndexBuffer(ground->GetIndexBuffer());
      tree->UpdateVertexCount();
      tree->AddMaterial(ground->GetMaterial());
      tree->SetLocalBoundingSphere(ground->GetLocalBoundingSphere());
      // Both meshes draw from the same buffer and over its whole length, which is why the model
      // ends up with a single instance group for two levels.
      tree->SetInstanceBuffer(instances, 0, instances->GetNumElements());
      // The flag is passed just with the second mesh, so the recomputing happens once, when both
      // levels are in place.
      EXPECT_TRUE(model->AddMesh(level, tree, level ? CInstancingLODModel3d::ADDMESH_RECOMPUTE : 0));
      tree->Release();
    }
    model->GetConfig().m_uSortMethod = CInstancingLODModel3d::SORT_COCKTAIL;
    instances->Release();
    // The trees go in before the rocks, which makes them children 4 and 5 of the marker.
    objects.GetAt(3)->AddChild(model);
    model->Release();

    // An instanced model: a plain model over the ground mesh drawn twice.
    auto* inner = static_cast<CModel3d*>(CModel3d::Create());
    inner->SetName(TString<char>("rock"));
    inner->AddMesh(ground, true);
    auto* rocks = static_cast<CInstancedModel3d*>(CInstancedModel3d::Create());
    rocks->SetInnerModel(inner, true);
    inner->Release();
    for (float x : {1.0f, 7.0f}) {
      GMatrix m(IdentityFlag);
      m.SetTranslation(GVector3(x, 0, -x));
      // The comparison is false for x = 1 and true for x = 7, so the two instances differ in their
      // light setting, and the test checks it on instance 1.
      rocks->AddInstance(m, x > 2.0f, GColor(0x80FF8040u), true);
    }
    objects.GetAt(3)->AddChild(rocks);
    rocks->Release();
  }

  // One mesh over the ground's buffers per material class, the materials
  // holding a 2d, a cube and a volume texture between them; every name is
  // reduced to its hash up front, as an image keeps names.
  void AddMaterialOfEachClass(CWorld& world) {
    // These meshes go into the mesh manager alone and hang on no object, so they also show that
    // the image keeps meshes and materials which nothing in the scene draws.
    CMesh* ground = (*world.GetObjects3dManager().GetAt(0)->GetMeshArray())[0];
    auto* flat = static_cast<CDX9Texture2d*>(CDX9Texture2d::Create());
    auto* cube = static_cast<CDX9CubeTexture*>(CDX9CubeTexture::Create());
    auto* volume = static_cast<CDX9Texture3d*>(CDX9Texture3d::Create());
    EXPECT_EQ(flat->Initialize(8, 8, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0,
                               MULTISAMPLE_NONE),
              TEXRESULT_SUCCESS);
    EXPECT_EQ(cube->Initialize(4, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE),
              TEXRESULT_SUCCESS);
    EXPECT_EQ(volume->Initialize(4, 4, 2, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0,
                                 MULTISAMPLE_NONE),
              TEXRESULT_SUCCESS);
    const char* names[] = {"flat.dds", "sky.dds", "fog.dds"};
    ITexture* textures[] = {flat, cube, volume};
    for (unsigned i = 0; i < 3; ++i) {
      textures[i]->SetName(names[i]);
      // Reduced here because ImagePairHashWorld would miss these textures: it looks at materials
      // through objects only, and there just at the first texture slot.
      ImagePairHashOnly(textures[i]->GetId());
    }
    const uint32_t classes[] = {ClassId::CGenericEffectMaterial,          ClassId::CGenericLightingEffectMaterial,
                                ClassId::CSkinningLightingEffectMaterial, ClassId::CSphereEnvEffectMaterial,
                                ClassId::CDualPassEffectMaterial,         ClassId::CHeatDistorsionEffectMaterial,
                                ClassId::CParticleEffectMaterial,         ClassId::CNGParticleEffectMaterial,
                                ClassId::NGEffectMaterial};
    // The count of 9 matches the class array above and is also what the test expects back, so a
    // new class means changing all three places.
    for (unsigned i = 0; i < 9; ++i) {
      CMaterial* material = CMaterialManager::Create(classes[i]);
      ASSERT_NE(material, nullptr) << std::hex << classes[i];
      material->SetName(TString<char>("paint"));
      ImagePairHashOnly(material->GetId());
      // This class takes its textures through setters of its own, for mask and noise, and not
      // through the numbered slots.
      if (auto* heat = dynamic_cast<CHeatDistorsionEffectMaterial*>(material)) {
        heat->SetMaskTexture(flat);
        heat->SetNoise01Texture(volume);
      } else {
        material->SetTexture(flat, 0);
        // Even positions get the volume texture and odd ones the cube, so 1, 3 and 7 use the cube;
        // position 5 is the heat material handled above. Without this mix one of the texture kinds
        // might not reach the resource file.
        material->SetTexture(i % 2 ? static_cast<ITexture*>(cube) : volume, 1);
      }
      CMesh* mesh = CMeshManager::Create();
      mesh->SetName(TString<char>("panel"));
      ImagePairHashOnly(mesh->GetId());
      mesh->SetType(ground->GetPrimitiveType());
      mesh->AddVertexBuffer(ground->GetVertexBuffer(0));
      mesh->AddIndexBuffer(ground->GetIndexBuffer());
      mesh->UpdateVertexCount();
      mesh->AddMaterial(material);
      mesh->SetLocalBoundingSphere(ground->GetLocalBoundingSphere());
      world.GetMeshManager().Add(mesh);
      mesh->Release();
      material->Release();
    }
    // Released after the loop, since each round still needs the textures; from here on the
    // materials hold them.
    for (ITexture* texture : textures) texture->Release();
  }

  // Keeps the two halves in image_ and resources_ as well as on disk, so that a test can damage
  // copies in memory and write them under other names. If the build fails, neither the members nor
  // the files are touched.
  bool WriteImagePair(const CWorld* world, const char* stem) {
    CDX9Archive writer("");
    CGrowableArray<uint8_t> image, resources;
    if (!writer.BuildImagePair(world, image, resources)) return false;
    image_ = ImagePairBytes(image);
    resources_ = ImagePairBytes(resources);
    ImagePairWrite(std::string(stem) + ".bin", image_);
    ImagePairWrite(std::string(stem) + ".res", resources_);
    return true;
  }

  // Just the .bin name is given; the archive finds the .res file of the same stem, so both must
  // exist side by side. The world belongs to the memory object passed in and must not be used
  // after its ReleaseMemory.
  static CWorld* LoadImagePair(const char* stem, CDX9ArchiveMemory& memory) {
    CDX9Archive archive("");
    if (archive.StartLoad(TString<char>(stem) + ".bin", memory) != GARCHIVE_OK) return nullptr;
    CWorld* world = archive.LoadRootObject<CWorld>();
    archive.EndLoad();
    return world;
  }

  // The stream-archive pair (scene records and resource pack) of a world.
  std::pair<Bytes, Bytes> StreamPair(const CWorld& world, const char* stem) {
    // This writes .bin and .res files too, so the stem must differ from that of an image pair
    // still needed; the callers use before and after.
    EXPECT_TRUE(WorldText::WritePair(world, stem, device_));
    return {ImagePairRead(std::string(stem) + ".bin"),
            ImagePairRead(std::string(stem) + ".res")};
  }
  // The loaded world streams to the same pair as the original (whose names
  // were reduced to their hashes first).
  void ExpectSameStreams(const CWorld& original, const CWorld& loaded) {
    const auto before = StreamPair(original, "before");
    const auto after = StreamPair(loaded, "after");
    // The two halves are compared separately, so that a failure tells whether the scene or the
    // resources differ.
    EXPECT_EQ(after.first, before.first) << "scene records";
    EXPECT_EQ(after.second, before.second) << "resource pack";
  }

  std::unique_ptr<ScratchDataFolder> folder_;
  Bytes image_, resources_;
};

TEST_F(WorldImagePairTest, LoadedWorldSavesAsTheOriginal) {
  CWorld* original = MakeWorld();
  ASSERT_NE(original, nullptr);
  ASSERT_TRUE(WriteImagePair(original, "yard"));
  CDX9ArchiveMemory memory;
  CWorld* loaded = LoadImagePair("yard", memory);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetClassId(), ClassId::CPVSWorld);
  // The loaded world has not been drawn yet, so no sector is current; -1 stands for none, as 0 is
  // a valid index.
  EXPECT_EQ(static_cast<CPVSWorld*>(loaded)->GetCurrentSector(), -1);
  EXPECT_EQ(static_cast<CPVSWorld*>(loaded)->GetPVS().GetSectorArray().size(), 2u);

  const CObjects3dManager& objects = loaded->GetObjects3dManager();
  ASSERT_EQ(objects.GetSize(), original->GetObjects3dManager().GetSize());
  CMesh* ground = (*objects.GetAt(0)->GetMeshArray())[0];
  CMesh* crate = (*objects.GetAt(1)->GetMeshArray())[0];
  const CObject3d* lod = objects.GetAt(3)->GetChildren()[0];
  ASSERT_EQ(lod->GetClassId(), ClassId::CLODModel3d);
  EXPECT_EQ((*lod->GetMeshArray())[0], crate) << "one mesh for the box and the LOD model";
  const CMesh* twin = loaded->GetMeshManager().GetAt(loaded->GetMeshManager().GetSize() - 1);
  EXPECT_EQ(twin->GetVertexBuffer(0), ground->GetVertexBuffer(0)) << "shared buffers stay shared";
  EXPECT_EQ(twin->GetIndexBuffer(), ground->GetIndexBuffer());
  // The buffer has to be a live device object again and not just a restored description, and the
  // same goes for the texture below.
  EXPECT_NE(ground->GetVertexBuffer(0)->GetNativeVertexBuffer(), nullptr);
  const ITexture* texture = crate->GetMaterial()->GetTexture(0);
  ASSERT_NE(texture, nullptr);
  EXPECT_NE(static_cast<const CDX9Texture2d*>(texture)->GetNativeTexture(), nullptr);
  EXPECT_NE(crate->GetMaterial()->GetCfgID(), 0u);

  // Must come after WriteImagePair, so that the image is made from the world with its full names,
  // and before the streams are compared, because the loaded world knows the hashes alone.
  ImagePairHashWorld(*original);
  ExpectSameStreams(*original, *loaded);
  // The load memory holds the caller's reference on the loaded world.
  original->Release();
  memory.ReleaseMemory();
}

TEST_F(WorldImagePairTest, AnimatedAndInstancedModelsLoadAsTheirStreamForm) {
  CWorld* original = MakeWorld();
  ASSERT_NE(original, nullptr);
  AddSkinnedModels(*original);
  AddInstancingModel(*original);
  ASSERT_TRUE(WriteImagePair(original, "rider"));
  CDX9ArchiveMemory memory;
  CWorld* loaded = LoadImagePair("rider", memory);
  ASSERT_NE(loaded, nullptr);

  const CObject3d* marker = loaded->GetObjects3dManager().GetAt(3);
  // The LOD model and the lamp from MakeWorld, the rider and the bike, then the trees and the
  // rocks. The indices used below follow that order.
  ASSERT_EQ(marker->GetChildren().size(), 6u);
  auto* rocks = dynamic_cast<const CInstancedModel3d*>(marker->GetChildren()[5]);
  ASSERT_NE(rocks, nullptr);
  ASSERT_EQ(rocks->GetNumInstances(), 2u);
  EXPECT_TRUE(rocks->GetInstanceLightEnabled(1));
  ASSERT_NE(rocks->GetInnerModel(), nullptr);
  // An instanced model has no meshes of its own here but shows those of its inner model, which
  // must be the loaded ground mesh itself and not a second copy.
  EXPECT_EQ((*rocks->GetMeshArray())[0], (*loaded->GetObjects3dManager().GetAt(0)->GetMeshArray())[0]);
  auto* trees = dynamic_cast<const CInstancingLODModel3d*>(marker->GetChildren()[4]);
  ASSERT_NE(trees, nullptr);
  ASSERT_EQ(trees->GetNumLODs(), 2u);
  ASSERT_EQ(trees->GetNumInstanceGroups(), 1u);
  EXPECT_EQ(trees->GetInstanceGroup(0)->GetNumInstances(), 3u);
  EXPECT_NE(trees->GetInstanceGroup(0)->m_pBack, nullptr);
  EXPECT_EQ(trees->GetConfig().m_uSortMethod, CInstancingLODModel3d::SORT_COCKTAIL);
  // The sort state belongs to a running session, so the loaded model must start from 0 as one that
  // was never sorted.
  EXPECT_EQ(trees->GetLastSortFrame(), 0u);
  // The stored radius is checked against one worked out afresh from the loaded data, so the two
  // can't drift apart unnoticed.
  EXPECT_EQ(trees->GetInstanceRadius(), trees->ComputeInstanceRadius());
  auto* model = dynamic_cast<const CAnimatedModel3d*>(marker->GetChildren()[2]);
  auto* lod = dynamic_cast<const AnimatedLODModel3d*>(marker->GetChildren()[3]);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(lod, nullptr);
  const CSkeleton* skeleton = model->GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(lod->GetSkeleton(0), skeleton) << "one skeleton for both models";
  EXPECT_EQ(lod->GetSkeleton(1), nullptr);
  ASSERT_EQ(skeleton->GetBonesNumber(), 2u);
  // The skeleton's list and the hierarchy under the model both point at the bone. They must come
  // back as one object, or the animator would move bones that the skinning does not read.
  EXPECT_EQ(skeleton->GetBone(0), model->GetChildren()[0]) << "the listed bone is the one in the hierarchy";
  EXPECT_EQ(skeleton->GetBone(1)->GetSkeleton(), skeleton);
  EXPECT_EQ(skeleton->GetBone(1)->GetPreSkinMatrix().GetTranslation().y, 1.0f);
  // The palette has three entries for the two bones, and the hand-made palette for the skinning
  // call further down has the same size.
  EXPECT_EQ(model->GetSkinMatrixPalette().size(), 3u);
  ASSERT_EQ(model->GetOutputBuffers().size(), 1u);
  EXPECT_NE(model->GetOutputBuffers()[0]->GetNativeVertexBuffer(), nullptr);
  const CMesh* skin = (*model->GetMeshArray())[0];
  ASSERT_TRUE(skin->HasAnimateData());
  EXPECT_EQ(static_cast<const CAnimateData*>(skin->GetAnimateData())->GetBonesNumber(), 2u);
  ASSERT_EQ(loaded->GetAnimatorManager().GetSize(), 1u);
  auto* animator = dynamic_cast<CAnimator*>(loaded->GetAnimatorManager().GetAt(0));
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->GetTarget(0), skeleton->GetBone(0)) << "the animator moves the loaded bones";
  ASSERT_EQ(animator->GetAnimationsNumber(), 1u);
  EXPECT_EQ(animator->GetAnimation(0), loaded->GetAnimationManager().GetAt(0));
  // The blending entry points back at its animator, and this back pointer must refer to the loaded
  // animator, not to the original one.
  EXPECT_EQ(animator->GetBTechnique(0)->GetOwner(), animator);
  const CAnimation* animation = animator->GetAnimation(0);
  ASSERT_EQ(animation->GetAnimTracksNumber(), 7u);
  auto* euler = dynamic_cast<const CAnimTrackEulerLinear*>(animation->GetAnimTrackByIndex(1));
  ASSERT_NE(euler, nullptr);
  EXPECT_EQ(euler->GetKeyFramesNumber(), 2u) << "key-framed tracks keep their keys";
  EXPECT_EQ(euler->GetRotationOrder(), 3u);
  // The loaded model skins on the processor as the original does.
  CGrowableArray<GMatrix> palette(3, GMatrix(IdentityFlag));
  EXPECT_TRUE(static_cast<const CAnimateData*>(skin->GetAnimateData())
                  ->DoSoftwareSkinning(palette, *model->GetOutputBuffers()[0]));

  ImagePairHashWorld(*original);
  // The manager entries are not covered by ImagePairHashWorld, so the animation's and the
  // animator's names are reduced here before the comparison.
  ImagePairHashOnly(static_cast<CAnimation*>(original->GetAnimationManager().GetAt(0))->GetId());
  ImagePairHashOnly(static_cast<CAnimator*>(original->GetAnimatorManager().GetAt(0))->GetId());
  ExpectSameStreams(*original, *loaded);
  // Advancing the animator changes its state, so this has to wait until the streams have been
  // compared. It shows that the loaded animator can really play.
  EXPECT_TRUE(animator->Update(0.25f));
  original->Release();
  memory.ReleaseMemory();
}

// The whole world: every model kind, a skeleton, an animation and an
// animator, meshes sharing buffers, one material of each class and a
// texture of each kind in the resource file.
TEST_F(WorldImagePairTest, WorldOfEveryKindSavesAsTheOriginal) {
  // All three helpers run on one world, in the same order as in the test before, with the
  // materials last because they add nothing under the marker.
  CWorld* original = MakeWorld();
  ASSERT_NE(original, nullptr);
  AddSkinnedModels(*original);
  AddInstancingModel(*original);
  AddMaterialOfEachClass(*original);
  ASSERT_TRUE(WriteImagePair(original, "every"));
  const Bytes resources = resources_;
  for (uint32_t kind : {1u, 4u, 5u}) {
    // The resource file's entry table lists each texture kind.
    bool listed = false;
    // The entry count is the word at byte 8. The entries start at byte 16 and take 12 bytes each,
    // so entry 2 is at 16 + 12 * 2 = 40. The second loop condition stops at the end of the data,
    // should the count be larger than the file.
    const uint32_t entries = ImagePairReadWord(resources, 8);
    for (uint32_t e = 0; e < entries && 16 + 12 * e + 4 <= resources.size(); ++e)
      listed |= ImagePairReadWord(resources, 16 + 12 * e) >> 28 == kind;
    EXPECT_TRUE(listed) << "resource type " << kind;
  }
  CDX9ArchiveMemory memory;
  CWorld* loaded = LoadImagePair("every", memory);
  ASSERT_NE(loaded, nullptr);
  // A set counts each class once, however many meshes use it. The world's own meshes are included,
  // so the total of 9 also means that their materials add no further class.
  std::set<uint32_t> classes;
  for (unsigned i = 0; i < loaded->GetMeshManager().GetSize(); ++i)
    if (const CMaterial* material = loaded->GetMeshManager().GetAt(i)->GetMaterial())
      classes.insert(material->GetClassId());
  EXPECT_EQ(classes.size(), 9u) << "every material class came back";
  ImagePairHashWorld(*original);
  ImagePairHashOnly(static_cast<CAnimation*>(original->GetAnimationManager().GetAt(0))->GetId());
  ImagePairHashOnly(static_cast<CAnimator*>(original->GetAnimatorManager().GetAt(0))->GetId());
  ExpectSameStreams(*original, *loaded);
  original->Release();
  memory.ReleaseMemory();
}

TEST_F(WorldImagePairTest, DamagedImagesNeverCrash) {
  CWorld* original = MakeWorld();
  ASSERT_NE(original, nullptr);
  AddSkinnedModels(*original);
  AddInstancingModel(*original);
  ASSERT_TRUE(WriteImagePair(original, "yard"));
  // The world is no longer needed, as the written bytes stay in image_ and resources_ and the
  // loops below work on those alone.
  original->Release();
  const Bytes image = image_;
  // Each damaged .bin needs an intact .res beside it under the same stem, so that the load fails
  // or succeeds because of the image and not for want of a resource file.
  ImagePairWrite("bad.res", resources_);
  ImagePairWrite("cut.res", resources_);
  // One byte of every fifth word, a different byte of each in turn: the
  // stride of 20 bytes meets every word place of the 16-byte-aligned
  // objects and every list, while each load still reads the whole resource
  // file (the fuzz target goes further).
  for (size_t word = 0; word * 4 < image.size(); word += 5) {
    // With words taken in steps of 5, word % 4 runs through 0, 1, 2, 3: word 0 gives byte 0, word
    // 5 byte 21, word 10 byte 42, word 15 byte 63 and word 20 byte 80.
    const size_t at = word * 4 + word % 4;
    // The word's start lies inside the image but the chosen byte may not, when the image ends in
    // the middle of a word.
    if (at >= image.size()) break;
    Bytes bad = image;
    bad[at] ^= 0xA5;
    ImagePairWrite("bad.bin", bad);
    CDX9ArchiveMemory memory;
    // Whether the load succeeds is left open, since a changed colour or coordinate is still a
    // valid world. ReleaseMemory must cope with both outcomes, after a full load as well as a
    // broken one.
    LoadImagePair("bad", memory);
    memory.ReleaseMemory();
  }
  // Begins with an empty file and goes up in steps of 29 bytes. Each of these shortened images
  // must be refused with null, and the message gives the length at which one was not.
  for (size_t cut = 0; cut < image.size(); cut += 29) {
    ImagePairWrite("cut.bin", Bytes(image.begin(), image.begin() + static_cast<long>(cut)));
    CDX9ArchiveMemory memory;
    EXPECT_EQ(LoadImagePair("cut", memory), nullptr) << cut;
    memory.ReleaseMemory();
  }
}

}  // namespace
}  // namespace ORV
