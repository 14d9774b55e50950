// The scene builder's world description: what it builds, the pair it
// writes and reads back through ArchiveLoadHelper, the PVS sets it takes,
// and the malformed descriptions it refuses with a line number.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "WorldTestSupport.h"
#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/PVSWorld.h"
#include "engine/scene/WorldText.h"
#include "orv/Hash.h"

namespace ORV {
namespace {

// Builds worlds from short text descriptions and checks them object by object, with most tests
// running one set of assertions over both the built world and the copy that was written to an
// archive pair and read back. The fixture carries what the tests share: the device, a scratch
// folder for the pairs and the ownership of worlds. Objects enter the world's list in the order of
// their statements and the tests fetch them by index, so inserting a statement that makes an
// object shifts the indices used further down. The last test feeds a table of bad texts and
// matches part of each error.
const char kTwoRooms[] = R"(# two rooms seen from the origin
world pvs Rooms
mesh crate box 1 1 1
mesh wedge triangles
  v 0 0 0
  v 1 0 0
  v 0 1 0   # a comment after a vertex
  i 0 1 2
end
material crate FF8080FF
object near crate 0 0 10
object far crate 1 0 30
object sign wedge -1 0 20 alpha
object marker - 0 0 40
aim marker 10 0 40
light ambient sky FF202020
light directional sun FFFFFFFF 0 10 -5 0 0 0
camera eye 0 0 0 0 0 10
prop near ORV_Category Static
prop far ReflexCast true
prop far LowQualityLOD 2
grid -50 50 100 100
sector -50 50 50 100 4
sector 0 50 50 100 4
set 0 2 near
set 1 2 all
)";

// A small bike: a two-level chassis with a handlebar, a wheel under it and
// dummies, names qualified with the model.
const char kBike[] = R"(world generic Bike
mesh body box 0.4 0.5 1.6
mesh far box 0.4 0.6 1.8
mesh bar box 0.7 0.05 0.05
mesh tyre cylinder 0.3 0.12 12
mesh seat box 0.2 0.1 0.4 at 0 0.8 -0.3
material body FF2050E0
lod Chassis@bike 0 0 0
level Chassis@bike 400 far
level Chassis@bike 40 body seat
object Handle@bike bar 0 0.9 0.55
object FWheel@bike tyre 0 0.3 0.7
object RightHandlePos@bike - 0.3 0 0
object DUMMY_EXHAUST0@bike - 0.15 0.4 -0.8
parent Handle@bike Chassis@bike
parent FWheel@bike Chassis@bike
parent RightHandlePos@bike Handle@bike
parent DUMMY_EXHAUST0@bike Chassis@bike
rotate Handle@bike 0 90 0
)";

class WorldTextTest : public WorldDeviceTest {
 protected:
  // gtest calls this before each test, so within one process the two registrations repeat and must
  // tolerate being made again. They come before any pair is read because the archives hold
  // materials and textures.
  void SetUp() override {
    WorldDeviceTest::SetUp();
    RegisterMaterialArchiveTypes();
    RegisterTextureArchiveTypes();
    stem_ = "rooms";  // in the scratch folder, the current directory
  }
  // The text goes in as pointer and length, so its end does not depend on a terminator. A refused
  // text gives null, and Own receives that null as well; callers that expect a world therefore
  // assert on the result before using it.
  CWorld* Build(const std::string& text, TString<char>* error = nullptr) {
    return Own(WorldText::Build(text.data(), text.size(), error));
  }
  // Writes the world's archive pair under stem and reads it back (owned by
  // the test); null, with the failure recorded, when either way fails.
  CWorld* ThroughThePair(CWorld& world, const char* stem) {
    // The helper reports with ADD_FAILURE and returns null because gtest's ASSERT macros return
    // void and cannot be used in a function that returns a pointer. Callers still need their own
    // null check to stop the test.
    if (!WorldText::WritePair(world, stem, device_)) {
      ADD_FAILURE() << "the pair " << stem << " was not written";
      return nullptr;
    }
    ArchiveLoadHelper helper;
    Archive archive;
    // A pair that does not open returns here without EndLoad; from this point on, each path
    // through the function reaches EndLoad once.
    if (helper.BeginLoad(archive, stem, device_) != eARCHIVE_OK) {
      ADD_FAILURE() << "the pair " << stem << " does not open";
      return nullptr;
    }
    CWorld* loaded = nullptr;
    archive.LoadObject(loaded, ClassId::CWorld);
    // The result is taken before EndLoad, so closing the archive cannot change the answer.
    const bool read = archive.GetLastResult() == eARCHIVE_OK;
    // The world goes to the fixture even when reading failed part of the way, so a half-read world
    // still has an owner while the caller gets null. Unlike a world from Build, a loaded one also
    // has a reference added here.
    if (loaded) Own(loaded)->AddRef();
    helper.EndLoad(archive);
    if (!read) ADD_FAILURE() << "the pair " << stem << " does not read back";
    return read ? loaded : nullptr;
  }
  // Returns the error text of a description that must be refused. The EXPECT only records a text
  // that was wrongly accepted and does not stop, so the rest of a table of cases still runs.
  std::string Refusal(const std::string& text) {
    TString<char> error;
    EXPECT_EQ(nullptr, Build(text, &error)) << text;
    return error.c_str();
  }
  // Object names in list order.
  static std::vector<std::string> Names(const CObjects3dManager& list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < list.GetSize(); ++i) out.push_back(list.GetAt(i)->DebugGetName().c_str());
    return out;
  }
  // Object indices the camera at x looking along +Z may see.
  static std::vector<uint32_t> Visible(const CPVSWorld& world, CCamera* camera, float x) {
    // Only the position changes, to (x, 0, 0); the direction is whatever the camera had, so the
    // caller must pass one that already looks along +Z. The camera stays where it was put after
    // the call.
    camera->SetTranslation(GVector3(x, 0, 0));
    CGrowableArray<uint32_t> out;
    world.ComputeVisibilityRangeEx(camera, 0, 100, 0, out);
    // Copied into a std::vector so that gmock's container matchers can compare it and print it on
    // failure.
    return std::vector<uint32_t>(out.begin(), out.end());
  }

  // gtest makes a new fixture object for each test, so the folder lives for one test and outlasts
  // the test body that writes pairs into it.
  ScratchDataFolder folder_;
  std::string stem_;
};

