// Worlds: the opaque and alpha passes through the camera snapshot, the
// generic world's lights on the device, ranges and visibility for external
// pipelines, resource transfer, hierarchy copies, picks, instancing and the
// world records.
#include <gmock/gmock.h>

#include "WorldTestSupport.h"
#include "engine/scene/AmbientLight.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/PointLight.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each call of Generic makes a separate world, which lets one test draw two worlds in turn through
// the same device, camera and log and compare what each leaves behind.
class WorldTest : public WorldDeviceTest {
 protected:
  CGenericWorld* Generic() { return NewWorld<CGenericWorld>(ClassId::CGenericWorld); }
};

int g_postRenders = 0;
// The tests read the count from their own int, passed as user data at registration, because the
// global keeps rising from one test to the next and is not reset here. A null user pointer is
// allowed and then just the global counts.
eWorldResult CountPostRender(CRenderDevice*, const float&, const float&, void* user) {
  ++g_postRenders;
  if (user) ++*static_cast<int*>(user);
  return eWorldResult_Success;
}

// The probes log their names as they draw, so the log proves both what was culled and in which
// order the passes ran. Opaque objects come out in list order, then alpha objects by falling
// distance: far-glass at z = 50 before near-glass at z = 5, although near-glass was added first.
TEST_F(WorldTest, OpaquePassCullsAndAlphaPassDrawsFarthestFirst) {
  CGenericWorld* world = Generic();
  world->SetCurrentCamera(Camera());
  CObjects3dManager& objects = world->GetObjects3dManager();
  objects.Add(Probe("front", 0, 0, 10));
  objects.Add(Probe("behind", 0, 0, -10));
  objects.Add(Probe("aside", 500, 0, 10));
  // At z = 12 straight ahead this one is well in view, so its absence from the log can come just
  // from its alpha flag: the opaque pass skips flagged objects instead of drawing them unsorted.
  objects.Add(Probe("alpha-in-objects", 0, 0, 12, true));
  objects.Add(Probe("second", 1, 0, 20));
  CObjects3dManager& alpha = world->GetAlphaObjects3dManager();
  alpha.Add(Probe("near-glass", 0, 0, 5, true));
  // The reverse case: visible at z = 30 but not flagged as alpha, so the alpha pass leaves it out.
  // An object has to be in the alpha list and carry the flag to be drawn there.
  alpha.Add(Probe("unflagged", 0, 0, 30));
  alpha.Add(Probe("far-glass", 0, 0, 50, true));
  alpha.Add(Probe("hidden-glass", 0, 0, -50, true));
  int calls = 0;
  world->RegisterPostRenderCallback(&CountPostRender, &calls);

  EXPECT_EQ(eWorldResult_Success, Draw(world));
  EXPECT_THAT(log_, ElementsAre("front", "second", "far-glass", "near-glass"));
  EXPECT_EQ(1, calls);
  // A render must close the device scene it opened, or the next frame would start inside the old
  // one.
  EXPECT_FALSE(device_->IsInScene());
  // The alpha list keeps the order of the last sort.
  EXPECT_EQ("far-glass", std::string(alpha.GetAt(0)->DebugGetName().c_str()));
}

TEST_F(WorldTest, TheFrameDrawsWithTheCameraAsItWasWhenTheRenderStarted) {
  CGenericWorld* world = Generic();
  CCamera* camera = Camera();
  world->SetCurrentCamera(camera);
  world->GetObjects3dManager().Add(Probe("ahead", 0, 0, 10));
  EXPECT_EQ(eWorldResult_Success, Draw(world));
  EXPECT_THAT(log_, ElementsAre("ahead"));
  // Turned round, the camera sees nothing of it; the temporary camera took
  // the new placement at the start of the render.
  GMatrix turned(IdentityFlag);
  // Negating both the x and the z axis is a half turn about y. The determinant stays 1, since -1 *
  // 1 * -1 = 1, so this is a rotation and not a mirror image, and the view axis becomes (0, 0,
  // -1).
  turned.m[0][0] = -1;
  turned.m[2][2] = -1;
  camera->SetLocalMatrix(turned);
  EXPECT_EQ(eWorldResult_Success, Draw(world));
  EXPECT_THAT(log_, IsEmpty());
  // The temporary camera is the one the frame is drawn with, so it must show the turned axis after
  // the second render even though the first render left it looking along +z.
  EXPECT_EQ(GVector3(0, 0, -1), world->GetTempCamera()->GetWorldMatrix().GetZAxis());
}

