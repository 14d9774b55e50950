// Object categories on scene objects, and engine archives loaded by path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArchive.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldText.h"
#include "engine/scene/tests/WorldPairTest.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/SceneArchives.h"
#include "orv/FileSystemPC.h"
#include "orv/GVariant.h"
#include "orv/PropertyCollection.h"

namespace {

// Two halves share this file. The category tests give one fresh object a category and properties,
// then read them back through the helpers and through the collection kept as the object's user
// data. The archive tests first check how a scene path becomes a ".bin" path, then write world
// files to a directory, load them through LoadWorldFromBin and LoadTexturesFromBin, and check what
// the out parameters hold after success and after failure.
class CategoryTest : public ::testing::Test {
 protected:
  void SetUp() override { object_ = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create()); }
  void TearDown() override { object_->Release(); }
  ORV::CObject3d* object_ = nullptr;
};

TEST_F(CategoryTest, FirstCategoryStaysAndOthersAreRefused) {
  EXPECT_FALSE(HasObjectCategory(object_, "Dynamic"));
  EXPECT_FALSE(SetObjectCategory(nullptr, "Dynamic"));
  ASSERT_TRUE(SetObjectCategory(object_, "Dynamic"));
  ASSERT_NE(nullptr, object_->GetUserData());
  EXPECT_TRUE(SetObjectCategory(object_, "DYNAMIC"));  // same text, other case: nothing changes
  EXPECT_FALSE(SetObjectCategory(object_, "Overlay"));
  EXPECT_TRUE(HasObjectCategory(object_, "dynamic"));
  EXPECT_FALSE(HasObjectCategory(object_, "Overlay"));
  // The user data slot is typed more generally than the collection, so the cast is checked before
  // the properties are counted.
  auto* collection = dynamic_cast<ORV::PropertyCollection*>(object_->GetUserData());
  ASSERT_NE(nullptr, collection);
  // Three calls with a category leave one property: the first made it, the second matched it and
  // the third was refused.
  EXPECT_EQ(1u, collection->GetNumProperties());
  // The spelling of the first call is kept, although "DYNAMIC" was accepted after it.
  EXPECT_STREQ("Dynamic", collection->GetValueByHash(ObjectCategoryKey()).GetString().c_str());
  // Other properties join the same collection; a value is replaced.
  EXPECT_TRUE(SetObjectProperty(object_, "Glow", ORV::GVariant("yes")));
  EXPECT_TRUE(SetObjectProperty(object_, "Glow", ORV::GVariant("no")));
  // The category and "Glow" make two; a second "Glow" entry would make three.
  EXPECT_EQ(2u, collection->GetNumProperties());
  EXPECT_FALSE(SetObjectProperty(object_, nullptr, ORV::GVariant("x")));
}

TEST_F(CategoryTest, AnyOfAList) {
  // The null entry must be skipped rather than end the search, since the match stands behind it
  // and differs from the category set below in case.
  const char* names[] = {"Overlay", nullptr, "alphadynamic"};
  EXPECT_FALSE(HasAnyObjectCategory(object_, names, 3));  // no category yet
  ASSERT_TRUE(SetObjectCategory(object_, "AlphaDynamic"));
  const struct {
    const char* const* list;
    unsigned count;
    bool expected;
  } cases[] = {{names, 3, true}, {names, 2, false}, {names, 0, false}, {nullptr, 3, false}};
  for (const auto& c : cases) EXPECT_EQ(c.expected, HasAnyObjectCategory(object_, c.list, c.count));
  EXPECT_FALSE(HasAnyObjectCategory(nullptr, names, 3));
}

TEST(SceneArchivePathTest, ExtensionBecomesBinAndLongPathsAreRefused) {
  // The size counts the terminating null: "ring.bin" has 8 characters, so 9 bytes hold it and 8 do
  // not. In "a.b/ring" the dot belongs to the directory, so the extension is appended instead of
  // replacing what follows that dot.
  const struct {
    const char* path;
    unsigned size;
    const char* expected;
    bool ok;
  } cases[] = {
      {"Tracks\\ring.scn", 64, "Tracks\\ring.bin", true},
      {"Tracks\\ring", 64, "Tracks\\ring.bin", true},
      {"a.b/ring", 64, "a.b/ring.bin", true},
      {"ring.x", 9, "ring.bin", true},
      {"ring.x", 8, "", false},
      {"", 64, "", false},
  };
  for (const auto& c : cases) {
    // The buffer starts with text in it, so the empty string expected from a refused path shows
    // that the call cleared it.
    char out[64] = "junk";
    EXPECT_EQ(c.ok, SceneArchivePath(out, c.path, c.size)) << c.path;
    EXPECT_STREQ(c.expected, out) << c.path;
  }
}

class SceneArchiveLoadTest : public ORV::WorldPairTest {
 protected:
  SceneArchiveLoadTest() : WorldPairTest("rl_archive_") {}
};