TEST_F(WorldTextTest, BuildsTheDescribedWorld) {
  CWorld* world = Build(kTwoRooms);
  ASSERT_NE(nullptr, world);
  // The kind "pvs" must give this class. The assertion stops the test here because the static_cast
  // further down relies on it.
  ASSERT_EQ(ClassId::CPVSWorld, world->GetClassId());
  EXPECT_STREQ("Rooms", world->DebugGetName());
  // Lights and the camera are objects too and take their places in statement order. The aim, prop,
  // grid, sector and set statements add no object, which leaves seven names.
  EXPECT_THAT(Names(world->GetObjects3dManager()), ::testing::ElementsAre("near", "far", "sign", "marker", "sky", "sun", "eye"));
  // The word "alpha" on an object puts it in this list in addition to the main one; "sign" appears
  // in both.
  EXPECT_THAT(Names(world->GetAlphaObjects3dManager()), ::testing::ElementsAre("sign"));
  // These are not the statement counts, since the text has two mesh statements and one material
  // statement. Three is the number of objects that wear a mesh: near and far both use crate, and
  // sign uses wedge.
  EXPECT_EQ(3u, world->GetMeshManager().GetSize());
  EXPECT_EQ(2u, world->GetMaterialManager().GetSize());
  EXPECT_EQ(GVector3(1, 0, 30), world->GetObjects3dManager().GetAt(1)->GetTranslation());
  // The aimed marker turned where it stands.
  const CObject3d* marker = world->GetObjects3dManager().GetAt(3);
  EXPECT_EQ(GVector3(0, 0, 40), marker->GetTranslation());
  // From (0, 0, 40) to the aim point (10, 0, 40) is (10, 0, 0), so the marker's Z axis becomes (1,
  // 0, 0) while its Y axis stays upright. The axes come out of float arithmetic, hence a tolerance
  // instead of equality.
  EXPECT_LT((marker->GetZAxis() - GVector3(1, 0, 0)).Length(), 1e-5f);
  EXPECT_LT((marker->GetYAxis() - GVector3(0, 1, 0)).Length(), 1e-5f);
  CCamera* eye = WorldText::FindCamera(*world);
  ASSERT_NE(nullptr, eye);
  // The first three numbers of the camera statement are where it stands and the last three are the
  // point it looks at: from the origin to (0, 0, 10) gives +Z.
  EXPECT_EQ(GVector3(0, 0, 1), eye->GetZAxis());
  const auto* pvs = static_cast<const CPVSWorld*>(world);
  ASSERT_EQ(2u, pvs->GetPVS().GetSectorArray().size());
  // The last number of a sector statement is its count of subsectors, and a set statement then
  // picks one of them by an index from 0.
  EXPECT_EQ(4u, pvs->GetPVS().GetSectorArray()[0].GetNumSubsectors());
}

TEST_F(WorldTextTest, ThePairLoadsBackWithItsObjectsLightsCameraAndSets) {
  CWorld* world = Build(kTwoRooms);
  ASSERT_NE(nullptr, world);
  CWorld* loaded = ThroughThePair(*world, stem_.c_str());
  ASSERT_NE(nullptr, loaded);

  ASSERT_EQ(ClassId::CPVSWorld, loaded->GetClassId());
  // The comparison is with the built world's own list, so it checks that the order survives the
  // pair along with the names. Later indices into the loaded list depend on that order.
  EXPECT_EQ(Names(world->GetObjects3dManager()), Names(loaded->GetObjects3dManager()));
  EXPECT_EQ(Names(world->GetAlphaObjects3dManager()), Names(loaded->GetAlphaObjects3dManager()));
  // Index 5 is "sun", after near, far, sign, marker and sky. Its class must survive, not just its
  // name.
  EXPECT_EQ(ClassId::CDirectionalLight, loaded->GetObjects3dManager().GetAt(5)->GetClassId());
  CCamera* eye = WorldText::FindCamera(*loaded);
  ASSERT_NE(nullptr, eye);
  // The camera statement gives only a position and a target, so the projection is set here, before
  // the first visibility query.
  eye->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
  // From the left room (sector 0) looking along +Z only "near" is in the
  // set; from the right room every object in view (the alpha sign too: the
  // set walk does not look at flags; lights and the eye are points outside
  // the view); outside both the static set.
  const auto& pvs = *static_cast<const CPVSWorld*>(loaded);
  // The numbers are indices into the object list: 0 near, 1 far, 2 sign, 3 marker. The rooms meet
  // at x = 0, so -0.5 lies in the first sector and 0.5 in the second, which ends at x = 50.
  EXPECT_THAT(Visible(pvs, eye, -0.5f), ::testing::ElementsAre(0u));
  EXPECT_THAT(Visible(pvs, eye, 0.5f), ::testing::ElementsAre(0u, 1u, 2u, 3u));
  EXPECT_THAT(Visible(pvs, eye, 70.0f), ::testing::IsEmpty());  // out of both rooms, nothing in view

  // Properties travel in the objects' user data: text, flag and number.
  const GVariant* value = nullptr;
  // The lookup is asserted because value starts out null and is dereferenced right after. The
  // pointer is reused for each property below.
  ASSERT_TRUE(GetObjPropertyByName(*loaded->GetObjects3dManager().GetAt(0), "ORV_Category", value));
  ASSERT_TRUE(value->IsString());
  EXPECT_STREQ("Static", value->GetString().c_str());
  ASSERT_TRUE(GetObjPropertyByName(*loaded->GetObjects3dManager().GetAt(1), "ReflexCast", value));
  EXPECT_TRUE(value->IsBool() && value->GetBool());
  ASSERT_TRUE(GetObjPropertyByName(*loaded->GetObjects3dManager().GetAt(1), "LowQualityLOD", value));
  // The type follows from how the value is written in the text: "2" becomes a 32-bit integer,
  // "true" a flag, and "Static", which is neither, stays a string.
  EXPECT_TRUE(value->IsInt32() && value->GetInt32() == 2);
  // Object 2 is "sign", which has no prop statement, so a property given to "near" must not show
  // up on it.
  EXPECT_FALSE(GetObjPropertyByName(*loaded->GetObjects3dManager().GetAt(2), "ORV_Category", value));
}