// A missing camera is not an error: Draw still reports success and the post-render callback still
// runs. The counter is shared by both worlds, so it reads 1 after the first draw and 2 after the
// empty world's.
TEST_F(WorldTest, WithoutCameraNothingIsDrawnButTheCallbackRuns) {
  CGenericWorld* world = Generic();
  world->GetObjects3dManager().Add(Probe("a", 0, 0, 10));
  int calls = 0;
  world->RegisterPostRenderCallback(&CountPostRender, &calls);
  EXPECT_EQ(eWorldResult_Success, Draw(world));
  EXPECT_THAT(log_, IsEmpty());
  EXPECT_EQ(1, calls);
  // An empty world with a camera still calls back.
  CGenericWorld* empty = Generic();
  empty->SetCurrentCamera(Camera());
  empty->RegisterPostRenderCallback(&CountPostRender, &calls);
  EXPECT_EQ(eWorldResult_Success, Draw(empty));
  EXPECT_EQ(2, calls);
}

TEST_F(WorldTest, UnknownWorldClassesAreRefused) {
  EXPECT_EQ(nullptr, CWorldManager::Create(0x7E57DEADu));
  // Create hands back a world with a reference that the caller must release, hence the explicit
  // Release below. It is still bare at this point: fully enabled at 255 but without a temporary
  // camera.
  CWorld* generic = CWorldManager::Create(ClassId::CGenericWorld);
  ASSERT_NE(nullptr, generic);
  EXPECT_EQ(255u, generic->GetEnabled());
  EXPECT_EQ(nullptr, generic->GetTempCamera());
  generic->Release();
}