TEST_F(SceneArchiveLoadTest, LoadsAWorldPairAndRefusesWhatIsNotAStreamArchive) {
  const char text[] = "world generic Ring\nmesh box box 1 1 1\nobject crate box 0 0 5\n";
  const std::string stem = (dir_ / "ring").string();
  // The length leaves out the null that ends the literal.
  ASSERT_NO_FATAL_FAILURE(WriteTextPair(text, sizeof text - 1, stem));

  ORV::CWorld* world = nullptr;
  // A non-null start value makes the null check below meaningful: a stream archive leaves the
  // caller no load memory, and the call has to say so by writing null.
  void* memory = reinterpret_cast<void*>(1);
  ASSERT_TRUE(LoadWorldFromBin(device_, (stem + ".scn").c_str(), &world, &memory, nullptr, 0));
  ASSERT_NE(nullptr, world);
  EXPECT_EQ(nullptr, memory);
  EXPECT_EQ(1u, world->GetObjects3dManager().GetSize());
  world->Release();

  // The temporary stream closes at the end of the statement, so the contents are on disk before
  // the loads below. The file is written as ".bin" and asked for as ".scn".
  std::ofstream(dir_ / "image.bin", std::ios::binary) << "IMAGE-NOT-A-STREAM-ARCHIVE";
  const std::string cases[] = {(dir_ / "image.scn").string(), (dir_ / "missing.scn").string(), ""};
  for (const std::string& path : cases) {
    // Set again for each path, so that the null found afterwards comes from this failing call and
    // not from the one before.
    world = reinterpret_cast<ORV::CWorld*>(1);
    EXPECT_FALSE(LoadWorldFromBin(device_, path.c_str(), &world, nullptr, nullptr, 0)) << path;
    EXPECT_EQ(nullptr, world);
    ORV::CTextureManager textures;
    EXPECT_FALSE(LoadTexturesFromBin(device_, path.c_str(), &textures, nullptr, nullptr, 0)) << path;
    EXPECT_EQ(0u, textures.GetSize());
  }
  // A world archive holds no texture manager at its root.
  ORV::CTextureManager textures;
  // Here the path already ends in ".bin" and names the valid world written above, so the refusal
  // is due to what the archive holds and not to a file that can't be found.
  EXPECT_FALSE(LoadTexturesFromBin(device_, (stem + ".bin").c_str(), &textures, nullptr, nullptr, 0));
}

// The same world written as a memory image pair (".bin" image, ".res"
// resource file) loads through the same call; the caller then holds the
// image's load memory and destroys it after the world.
TEST_F(SceneArchiveLoadTest, LoadsAWorldShippedAsAMemoryImage) {
  ORV::RegisterSceneImageClasses();
  const char text[] = "world generic Ring\nmesh box box 1 1 1\nmaterial box FF30A030\nobject crate box 0 0 5\n";
  const std::string stem = (dir_ / "ring").string();
  ASSERT_NO_FATAL_FAILURE(WriteTextPair(text, sizeof text - 1, stem));
  // This world, loaded from the stream pair, is only the source for the image pair and is released
  // once the image is built.
  ORV::CWorld* streamed = nullptr;
  void* memory = nullptr;
  ASSERT_TRUE(LoadWorldFromBin(device_, stem.c_str(), &streamed, &memory, nullptr, 0));
  ORV::CGrowableArray<uint8_t> image, resources;
  {
    // The inner scope destroys the writer while the world it was given is still alive.
    ORV::CDX9Archive writer("");
    ASSERT_TRUE(writer.BuildImagePair(streamed, image, resources));
  }
  streamed->Release();
  // A separate stem keeps the image pair from overwriting the stream pair.
  const std::string imaged = (dir_ / "imaged").string();
  std::ofstream(imaged + ".bin", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  std::ofstream(imaged + ".res", std::ios::binary)
      .write(reinterpret_cast<const char*>(resources.data()), resources.size());

  ORV::CWorld* world = nullptr;
  ASSERT_TRUE(LoadWorldFromBin(device_, (imaged + ".scn").c_str(), &world, &memory, nullptr, 0));
  ASSERT_NE(nullptr, world);
  ASSERT_NE(nullptr, memory);
  ASSERT_EQ(1u, world->GetObjects3dManager().GetSize());
  // The name and the counts show that the contents came through the image, not merely that some
  // world was made.
  EXPECT_TRUE(world->GetObjects3dManager().GetAt(0)->GetId().IsEqual("crate"));
  EXPECT_EQ(1u, world->GetMeshManager().GetSize());
  world->Release();
  DestroySceneArchiveMemory(memory);

  // Without a place for the load memory the world still loads and holds
  // what it needs on its own.
  world = nullptr;
  // With null passed for the memory there is nothing to destroy afterwards; releasing the world is
  // enough.
  ASSERT_TRUE(LoadWorldFromBin(device_, imaged.c_str(), &world, nullptr, nullptr, 0));
  EXPECT_EQ(1u, world->GetObjects3dManager().GetSize());
  world->Release();

  // An image whose resource file is missing or damaged does not load and
  // hands out nothing.
  const struct {
    // An empty string stands for writing no file at all, not for an empty one.
    const char* what;
    std::string resources;
  } broken[] = {{"no resource file", ""}, {"damaged resource file", "not a resource file at all"}};
  for (const auto& b : broken) {
    SCOPED_TRACE(b.what);
    // The first round removes the good resource file and the second finds none, which remove
    // accepts. The ".bin" image stays as it was, so the resource file alone decides the failure.
    std::filesystem::remove(imaged + ".res");
    if (!b.resources.empty()) std::ofstream(imaged + ".res", std::ios::binary) << b.resources;
    world = reinterpret_cast<ORV::CWorld*>(1);
    // Both pointers start non-null, so the checks below prove that a failed load resets each of
    // them.
    memory = reinterpret_cast<void*>(1);
    EXPECT_FALSE(LoadWorldFromBin(device_, imaged.c_str(), &world, &memory, nullptr, 0));
    EXPECT_EQ(nullptr, world);
    EXPECT_EQ(nullptr, memory);
  }
}

}  // namespace