// A painted picture and a named material wearing it: the texels as
// painted, the mesh's texture coordinates spanning the picture as seen along
// its thinnest axis, through the world pair; the texture pair holds the
// picture alone.
TEST_F(WorldTextTest, APaintedPictureOnANamedMaterialSurvivesBothPairs) {
  // Shapes are painted in fractions of the picture, later ones over earlier ones. In 4 rows, the
  // rectangle from 0.5 to 1 covers rows 2 and 3. The ring has an inner radius of 0, which makes it
  // a filled spot.
  CWorld* built = Build(R"(world generic Painted
texture livery@bike 8 4 FF0000FF
paint livery@bike rect 0 0.5 1 1 FFFFFFFF
paint livery@bike ring 0.25 0.25 0 0.2 FF00FF00
mesh side box 0.2 1 2
material side FFFFFFFF texture livery@bike name Chassis@bike
object body side 0 0 0
)");
  ASSERT_NE(nullptr, built);
  // Texels at (x, y): blue above the band, white in it, the green spot.
  const auto texel = [](const ITexture* t, unsigned x, unsigned y) {
    SLockedRect r{};
    // Locking needs a non-const texture although the texel is only read.
    auto* texture = const_cast<ITexture*>(t);
    // A failed lock yields a value that equals none of the colours expected below, so the
    // comparison fails instead of passing by chance.
    if (texture->LockSurface(&r, TEXLOCK_READWRITE, 0, 0) != TEXRESULT_SUCCESS) return 0xDEADBEEFu;
    uint32_t v;
    // Rows are stepped by the pitch the lock returned, since a row may be longer than width times
    // 4 bytes. memcpy reads the texel without assuming anything about the alignment of the
    // address.
    std::memcpy(&v, static_cast<const uint8_t*>(r.bits) + y * r.pitch + x * 4, 4);
    texture->UnlockSurface(0, 0);
    return v;
  };
  // Both entries are evaluated before the first pass, so the pair is written and read before any
  // check locks a texture or buffer. A failed round trip puts null in the list, and the assertion
  // below catches it.
  for (CWorld* world : {built, ThroughThePair(*built, stem_.c_str())}) {
    ASSERT_NE(nullptr, world);
    const CMesh* mesh = (*world->GetObjects3dManager().GetAt(0)->GetMeshArray())[0];
    const CMaterial* material = mesh->GetMaterial();
    // The material answers to the name given by its "name" option, not to the mesh name "side".
    // The different capitals are deliberate: names are hashed without regard to case, so both
    // spellings give one id.
    EXPECT_EQ(Hash64("chassis@BIKE"), material->GetId().GetNameHash());
    const ITexture* picture = material->GetTexture(0);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(Hash64("livery@bike"), picture->GetId().GetNameHash());
    // Column 6 lies clear of the ring. Row 1 is above the white band and keeps the blue fill,
    // while row 3 is inside the band. Texel (2, 1) of the 8 by 4 picture starts at (0.25, 0.25),
    // the ring's centre, so it is green.
    EXPECT_EQ(0xFF0000FFu, texel(picture, 6, 1));
    EXPECT_EQ(0xFFFFFFFFu, texel(picture, 6, 3));
    EXPECT_EQ(0xFF00FF00u, texel(picture, 2, 1));
    // The box is thinnest along X: u runs along Z (0 at the back), v down Y.
    IVertexBuffer* vertices = mesh->GetVertexBuffer(0);
    ASSERT_TRUE(vertices->Lock(BUFFERLOCK_READONLY));
    for (unsigned i = 0; i < vertices->GetNumElements(); ++i) {
      float x, y, z, u, v;
      vertices->GetXYZ(i, x, y, z);
      vertices->GetU0V0(i, u, v);
      // Each vertex is a corner of the box, at y = 0.5 or -0.5 and z = 1 or -1, so the sign alone
      // tells which edge of the picture it gets. The top edge has v = 0. These checks are EXPECTs
      // so that the Unlock after the loop is still reached when one fails.
      EXPECT_FLOAT_EQ(z < 0 ? 0.0f : 1.0f, u) << i;
      EXPECT_FLOAT_EQ(y < 0 ? 1.0f : 0.0f, v) << i;
    }
    vertices->Unlock();
  }
  // A different stem keeps this pair from overwriting the world pair written above.
  ASSERT_TRUE(WorldText::WriteTexturePair(*built, "pictures", device_));
  ArchiveLoadHelper helper;
  Archive archive;
  ASSERT_EQ(eARCHIVE_OK, helper.BeginLoad(archive, "pictures", device_));
  CTextureManager* textures = nullptr;
  // The root object of this pair is the texture manager itself, so it is loaded directly and not
  // through a world.
  archive.LoadObject(textures, ClassId::CTextureManager);
  EXPECT_EQ(eARCHIVE_OK, archive.GetLastResult());
  helper.EndLoad(archive);
  ASSERT_NE(nullptr, textures);
  ASSERT_EQ(1u, textures->GetSize());
  EXPECT_EQ(0xFF00FF00u, texel(textures->GetAt(0), 2, 1));
  // The manager was loaded on its own and belongs to no world, so the test frees it.
  GMemDelete(gmem, textures);
}