// Follows the lights from transfer to drawing and back. Directional and point lights are put on
// the device just for the time of the render, while ambient lights are turned into the device's
// global ambient colour, which stays set afterwards.
TEST_F(WorldTest, GenericWorldLendsItsLightsToTheDeviceWhileItDraws) {
  CGenericWorld* world = Generic();
  world->SetCurrentCamera(Camera());
  auto* sun = Own(static_cast<CDirectionalLight*>(CDirectionalLight::Create()));
  auto* lamp = Own(static_cast<CPointLight*>(CPointLight::Create()));
  auto* dim = Own(static_cast<CAmbientLight*>(CAmbientLight::Create()));
  auto* bright = Own(static_cast<CAmbientLight*>(CAmbientLight::Create()));
  dim->SetAmbientColor(GColor(0xFF101010u));
  bright->SetAmbientColor(GColor(0xFF808080u));
  ProbeObject* probe = Probe("p", 0, 0, 10);
  CObjects3dManager arrivals;
  // Four of these five arrivals are lights, mixed with the probe so that the transfer has to sort
  // them out: the world ends up with five objects and four lights.
  for (CObject3d* o : std::initializer_list<CObject3d*>{sun, dim, probe, lamp, bright}) arrivals.Add(o);
  CObjects3dManager glass;
  // This light arrives through the alpha list. The lights manager is expected to hold 4 and not 5,
  // so lights are gathered from the object arrivals alone.
  glass.Add(Own(static_cast<CPointLight*>(CPointLight::Create())));
  world->TransferResources(&arrivals, &glass, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Repeating the same transfer must change nothing. Without the check for entries already held,
  // the counts below would be 8 lights and 10 objects.
  world->TransferResources(&arrivals, &glass, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(4u, world->GetLightsManager().GetSize());
  EXPECT_EQ(5u, world->GetObjects3dManager().GetSize());

  device_->SetGlobalAmbient(GColor(0xFF000000u));
  Draw(world);
  // The probe records how many lights the device held at the moment it was drawn: the sun and the
  // lamp. The two ambient lights do not take up device lights.
  EXPECT_EQ(2u, probe->lightsSeen);
  // The result is the bright light's colour itself, not a sum of the two ambient lights, which
  // would give 0x909090.
  EXPECT_EQ(0xFF808080u, device_->GetGlobalAmbient().Get());
  // After the frame the device must hold none of the world's lights, so that another world drawn
  // next is not lit by them.
  EXPECT_EQ(0u, device_->GetLightsNum());

  // Without lights the device keeps its ambient colour and holds none.
  CGenericWorld* dark = Generic();
  dark->SetCurrentCamera(Camera());
  // The same probe is reused on purpose. It saw 2 lights in the first world, so reading 0
  // afterwards shows that it was drawn again and that nothing leaked over from there.
  dark->GetObjects3dManager().Add(probe);
  // A colour unlike the 0x808080 left by the first world, so that an ambient value written by
  // mistake would show.
  device_->SetGlobalAmbient(GColor(0xFF123456u));
  Draw(dark);
  EXPECT_EQ(0u, probe->lightsSeen);
  EXPECT_EQ(0xFF123456u, device_->GetGlobalAmbient().Get());
}

TEST_F(WorldTest, TransferMergesOnceAndInstanceShares) {
  CGenericWorld* world = Generic();
  CMeshManager meshes;
  CMesh* mesh = NewMesh();
  // The same mesh goes in twice to tell the two paths of the transfer apart. An empty manager
  // copies the list with its duplicate and holds 2; the second transfer merges entry by entry,
  // finds the mesh already there and adds nothing.
  meshes.Add(mesh);
  meshes.Add(mesh);
  world->TransferResources(nullptr, nullptr, &meshes, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(2u, world->GetMeshManager().GetSize());  // an empty manager takes the list as it is
  world->TransferResources(nullptr, nullptr, &meshes, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(2u, world->GetMeshManager().GetSize());

  CCamera* camera = Camera();
  world->SetCurrentCamera(camera);
  world->SetName("Circuit");
  // The copy below still reports 255, so Instance does not pass on the enabled value. Setting 1
  // here is what makes that visible.
  world->SetEnabled(1);
  // The light is put straight into the object list, not through TransferResources, and the copy
  // must still list it among its lights.
  world->GetObjects3dManager().Add(Own(static_cast<CPointLight*>(CPointLight::Create())));
  CGenericWorld* copy = Own(static_cast<CGenericWorld*>(CWorldManager::Create(ClassId::CGenericWorld)));
  EXPECT_EQ(eWorldResult_Success, world->Instance(*copy));
  // A world fresh from the factory has no temporary camera, so Instance must have supplied one for
  // the copy to be drawable.
  EXPECT_NE(nullptr, copy->GetTempCamera());
  EXPECT_EQ(camera, copy->GetCurrentCamera());
  EXPECT_EQ(2u, copy->GetMeshManager().GetSize());
  EXPECT_EQ(1u, copy->GetLightsManager().GetSize());
  EXPECT_EQ(world->GetId(), copy->GetId());
  EXPECT_EQ(255u, copy->GetEnabled());
}

// The object list is laid out as root 0, far-child 1, grandchild 2 and glass 3. Ranges include
// both ends, so 0 to 3 covers all four objects.
TEST_F(WorldTest, RangesForExternalPipelines) {
  CGenericWorld* world = Generic();
  CCamera* camera = Camera();
  world->SetCurrentCamera(camera);
  ProbeObject* root = Probe("root", 0, 0, 10);
  ProbeObject* far = Probe("far-child", 0, 0, -40);  // behind the camera
  ProbeObject* grandchild = Probe("grandchild", 0, 0, 50);
  root->AddChild(far);
  far->AddChild(grandchild);
  ProbeObject* glass = Probe("glass", 0, 0, 8, true);
  world->GetObjects3dManager().AddHierarchy(root);
  world->GetObjects3dManager().Add(glass);

  // The ranges are called directly, without the world's own Render, so the test has to bring the
  // camera up to date on the device itself before the first call.
  camera->BeginCameraUpdate(device_);
  CRenderDeviceStateContext context(device_);
  float t = 0, dt = 0;
  log_.clear();
  world->RenderRange(context, t, dt, camera, 0, 3, CWorld::RANGE_NOTHING);
  // A range whose first index lies after its last is empty and draws nothing; the call before it
  // shows the same for the flag that switches the range off.
  world->RenderRange(context, t, dt, camera, 3, 0, 0);
  EXPECT_THAT(log_, IsEmpty());
  // Hierarchical: the root's sphere decides for its whole subtree.
  world->RenderRange(context, t, dt, camera, 0, 3, 0);
  EXPECT_THAT(log_, ElementsAre("root", "far-child", "grandchild"));
  log_.clear();
  // With the flat flag each object is tested by itself: far-child behind the camera drops out,
  // while its own child in front stays. The glass at index 3 is missing from both renders because
  // RenderRange leaves alpha objects to others.
  world->RenderRange(context, t, dt, camera, 0, 3, CWorld::RANGE_FLAT);
  EXPECT_THAT(log_, ElementsAre("root", "grandchild"));

  // Visibility: the hierarchical form drops an outside child's subtree,
  // the flat one tests each object and keeps alpha objects; output grows.
  CGrowableArray<const CObject3d*> seen;
  // Unlike the hierarchical render above, this test goes down child by child: far-child is
  // outside, so the grandchild below it is lost too, although it would be visible by itself. That
  // leaves root and glass.
  world->ComputeVisibilityRange(camera, 0, 3, 0, seen);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(root, seen[0]);
  EXPECT_EQ(glass, seen[1]);
  // Results are appended and the array is not cleared. The 2 old entries are followed by root,
  // grandchild and glass at indices 2, 3 and 4, which makes 5.
  world->ComputeVisibilityRange(camera, 0, 3, CWorld::RANGE_FLAT, seen);
  ASSERT_EQ(5u, seen.size());
  EXPECT_EQ(grandchild, seen[3]);
  EXPECT_EQ(glass, seen[4]);
  world->ComputeVisibilityRange(camera, 0, 3, CWorld::RANGE_NOTHING, seen);
  EXPECT_EQ(5u, seen.size());
}

// The copies land in the object list level by level. Since c hangs under a, a depth-first walk
// would list root, a, c, b; the expected order is root, a, b, c.
TEST_F(WorldTest, CopyHierarchyIsBreadthFirstAndKeepsLocalPlacement) {
  CGenericWorld* world = Generic();
  auto* root = Own(static_cast<CNullObject*>(CNullObject::Create()));
  auto* a = static_cast<CNullObject*>(CNullObject::Create());
  auto* b = static_cast<CNullObject*>(CNullObject::Create());
  auto* c = static_cast<CNullObject*>(CNullObject::Create());
  root->SetTranslation(GVector3(10, 0, 0));
  a->SetTranslation(GVector3(1, 2, 3));
  b->SetTranslation(GVector3(-1, 0, 0));
  c->SetTranslation(GVector3(0, 5, 0));
  a->SetName(TString<char>("a"));
  b->SetName(TString<char>("b"));
  c->SetName(TString<char>("c"));
  root->AddChild(a);
  root->AddChild(b);
  a->AddChild(c);
  // Each child now has its parent's reference, so the creation references are dropped and the
  // children live and die with root.
  for (CObject3d* o : {a, b, c}) o->Release();

  CObject3d* copy = nullptr;
  EXPECT_EQ(eWorldResult_Success, world->CopyHierarchy(*root, &copy));
  const CObjects3dManager& objects = world->GetObjects3dManager();
  ASSERT_EQ(4u, objects.GetSize());
  EXPECT_EQ(copy, objects.GetAt(0));
  EXPECT_EQ(std::string("a"), objects.GetAt(1)->DebugGetName().c_str());
  EXPECT_EQ(std::string("b"), objects.GetAt(2)->DebugGetName().c_str());
  EXPECT_EQ(std::string("c"), objects.GetAt(3)->DebugGetName().c_str());
  EXPECT_EQ(GVector3(1, 2, 3), objects.GetAt(1)->GetTranslation());
  // The copy's world placement is composed from three local translations: (10, 0, 0) + (1, 2, 3) +
  // (0, 5, 0) = (11, 7, 3). It comes out right just when the copied parents are linked and the
  // local values were kept.
  EXPECT_EQ(GVector3(11, 7, 3), objects.GetAt(3)->GetWorldMatrix().GetTranslation());
  EXPECT_EQ(objects.GetAt(1), objects.GetAt(3)->GetParent());

  // A class nobody registered: refused, the objects made before stay.
  ProbeObject* probe = Probe("p", 0, 0, 0);
  TRegistry<CObject3d>::GetInstance()->Unregister(ProbeObject::kClassId);
  EXPECT_EQ(eWorldResult_Failure, world->CopyHierarchy(*probe, &copy));
  // The pointer still held the first copy, so the failed call must have reset it; callers can't
  // mistake an old result for a new one.
  EXPECT_EQ(nullptr, copy);
  EXPECT_EQ(4u, objects.GetSize());
}

TEST_F(WorldTest, CopiesIntoAWorldGiveItTheirMeshesAndMaterials) {
  CGenericWorld* world = Generic();
  auto* model = Own(static_cast<CModel3d*>(CModel3d::Create()));
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  mesh->AddMaterial(NewMaterial());
  model->AddMesh(mesh, true);
  // Copying makes new materials through the registry by class id, so the class has to be
  // registered before CopyHierarchy runs. The registry is a singleton, so the entry is taken out
  // again at the end of the test.
  TRegistry<CMaterial>::GetInstance()->Register(LoggingMaterial::kClassId, [] {
    return static_cast<CMaterial*>(GMemNew<LoggingMaterial>(gmem, __FILE__, __LINE__, __func__));
  });
  CObject3d* copy = nullptr;
  ASSERT_EQ(eWorldResult_Success, world->CopyHierarchy(*model, &copy));
  ASSERT_EQ(1u, world->GetMeshManager().GetSize());
  ASSERT_EQ(1u, world->GetMaterialManager().GetSize());
  const CMesh* copied = world->GetMeshManager().GetAt(0);
  // The mesh is duplicated, not shared, and the world's managers must hold the very mesh and
  // material that the copied model draws with, not further copies.
  EXPECT_NE(mesh, copied);
  EXPECT_EQ((*copy->GetMeshArray())[0], copied);
  EXPECT_EQ(copied->GetMaterial(), world->GetMaterialManager().GetAt(0));
  TRegistry<CMaterial>::GetInstance()->Unregister(LoggingMaterial::kClassId);
}

// The line runs along z through the probe's position at z = 10, so the failure does not come from
// bad aim. The distance of 123 is a marker value: a miss must not write to the pick, or a caller
// testing several worlds in turn would lose its nearest hit.
TEST_F(WorldTest, IntersectLineMissLeavesThePickAlone) {
  CGenericWorld* world = Generic();
  world->GetObjects3dManager().Add(Probe("a", 0, 0, 10));
  world->GetObjects3dManager().Add(Own(CNullObject::Create()));
  SPickData pick{};
  pick.m_vOrigin = GVector3(0, 0, 0);
  pick.m_vDirection = GVector3(0, 0, 1);
  pick.m_fDistance = 123.0f;
  EXPECT_EQ(eWorldResult_Failure, world->IntersectLine(pick, 0));
  EXPECT_EQ(123.0f, pick.m_fDistance);
}

// ---------------------------------------------------------------- records

class WorldArchiveTest : public WorldTest {
 protected:
  // The base fixture is set up first; the material and texture types are then registered so that
  // the stream archive can make them from their records.
  void SetUp() override {
    WorldTest::SetUp();
    RegisterMaterialArchiveTypes();
    RegisterTextureArchiveTypes();
  }
};

TEST_F(WorldArchiveTest, GenericWorldRoundTrip) {
  CGenericWorld* world = Generic();
  world->SetName("Paddock");
  // Any value other than the default 255 would do: a loaded 2 can just have come from the record.
  world->SetEnabled(2);
  auto* sun = Own(static_cast<CDirectionalLight*>(CDirectionalLight::Create()));
  auto* box = Own(static_cast<CNullObject*>(CNullObject::Create()));
  box->SetName(TString<char>("box"));
  box->SetTranslation(GVector3(1, 2, 3));
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CObjects3dManager arrivals;
  arrivals.Add(sun);
  arrivals.Add(box);
  CMeshManager meshes;
  meshes.Add(mesh);
  world->TransferResources(&arrivals, nullptr, &meshes, nullptr, nullptr, nullptr, nullptr);
  world->SetCurrentCamera(Camera());

  const std::vector<uint8_t> bytes = SaveWorld(world);
  eArchiveResult result = eARCHIVE_OK;
  CWorld* loaded = Own(LoadWorld(bytes, &result));
  ASSERT_EQ(eARCHIVE_OK, result);
  ASSERT_NE(nullptr, loaded);
  ASSERT_EQ(ClassId::CGenericWorld, loaded->GetClassId());
  auto* generic = static_cast<CGenericWorld*>(loaded);
  EXPECT_EQ(2u, generic->GetEnabled());
  EXPECT_EQ(world->GetId(), generic->GetId());
  EXPECT_STREQ("Paddock", generic->DebugGetName());
  ASSERT_EQ(2u, generic->GetObjects3dManager().GetSize());
  EXPECT_EQ(GVector3(1, 2, 3), generic->GetObjects3dManager().GetAt(1)->GetTranslation());
  ASSERT_EQ(1u, generic->GetLightsManager().GetSize());
  // The light appears in two lists but must load as one object, so the pointers are compared.
  // Index 0 is the sun and index 1 the box, in the order of arrival.
  EXPECT_EQ(generic->GetObjects3dManager().GetAt(0), generic->GetLightsManager().GetAt(0));
  EXPECT_EQ(1u, generic->GetMeshManager().GetSize());
  // The saved world had a current camera, which is not carried over; the user of a loaded world
  // has to set one before anything is drawn.
  EXPECT_EQ(nullptr, generic->GetCurrentCamera());
  ASSERT_NE(nullptr, generic->GetTempCamera());
  EXPECT_STREQ("CWorldTempCamera", generic->GetTempCamera()->DebugGetName().c_str());
  // Once the archive is gone, the objects and lights managers hold the light.
  EXPECT_EQ(2, generic->GetLightsManager().GetAt(0)->GetRefCounter());
}

TEST_F(WorldArchiveTest, DamagedWorldRecordsFailCleanly) {
  CGenericWorld* world = Generic();
  world->SetName("W");
  // A plain object and a light give the damage loop two kinds of object record to spoil, besides
  // the world's own.
  world->GetObjects3dManager().Add(Own(CNullObject::Create()));
  world->GetObjects3dManager().Add(Own(static_cast<CPointLight*>(CPointLight::Create())));
  const std::vector<uint8_t> bytes = SaveWorld(world);
  ASSERT_FALSE(bytes.empty());
  LoadEveryDamage(bytes);
  // An unnamed world comes back unnamed.
  CGenericWorld* unnamed = Generic();
  CWorld* loaded = Own(LoadWorld(SaveWorld(unnamed)));
  ASSERT_NE(nullptr, loaded);
  EXPECT_STREQ("", loaded->DebugGetName());
}

}  // namespace
}  // namespace ORV
