// Worlds as memory images: a generic world of scene objects written by the
// image writer and translated back into live objects, compared through the
// stream archive; damaged world images.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/SectorizedWorld.h"
#include "orv/GArchive.h"
#include "orv/PropertyCollection.h"

namespace ORV {
namespace {

// Both directions of the image go through static helpers here, and the tests compare the result by
// saving the original and the loaded world to the stream archive.
class WorldImageTest : public WorldDeviceTest {
 protected:
  void SetUp() override {
    WorldDeviceTest::SetUp();
    RegisterSceneImageClasses();
  }

  // The object comes back with its creation reference, which the caller must release once a list
  // or a parent holds it. Placement and sphere centre both depend on x, so objects made with
  // different x values can be told apart after loading.
  CObject3d* Null(const char* name, float x) {
    CObject3d* object = CObjects3dManager::Create(ClassId::CNullObject);
    object->SetName(TString<char>(name));
    object->SetTranslation(GVector3(x, 1, 2));
    object->SetLocalBoundingSphere(CBoundingSphere(GVector3(x, 0, 0), 3.0f));
    return object;
  }

  // A world of three objects: a parent with two children (one carrying
  // properties), the parent in the object list, one child also listed as
  // an alpha object.
  CGenericWorld* MakeWorld() {
    auto* world = static_cast<CGenericWorld*>(CGenericWorld::Create());
    world->Initialize();
    CObject3d* parent = Null("parent", 1);
    CObject3d* left = Null("left", 2);
    CObject3d* right = Null("right", 3);
    auto* properties = static_cast<PropertyCollection*>(CUserDataRegistry::Create(ClassId::PropertyCollection));
    properties->SetProperty("grip", GVariant(0.75f));
    right->SetUserData(properties);
    // The object keeps its own reference to the properties, so the creation reference can go.
    properties->Release();
    parent->AddChild(left);
    parent->AddChild(right);
    world->GetObjects3dManager().Add(parent);
    world->GetAlphaObjects3dManager().Add(right);
    // After these releases the lists and the parent are the sole holders: left has one reference,
    // right has two (its parent and the alpha list) and parent has one. The loaded world is
    // checked for the same count on right.
    left->Release();
    right->Release();
    parent->Release();
    return world;
  }

  // A failed build gives an empty vector, which is why the tests assert that the image is not
  // empty before they use it.
  static std::vector<uint8_t> Image(const CWorld* world) {
    GArchive writer("");
    CGrowableArray<uint8_t> file;
    if (!writer.BuildImage(world, file)) return {};
    return std::vector<uint8_t>(file.begin(), file.end());
  }

  // The loaded world lives in the caller's memory object and stays usable after EndLoad. It is
  // given up through ReleaseMemory, not through Release on the world, so the memory must outlive
  // every use of the returned pointer.
  static CGenericWorld* LoadImage(const std::vector<uint8_t>& bytes, GLoadArchiveMemory& memory) {
    GArchive archive("");
    if (archive.StartLoadFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()), memory) != GARCHIVE_OK)
      return nullptr;
    CGenericWorld* world = archive.LoadRootObject<CGenericWorld>();
    archive.EndLoad();
    return world;
  }
};

TEST_F(WorldImageTest, WorldLoadsIntoTheSameLiveObjects) {
  CGenericWorld* original = MakeWorld();
  const auto image = Image(original);
  ASSERT_FALSE(image.empty());
  GLoadArchiveMemory memory;
  CGenericWorld* loaded = LoadImage(image, memory);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetObjects3dManager().GetSize(), 1u);
  CObject3d* parent = loaded->GetObjects3dManager().GetAt(0);
  ASSERT_EQ(parent->GetChildren().size(), 2u);
  CObject3d* right = parent->GetChildren()[1];
  EXPECT_EQ(right->GetParent(), parent);
  EXPECT_EQ(loaded->GetAlphaObjects3dManager().GetAt(0), right) << "one object for both lists";
  EXPECT_EQ(right->GetRefCounter(), 2) << "held by its parent and the alpha list";
  const GVariant* grip = nullptr;
  ASSERT_TRUE(GetObjPropertyByName(*right, "grip", grip));
  EXPECT_EQ(grip->GetReal(), 0.75f);
  EXPECT_NE(loaded->GetTempCamera(), nullptr) << "a loaded world makes its own camera";
  // The stream archive sees the same world, once the original's names are
  // reduced to their hashes as an image keeps them.
  auto hashOnly = [](const CObjectId& id) { const_cast<CObjectId&>(id).SetNameHashOnly(id.GetNameHash()); };
  // This changes the original's names in place and can't be undone, so it has to come after the
  // image is built and before SaveWorld. The children are covered by one loop because this world
  // is just two levels deep.
  hashOnly(original->GetObjectId());
  CObject3d* originalParent = original->GetObjects3dManager().GetAt(0);
  hashOnly(originalParent->GetId());
  for (CObject3d* child : originalParent->GetChildren()) hashOnly(child->GetId());
  EXPECT_EQ(SaveWorld(loaded), SaveWorld(original));
  original->Release();
  memory.ReleaseMemory();
}