// The hierarchy, the local placements, the levels of detail and the
// qualified names as built and as read back from the pair.
TEST_F(WorldTextTest, AHierarchyOfPartsAndDummiesSurvivesThePair) {
  CWorld* built = Build(kBike);
  ASSERT_NE(nullptr, built);
  // The round trip comes before the loop because the loop moves the chassis of the built world.
  // Writing the pair afterwards would store the moved bike.
  CWorld* loaded = ThroughThePair(*built, "bike");
  ASSERT_NE(nullptr, loaded);

  for (CWorld* world : {built, loaded}) {
    const CObjects3dManager& objects = world->GetObjects3dManager();
    ASSERT_THAT(Names(objects), ::testing::ElementsAre("Chassis@bike", "Handle@bike", "FWheel@bike",
                                                       "RightHandlePos@bike", "DUMMY_EXHAUST0@bike"));
    CObject3d* chassis = objects.GetAt(0);
    CObject3d* handle = objects.GetAt(1);
    CObject3d* wheel = objects.GetAt(2);
    CObject3d* grip = objects.GetAt(3);
    ASSERT_EQ(ClassId::CLODModel3d, chassis->GetClassId());
    const auto* lod = static_cast<const CLODModel3d*>(chassis);
    ASSERT_EQ(2u, lod->GetNumLODs());
    // The text gives the level for 400 before the one for 40, yet level 0 must be the nearer one.
    EXPECT_FLOAT_EQ(40.0f, lod->GetLODEndDistance(0)) << "levels kept by distance, not file order";
    CGrowableArray<CMesh*> nearest;
    lod->GetLODMeshes(0, nearest);
    // The level at 40 lists "body seat", and the meshes keep that order, so index 1 is the seat.
    // Its "at" offset is part of the mesh geometry, which is why it shows in the mesh's own
    // bounding sphere.
    ASSERT_EQ(2u, nearest.size());
    const CBoundingSphere& seat = nearest[1]->GetLocalBoundingSphere();
    EXPECT_NEAR(0.8f, seat.GetCenter().y, 1e-4f) << "the seat centred where put";
    EXPECT_NEAR(-0.3f, seat.GetCenter().z, 1e-4f);
    // A "-" in place of a mesh name makes an object without geometry, used for the dummies.
    EXPECT_EQ(ClassId::CNullObject, grip->GetClassId());
    EXPECT_EQ(nullptr, chassis->GetParent());
    EXPECT_EQ(chassis, handle->GetParent());
    EXPECT_EQ(handle, grip->GetParent());
    // The handlebar, the wheel and the exhaust dummy are direct children. The grip hangs under the
    // handlebar and is not counted.
    EXPECT_EQ(3u, chassis->GetChildren().size());
    // Local placement under the parent: the handlebar turned 90 degrees
    // about Y carries the grip's +X offset onto -Z.
    EXPECT_EQ(GVector3(0, 0.9f, 0.55f), handle->GetLocalMatrix().GetTranslation());
    chassis->SetTranslation(GVector3(10, 0, 0));
    // The grip's offset (0.3, 0, 0) turns into (0, 0, -0.3). Adding the handlebar's (0, 0.9, 0.55)
    // gives (0, 0.9, 0.25), and the chassis at x = 10 makes it (10, 0.9, 0.25). Moving the chassis
    // first shows that the world matrix follows a grandparent.
    const GVector3 g = grip->GetWorldMatrix().GetTranslation();
    EXPECT_NEAR(10.0f, g.x, 1e-4f);
    EXPECT_NEAR(0.9f, g.y, 1e-4f);
    EXPECT_NEAR(0.25f, g.z, 1e-4f);
    // The wheel's box gives its radius and width.
    const CAABoundingBox* box = wheel->GetLocalBoundingBox();
    // The box is a pointer and may be null or not yet filled, so both are ruled out before its
    // sizes are read. The tyre's radius of 0.3 gives a height of 0.6, and its width of 0.12 lies
    // along X.
    ASSERT_TRUE(box && box->IsAssigned());
    EXPECT_NEAR(0.6f, box->GetYDimension(), 1e-3f);
    EXPECT_NEAR(0.12f, box->GetXDimension(), 1e-3f);
    // The chassis's sphere holds its parts.
    EXPECT_GT(chassis->GetLocalBoundingSphere().GetRadius(), 1.0f);
  }
}

// A small figure: a skinned model whose bones carry rigid parts.
const char kFigure[] = R"(world generic Figure
mesh arm box 0.3 0.05 0.05 at 0.15 0 0
skinned Figure 0 0 0
bone Pelvis Figure 0 1 0
bone Shoulder Pelvis 0.2 1.5 0
bone Elbow Shoulder 0.2 1.5 0 aim 0.2 1.5 0.3
bone Hand Elbow 0.2 1.5 0.3 aim 0.2 1.2 0.3
object Forearm arm 0 0 0
parent Forearm Elbow
animator FigureA Figure
animation held Figure 0.5
play FigureA held
)";

TEST_F(WorldTextTest, ASkinnedFigureKeepsItsSkeletonAndPartsThroughThePair) {
  CWorld* built = Build(kFigure);
  ASSERT_NE(nullptr, built);
  CWorld* loaded = ThroughThePair(*built, "figure");
  ASSERT_NE(nullptr, loaded);

  for (CWorld* world : {built, loaded}) {
    const CObjects3dManager& objects = world->GetObjects3dManager();
    // Bones are objects of the world as well and stand in the list after their model, in statement
    // order.
    ASSERT_THAT(Names(objects), ::testing::ElementsAre("Figure", "Pelvis", "Shoulder", "Elbow", "Hand", "Forearm"));
    ASSERT_EQ(ClassId::AnimatedLODModel3d, objects.GetAt(0)->GetClassId());
    auto* figure = static_cast<AnimatedLODModel3d*>(objects.GetAt(0));
    CSkeleton* skeleton = figure->GetSkeleton(0);
    ASSERT_NE(nullptr, skeleton);
    ASSERT_EQ(4u, skeleton->GetBonesNumber());
    for (unsigned i = 0; i < 4; ++i) {
      // The figure is object 0, so bone i is object i + 1. The skeleton must point at the very
      // objects in the list, not at copies, and each bone must point back at its skeleton.
      EXPECT_EQ(objects.GetAt(i + 1), skeleton->GetBone(i));
      EXPECT_EQ(skeleton, skeleton->GetBone(i)->GetSkeleton());
    }
    CObject3d* elbow = objects.GetAt(3);
    CObject3d* hand = objects.GetAt(4);
    CObject3d* forearm = objects.GetAt(5);
    EXPECT_EQ(elbow, forearm->GetParent());
    // Joints where given in the model's space, wherever the model stands.
    figure->SetTranslation(GVector3(5, 0, 0));
    // Expected world position and X axis once the figure stands at x = 5. A bone's X axis points
    // at its aim: the elbow from (0.2, 1.5, 0) to (0.2, 1.5, 0.3) gives +Z, and the hand from
    // there down to y = 1.2 gives -Y. The forearm has no offset under the elbow and so shares its
    // placement.
    const struct {
      CObject3d* object;
      GVector3 at, x;
    } joints[] = {
        {elbow, {5.2f, 1.5f, 0.0f}, {0, 0, 1}},
        {hand, {5.2f, 1.5f, 0.3f}, {0, -1, 0}},
        {forearm, {5.2f, 1.5f, 0.0f}, {0, 0, 1}},
    };
    for (const auto& j : joints) {
      const GMatrix& m = j.object->GetWorldMatrix();
      EXPECT_LT((m.GetTranslation() - j.at).Length(), 1e-4f) << j.object->DebugGetName().c_str();
      EXPECT_LT((m.GetXAxis() - j.x).Length(), 1e-4f) << j.object->DebugGetName().c_str();
    }
    // The animator drives the bones in skeleton order and carries the
    // animation it was told to play, which holds each bone where it was built.
    ASSERT_EQ(1u, world->GetAnimatorManager().GetSize());
    auto* animator = static_cast<CAnimator*>(world->GetAnimatorManager().GetAt(0));
    EXPECT_EQ(ORV::Hash64("FigureA"), animator->GetId().GetNameHash());
    ASSERT_EQ(4u, animator->GetTargetsNumber());
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(skeleton->GetBone(i), animator->GetTarget(i));
    ASSERT_EQ(1u, world->GetAnimationManager().GetSize());
    auto* held = static_cast<CAnimation*>(world->GetAnimationManager().GetAt(0));
    EXPECT_EQ(ORV::Hash64("held"), held->GetNameHash());
    EXPECT_FLOAT_EQ(0.5f, held->GetDuration());
    // One track for each of the four bones.
    ASSERT_EQ(4u, held->GetAnimTracksNumber());
    // Taken by value, because the next step overwrites the hand's local matrix with the identity.
    // Without that reset the check below would pass even if the animator did nothing.
    const GMatrix handBuilt = hand->GetLocalMatrix();
    hand->SetLocalMatrix(GMatrix(IdentityFlag));
    // The play statement put "held" in the first slot and nothing else was played, so the second
    // slot gives null.
    ASSERT_EQ(held, animator->GetAnimation(0));
    ASSERT_EQ(nullptr, animator->GetAnimation(1));
    // 0.25 is the middle of the half-second animation. Setting the time alone is not what the test
    // relies on: ManualUpdate must follow before the bone matrices are read.
    animator->SetAnimTime(0, 0.25f);
    animator->ManualUpdate();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(handBuilt(r, c), hand->GetLocalMatrix()(r, c), 1e-4f) << r << c;
    // The skin matrix of a bone in its bind pose is the model's placement.
    GMatrix skin;
    // Bone 3 is the hand, which the update above has just returned to its built pose. Run before
    // that update, this would measure the identity matrix set earlier. What remains is the
    // figure's own move to x = 5.
    skeleton->GetBone(3)->CalculateSkinMatrix(skin);
    EXPECT_NEAR(5.0f, skin.GetTranslation().x, 1e-4f);
    EXPECT_NEAR(0.0f, skin.GetTranslation().y, 1e-4f);
  }
}