// A sectorized world keeps its grid and each sector's set of objects.
TEST_F(WorldImageTest, SectorizedWorldKeepsItsSectors) {
  auto* world = static_cast<CSectorizedWorld*>(CSectorizedWorld::Create());
  world->Initialize();
  // The posts span 70 units along x, from -30 to 40, which can't fit in one cell of 25, so the
  // grid is sure to have several sectors to compare.
  for (float x : {-30.0f, 5.0f, 40.0f}) {
    CObject3d* object = Null("post", x);
    world->GetObjects3dManager().Add(object);
    object->Release();
  }
  ASSERT_EQ(world->Sectorize(25.0f, 25.0f), eWorldResult_Success);
  ASSERT_GT(world->GetGrid().GetSectorArray().size(), 1u);
  const auto image = Image(world);
  ASSERT_FALSE(image.empty());
  GLoadArchiveMemory memory;
  GArchive archive("");
  // The load is spelled out here because the LoadImage helper casts the root object to a generic
  // world.
  ASSERT_EQ(archive.StartLoadFromMemory(image.data(), static_cast<unsigned>(image.size()), memory), GARCHIVE_OK);
  auto* loaded = archive.LoadRootObject<CSectorizedWorld>();
  archive.EndLoad();
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded->GetSectorCamera(), nullptr) << "a loaded world makes its own sector camera";
  const auto& sectors = loaded->GetGrid().GetSectorArray();
  ASSERT_EQ(sectors.size(), world->GetGrid().GetSectorArray().size());
  // Sector by sector the sets of objects must match; equal sector counts alone would not show an
  // object that moved to another sector.
  for (unsigned i = 0; i < sectors.size(); ++i)
    EXPECT_TRUE(sectors[i].GetObjects() == world->GetGrid().GetSectorArray()[i].GetObjects()) << i;
  world->Release();
  memory.ReleaseMemory();
}

// Building the image may not disturb the source: the current camera must still be the same pointer
// and the temporary camera must still exist, so that the world can go on drawing.
TEST_F(WorldImageTest, WriterLeavesTheLiveWorldAlone) {
  CGenericWorld* world = MakeWorld();
  CCamera* camera = Camera();
  world->SetCurrentCamera(camera);
  ASSERT_FALSE(Image(world).empty());
  EXPECT_EQ(world->GetCurrentCamera(), camera);
  EXPECT_NE(world->GetTempCamera(), nullptr);
  world->Release();
}

TEST_F(WorldImageTest, DamagedWorldImagesNeverCrash) {
  CGenericWorld* world = MakeWorld();
  const auto image = Image(world);
  world->Release();
  ASSERT_FALSE(image.empty());
  // The first cut is 0 bytes, an empty image. Each shortened image has to be refused with null,
  // not loaded in part.
  for (size_t cut = 0; cut < image.size(); cut += 3) {
    std::vector<uint8_t> part(image.begin(), image.begin() + static_cast<long>(cut));
    GLoadArchiveMemory memory;
    EXPECT_EQ(LoadImage(part, memory), nullptr);
  }
  for (size_t at = 0; at < image.size(); ++at) {
    std::vector<uint8_t> bad = image;
    // XOR with a mask other than zero changes the byte whatever its value, so no round tests an
    // intact image by accident.
    bad[at] ^= 0xA5;
    GLoadArchiveMemory memory;
    // The result is not checked, because some changes, such as one inside a float, still give a
    // loadable world. The point is that the load and the release after it get through.
    LoadImage(bad, memory);
    memory.ReleaseMemory();
  }
}

}  // namespace
}  // namespace ORV