// A keyed animation: the elbow bends a quarter turn (two eighths put
// together) and the pelvis rises half a metre between two keys, the keys'
// poses held towards the ends.
const char kWave[] = R"(world generic Wave
skinned Figure 0 0 0
bone Pelvis Figure 0 1 0
bone Elbow Pelvis 0.2 1.5 0 aim 0.2 1.5 0.3
animator FigureA Figure
pose eighth Elbow 0 0 45
pose rise Pelvis 0 0 0 move 0 0.5 0
animation wave Figure 2
key wave 0.5 rest
key wave 1.5 eighth+rise+eighth
)";

TEST_F(WorldTextTest, AKeyedAnimationPassesThroughItsPosesThroughThePair) {
  CWorld* built = Build(kWave);
  ASSERT_NE(nullptr, built);
  CWorld* loaded = ThroughThePair(*built, "wave");
  ASSERT_NE(nullptr, loaded);

  for (CWorld* world : {built, loaded}) {
    const CObjects3dManager& objects = world->GetObjects3dManager();
    // Object 0 is the figure, 1 the pelvis and 2 the elbow.
    CObject3d* elbow = objects.GetAt(2);
    ASSERT_EQ(ClassId::CBone, elbow->GetClassId());
    ASSERT_EQ(1u, world->GetAnimatorManager().GetSize());
    ASSERT_EQ(1u, world->GetAnimationManager().GetSize());
    auto* animator = static_cast<CAnimator*>(world->GetAnimatorManager().GetAt(0));
    auto* wave = static_cast<CAnimation*>(world->GetAnimationManager().GetAt(0));
    EXPECT_FLOAT_EQ(2.0f, wave->GetDuration());
    // This description has no play statement, so the test adds the animation itself; it is the
    // first one and takes slot 0, whose time is set below.
    animator->AddAnimation(wave, 1.0f);
    // Time, the elbow's joint height, and how far its X axis has turned
    // from +Z towards the vertical (sine of the bend).
    const struct {
      float time, jointY, bend;
    } samples[] = {{0.0f, 1.5f, 0.0f}, {0.5f, 1.5f, 0.0f}, {1.0f, 1.75f, 0.70711f}, {1.5f, 2.0f, 1.0f},
                   {2.0f, 2.0f, 1.0f}};
    // At 1.0 s the time is halfway between the keys at 0.5 and 1.5: the pelvis has risen 0.25,
    // lifting the elbow from 1.5 to 1.75, and the elbow has turned 45 of its 90 degrees, with a
    // sine of 0.70711. The samples at 0 and 2 s lie outside the keys and repeat the nearest key's
    // pose.
    for (const auto& c : samples) {
      animator->SetAnimTime(0, c.time);
      animator->ManualUpdate();
      const GMatrix& m = elbow->GetWorldMatrix();
      EXPECT_NEAR(c.jointY, m.GetTranslation().y, 1e-4f) << c.time;
      EXPECT_NEAR(0.2f, m.GetTranslation().x, 1e-4f) << c.time;
      // Only the size of the bend is compared, not whether the axis turns up or down. The next
      // check, that X stays 0, shows the axis turning in the vertical plane it started in.
      EXPECT_NEAR(c.bend, std::fabs(m.GetXAxis().y), 1e-4f) << c.time;
      EXPECT_NEAR(0.0f, m.GetXAxis().x, 1e-4f) << c.time;
    }
    // Takes the added animation off again, leaving the animator as empty as it was built.
    animator->RemoveAllAnimation();
  }
}

// A skinned model with one bone and a one-second animation (lines 1-4).
#define kAnimated "world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nanimation a s 1\n"

TEST_F(WorldTextTest, MalformedDescriptionsAreRefusedWithTheirLine) {
  // Each case pairs a text with part of its error. Names must exist before they are used, so a
  // reference to something undeclared is refused at the statement that makes it. The limits are
  // tried just past their edge: 65 subsectors, 65 cylinder sides and a texture side of 1025 are
  // refused.
  const struct {
    const char* text;
    // Matched as a substring, so an entry may stop short of the full message, as the "expected:"
    // ones do. A missing "end" is matched without a line number. Key times must strictly increase:
    // a second key at 0.5 is refused just like one at 0.2.
    const char* message;
  } cases[] = {
      {"", "line 1: no world statement"},
      {"mesh a box 1 1 1\n", "line 1: the first statement must be \"world\""},
      {"world round W\n", "line 1: unknown world kind"},
      {"world generic W\nworld generic V\n", "line 2: a second world"},
      {"world generic W\nmesh a box 1 1\n", "line 2: expected: mesh <name> box"},
      {"world generic W\nmesh a box 1 x 1\n", "line 2: expected: mesh <name> box"},
      {"world generic W\nmesh a box 1 nan 1\n", "line 2: expected: mesh <name> box"},
      {"world generic W\nmesh a triangles\nv 0 0 0\ni 0 1 2\nend\n", "line 4: an index names a vertex"},
      {"world generic W\nmesh a triangles\nv 0 0 0\n", "no \"end\""},
      {"world generic W\nmesh a triangles\nend\n", "line 3: the mesh has no triangles"},
      {"world generic W\nobject o nomesh 0 0 0\n", "line 2: no mesh named \"nomesh\""},
      {"world generic W\nobject o - 0 0 0\nobject o - 1 1 1\n", "line 3: the name \"o\" is taken"},
      {"world generic W\nlight ambient sky red\n", "line 2: a colour is 8 hex digits"},
      {"world generic W\nlight laser l FFFFFFFF 0 0 0 1 1 1\n", "line 2: unknown light kind"},
      {"world generic W\nsector 0 0 1 1 4\n", "line 2: \"sector\" needs a pvs world"},
      {"world pvs W\nsector 0 0 1 1 0\n", "line 2: expected: sector"},
      {"world pvs W\nsector 0 0 1 1 65\n", "line 2: expected: sector"},
      {"world pvs W\nset 0 0 all\n", "line 2: no sector 0 yet"},
      {"world pvs W\nsector 0 0 1 1 2\nset 0 2 all\n", "line 3: the sector has no subsector 2"},
      {"world pvs W\nsector 0 0 1 1 2\nset 0 1 ghost\n", "line 3: no object named \"ghost\""},
      {"world generic W\nfly away\n", "line 2: unknown statement \"fly\""},
      {"world generic W\nprop ghost ORV_Category Static\n", "line 2: no object named \"ghost\""},
      {"world generic W\nobject o - 0 0 0\nprop o ORV_Category\n", "line 3: expected: prop"},
      {"world generic W\nmesh c cylinder 1 1 2\n", "line 2: expected: mesh <name> cylinder"},
      {"world generic W\nmesh c cylinder 0 1 8\n", "line 2: expected: mesh <name> cylinder"},
      {"world generic W\nmesh c cylinder 1 1 65\n", "line 2: expected: mesh <name> cylinder"},
      {"world generic W\nmesh b box 1 1 1 at 0 x 0\n", "line 2: expected: ... at"},
      {"world generic W\nmesh b box 1 1 at 0 0 0\n", "line 2: expected: mesh <name> box"},
      {"world generic W\nlod l 0 0\n", "line 2: expected: lod"},
      {"world generic W\nmesh m box 1 1 1\nlevel l 10 m\n", "line 3: no object named \"l\""},
      {"world generic W\nmesh m box 1 1 1\nobject o m 0 0 0\nlevel o 10 m\n", "line 4: \"o\" is not a lod model"},
      {"world generic W\nlod l 0 0 0\nlevel l 10 ghost\n", "line 3: no mesh named \"ghost\""},
      {"world generic W\nmesh m box 1 1 1\nlod l 0 0 0\nlevel l -5 m\n", "line 4: expected: level"},
      {"world generic W\nmesh m box 1 1 1\nlod l 0 0 0\nlevel l inf m\n", "line 4: expected: level"},
      {"world generic W\nlod l 0 0 0\nlevel l 10\n", "line 3: expected: level"},
      {"world generic W\nobject a - 0 0 0\nparent a ghost\n", "line 3: no object named \"ghost\""},
      {"world generic W\nobject a - 0 0 0\nparent a a\n", "line 3: \"a\" would be its own ancestor"},
      {"world generic W\nobject a - 0 0 0\nobject b - 0 0 0\nparent a b\nparent b a\n",
       "line 5: \"b\" would be its own ancestor"},
      {"world generic W\nobject a - 0 0 0\nobject b - 0 0 0\nobject c - 0 0 0\nparent a b\nparent a c\n",
       "line 6: \"a\" has a parent already"},
      {"world generic W\nobject a - 0 0 0\nparent a\n", "line 3: expected: parent"},
      {"world generic W\nobject a - 0 0 0\nrotate a 0 x 0\n", "line 3: expected: rotate"},
      {"world generic W\nrotate ghost 0 0 0\n", "line 2: no object named \"ghost\""},
      {"world generic W\nobject a - 1 2 3\naim a 1 2\n", "line 3: expected: aim"},
      {"world generic W\naim ghost 0 0 0\n", "line 2: no object named \"ghost\""},
      {"world generic W\nobject a - 1 2 3\naim a 1 2 3\n", "line 3: an object cannot aim at where it stands"},
      {"world generic W\nskinned s 0 0\n", "line 2: expected: skinned"},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0\n", "line 3: expected: bone"},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0 aim 0 0\n", "line 3: expected: bone"},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0 aim 0 0 0\n", "line 3: a bone cannot aim at its own"},
      {"world generic W\nobject o - 0 0 0\nbone b o 0 0 0\n", "line 3: \"o\" is neither a skinned model"},
      {"world generic W\nskinned s 0 0 0\nobject o - 0 0 0\nparent o s\nbone b o 0 0 0\n",
       "line 5: \"o\" is neither a skinned model"},
      {"world generic W\nskinned s 0 0 0\nbone b ghost 0 0 0\n", "line 3: no object named \"ghost\""},
      {"world generic W\nskinned s 0 0 0\nbone s s 0 0 0\n", "line 3: the name \"s\" is taken"},
      {"world generic W\nskinned s 0 0 0\nanimator a s\n", "line 3: \"s\" is not a skinned model with bones"},
      {"world generic W\nobject o - 0 0 0\nanimation a o 1\n", "line 3: \"o\" is not a skinned model"},
      {"world generic W\nanimation a ghost 1\n", "line 2: no object named \"ghost\""},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nanimation a s 0\n", "line 4: expected: animation"},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nanimation a s\n", "line 4: expected: animation"},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nanimation a s 1\nanimation a s 2\n",
       "line 5: the animation \"a\" is taken"},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nanimator a s\nanimator a s\n",
       "line 5: the animator \"a\" is taken"},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nanimation h s 1\nplay ghost h\n",
       "line 5: no animator named \"ghost\""},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nanimator a s\nplay a ghost\n",
       "line 5: no animation named \"ghost\""},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nanimator a s\nplay a\n", "line 5: expected: play"},
      {"world generic W\nskinned s 0 0 0\nbone b s 0 0 0\nbone c b 0 1 0\nskinned t 0 0 0\nbone d t 0 0 0\n"
       "animator a s\nanimation h t 1\nplay a h\n",
       "line 9: the animation \"h\" does not fit"},
      {"world generic W\nobject o - 0 0 0\npose p o 0 0 0\n", "line 3: \"o\" is not a bone"},
      {"world generic W\npose p ghost 0 0 0\n", "line 2: no object named \"ghost\""},
      {kAnimated "pose p b 0 x 0\n", "line 5: expected: pose"},
      {kAnimated "pose p b 0 0 0 move 0 0\n", "line 5: expected: pose"},
      {kAnimated "pose p b 0 0 0 shift 0 0 0\n", "line 5: expected: pose"},
      {kAnimated "pose rest b 0 0 0\n", "line 5: \"rest\" is the built pose"},
      {kAnimated "pose a+b b 0 0 0\n", "line 5: a pose's name cannot hold \"+\""},
      {kAnimated "pose p b 0 0 0\npose p b 1 0 0\n", "line 6: the pose \"p\" places \"b\" already"},
      {kAnimated "key ghost 0 rest\n", "line 5: no animation named \"ghost\""},
      {kAnimated "key a nan rest\n", "line 5: expected: key"},
      {kAnimated "key a 0\n", "line 5: expected: key"},
      {kAnimated "key a 1.5 rest\n", "line 5: the key lies outside \"a\" (0 to 1 s)"},
      {kAnimated "key a -0.1 rest\n", "line 5: the key lies outside"},
      {kAnimated "key a 0.5 rest\nkey a 0.5 rest\n", "line 6: a key must come after the animation's last key at 0.5"},
      {kAnimated "key a 0.5 rest\nkey a 0.2 rest\n", "line 6: a key must come after"},
      {kAnimated "key a 0 ghost\n", "line 5: no pose named \"ghost\""},
      {kAnimated "pose p b 0 0 0\nkey a 0 p+ghost\n", "line 6: no pose named \"ghost\""},
      {kAnimated "pose p b 0 0 0\nkey a 0 p+\n", "line 6: no pose named \"\""},
      {kAnimated "pose p b 0 0 0\nkey a 0 p+p+p+p+p+p+p+p+p\n", "line 6: too many poses in one key"},
      {kAnimated "skinned t 0 0 0\nbone c t 0 0 0\npose p c 0 0 0\nkey a 0 p\n",
       "line 8: the pose \"p\" places \"c\", which the animation's skeleton does not hold"},
      {"world generic W\ntexture t 0 4 FFFFFFFF\n", "line 2: expected: texture"},
      {"world generic W\ntexture t 4 1025 FFFFFFFF\n", "line 2: expected: texture"},
      {"world generic W\ntexture t 4 4\n", "line 2: expected: texture"},
      {"world generic W\ntexture t 4 4 FFFFFFFF\ntexture t 2 2 FF000000\n", "line 3: the texture \"t\" exists"},
      {"world generic W\npaint ghost rect 0 0 1 1 FFFFFFFF\n", "line 2: no texture named \"ghost\""},
      {"world generic W\ntexture t 4 4 FFFFFFFF\npaint t star 0 0 1 1 FFFFFFFF\n", "line 3: expected: paint"},
      {"world generic W\ntexture t 4 4 FFFFFFFF\npaint t rect 0 0 1 FFFFFFFF\n", "line 3: expected: paint"},
      {"world generic W\nmesh m box 1 1 1\nmaterial m FFFFFFFF texture ghost\n", "line 3: no texture named \"ghost\""},
      {"world generic W\nmesh m box 1 1 1\nmaterial m FFFFFFFF texture\n", "line 3: expected: material"},
      {"world generic W\nmesh m box 1 1 1\nmaterial m FFFFFFFF name a name b\n", "line 3: expected: material"},
      {"world generic W\nmesh m box 1 1 1\nmaterial m FFFFFFFF glossy\n", "line 3: expected: material"},
      {"world generic W\ntexture t 4 4 FFFFFFFF\nmesh m box 1 1 1\nmaterial m FFFFFFFF shadowed texture t\n",
       "line 4: a textured material cannot be shadowed"},
  };
  // Non-fatal checks let one run show every failing case, and the description is printed with each
  // failure because the table entries have no names.
  for (const auto& c : cases) EXPECT_THAT(Refusal(c.text), ::testing::HasSubstr(c.message)) << c.text;
}

#undef kAnimated

}  // namespace
}  // namespace ORV
