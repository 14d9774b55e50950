// Scene files: reading models, names, properties and animation lists, and
// dressing a world with them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gamelib/scene/CKD_CrowdManager.h"
#include "gamelib/scene/CKD_RandomObjectPlacer.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"
#include "gamelib/scene/CKD_SceneManager.h"
#include "gamelib/scene/CKD_SceneStaticObject.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_SceneLoader.h"
#include "gamelib/scene/tests/SceneTestSupport.h"
#include "orv/Hash.h"

namespace {

// Feeds small scene files to the scene manager and the crowd manager, then checks what was read
// and where the models ended up in a world. StaticModel builds one Model element, with extra
// placed after its names, and the tests join such pieces into a file through WriteScene. The
// manager tests go from parsing alone to AddToWorld, which binds entries to objects already in the
// world by physical name. The crowd tests replace the file loader with one that builds its worlds
// in code, so positions and file counts are known exactly.
std::string StaticModel(const char* key, const char* names, const char* extra = "") {
  return std::string("<Model key=\"") + key + "\"><ModelNames>" + names + "</ModelNames>" + extra + "</Model>";
}

class SceneManagerTest : public SceneWorldTest {};

// The counts are checked after failed loads too, because models read before the bad one stay. In
// the second case "a" is kept, "b" fails for want of a physical name, and "c", though valid, is
// not reached: one static model and a result of false.
TEST_F(SceneManagerTest, ModelsFailFromTheFirstBadOneOn) {
  const struct {
    const char* what;
    std::string body;
    bool loaded;
    unsigned statics, animated;
  } cases[] = {
      {"empty scene", "<Scene key=\"grid\"/>", true, 0, 0},
      {"second lacks physical name",
       "<Scene><StaticModel>" + StaticModel("a", "<PhysicalName>a</PhysicalName>") +
           StaticModel("b", "<FileName>b.bin</FileName>") + StaticModel("c", "<PhysicalName>c</PhysicalName>") +
           "</StaticModel></Scene>",
       false, 1, 0},
      {"tag other than Model", "<Scene><StaticModel><Thing key=\"x\"><ModelNames><PhysicalName>x</PhysicalName>"
                               "</ModelNames></Thing></StaticModel></Scene>",
       false, 0, 0},
      {"animation list in a static model stays valid",
       "<Scene><StaticModel>" +
           StaticModel("a", "<PhysicalName>a</PhysicalName>", "<AnimationsList><Animator key=\"k\"/></AnimationsList>") +
           "</StaticModel></Scene>",
       true, 1, 0},
      {"letter case of tags",
       "<Scene><staticmodel><MODEL key=\"a\"><modelnames><physicalname>a</physicalname></modelnames></MODEL>"
       "</staticmodel><ANIMATEDMODEL>" +
           StaticModel("b", "<PhysicalName>b</PhysicalName>") + "</ANIMATEDMODEL></Scene>",
       true, 1, 1},
  };
  for (const auto& c : cases) {
    // Each case needs a manager of its own, since Load appends to what is already there and the
    // counts would add up.
    CKD_SceneManager scene;
    EXPECT_EQ(c.loaded, scene.Load(WriteScene("s", c.body).c_str())) << c.what;
    EXPECT_EQ(c.statics, scene.GetStaticCount()) << c.what;
    EXPECT_EQ(c.animated, scene.GetAnimatedCount()) << c.what;
  }
  CKD_SceneManager scene;
  EXPECT_FALSE(scene.Load(nullptr));
  EXPECT_FALSE(scene.Load((dir_ + "/missing.xml").c_str()));
}

// The order of the tags decides. In the first file the ModelList comes before the names, and the
// child is kept once the names turn out valid. In the second the empty ModelNames comes first and
// fails the model, so neither parent nor child remains.
TEST_F(SceneManagerTest, NestedModelsOnlyWhileTheModelHolds) {
  const std::string child = StaticModel("kid", "<PhysicalName>kid</PhysicalName>");
  CKD_SceneManager scene;
  ASSERT_TRUE(scene.Load(WriteScene("a", "<Scene><StaticModel><Model key=\"p\"><ModelList>" + child +
                                              "</ModelList><ModelNames><PhysicalName>p</PhysicalName></ModelNames>"
                                              "</Model></StaticModel></Scene>")
                             .c_str()));
  ASSERT_EQ(1u, scene.GetStatic(0)->GetChildCount());
  // FindByName on the parent reaches its children and ignores letter case.
  EXPECT_EQ(scene.GetStatic(0)->GetChild(0), scene.GetStatic(0)->FindByName("KID"));
  CKD_SceneManager failed;
  EXPECT_FALSE(failed.Load(WriteScene("b", "<Scene><StaticModel><Model key=\"p\"><ModelNames/><ModelList>" + child +
                                               "</ModelList></Model></StaticModel></Scene>")
                               .c_str()));
  EXPECT_EQ(0u, failed.GetStaticCount());
}

TEST_F(SceneManagerTest, SecondLoadAppendsAndOverwritesNameAndFocal) {
  CKD_SceneManager scene;
  ASSERT_TRUE(scene.Load(WriteScene("a", "<Scene key=\"one\"><CameraFocal>40.5</CameraFocal><StaticModel>" +
                                              StaticModel("a", "<PhysicalName>a</PhysicalName>") +
                                              "</StaticModel></Scene>")
                             .c_str()));
  EXPECT_EQ("one", scene.GetName());
  EXPECT_FLOAT_EQ(40.5f, scene.GetCameraFocal());
  ASSERT_TRUE(scene.Load(WriteScene("b", "<Scene key=\"two\"><StaticModel>" +
                                              StaticModel("b", "<PhysicalName>b</PhysicalName>") +
                                              "</StaticModel></Scene>")
                             .c_str()));
  EXPECT_EQ("two", scene.GetName());
  // The second file has no CameraFocal, so the value of the first one stands. Only what a file
  // gives is overwritten.
  EXPECT_FLOAT_EQ(40.5f, scene.GetCameraFocal());
  EXPECT_EQ(2u, scene.GetStaticCount());
}

// Entries that carry nothing are dropped, incomplete ones are kept. Of three Texture elements the
// empty one leaves no override, which makes two. In the animation list only the two Animation
// elements count, while Animator and Other add no entry.
TEST_F(SceneManagerTest, PropertiesAndAnimationListsAreRead) {
  CKD_SceneManager scene;
  ASSERT_TRUE(scene.Load(
      WriteScene("a",
                 "<Scene><AnimatedModel><Model key=\"girl\"><ModelNames><PhysicalName>girl</PhysicalName>"
                 "<ModelPosition>spot</ModelPosition><FileName>girl.bin</FileName></ModelNames>"
                 "<Properties><Visible>0</Visible><FillPercent>-3</FillPercent>"
                 "<Texture><MaterialName>dress</MaterialName><DefaultTexture>red</DefaultTexture></Texture>"
                 "<Texture><TextureRows>4</TextureRows></Texture><Texture/></Properties>"
                 "<AnimationsList><Animator key=\"girl_anim\"/><Animation><LogicalName>wave</LogicalName>"
                 "<PhysicalName>wave_a</PhysicalName><Group>idle</Group></Animation><Other/>"
                 "<Animation><LogicalName>bow</LogicalName></Animation></AnimationsList></Model>"
                 "</AnimatedModel></Scene>")
          .c_str()));
  CKD_SceneAnimatedObject* girl = scene.FindAnimatedObject("Girl");
  ASSERT_NE(nullptr, girl);
  EXPECT_STREQ("spot", girl->GetModelPosition());
  EXPECT_STREQ("girl.bin", girl->GetFileName());
  EXPECT_FALSE(girl->IsVisible());
  // A negative percentage is kept as read, not clamped to zero.
  EXPECT_EQ(-3, girl->GetFillPercent());
  ASSERT_EQ(2u, girl->GetMaterialOverrides().size());
  EXPECT_EQ("red", girl->GetMaterialOverrides()[0].defaultTexture);
  // This override comes from a Texture with rows but no material name, which is still enough to
  // make an entry.
  EXPECT_EQ(4u, girl->GetMaterialOverrides()[1].rows);
  ASSERT_EQ(2u, girl->GetAnimationCount());
  EXPECT_STREQ("wave_a", girl->GetPhysicalName("wave"));
  // Logical animation names are matched with their letter case, unlike the object name "Girl"
  // above.
  EXPECT_EQ(nullptr, girl->GetPhysicalName("WAVE"));
  // "bow" is one of the two entries counted, but it has no physical name, so the lookup gives null
  // just as for an unknown name.
  EXPECT_EQ(nullptr, girl->GetPhysicalName("bow"));
  EXPECT_EQ("idle", girl->GetAnimationEntry(0).group);
}

// Covers both kinds of position. Without the root attribute a model goes to the named object
// itself, so "stand" lands on stand_spot at x = 5. With root="1" the name is a root whose children
// are drawn by the placer. Four girls share a root with three children, so one draw must come up
// empty.
TEST_F(SceneManagerTest, AddToWorldBindsPlacesAndHides) {
  ORV::CObject3d* stand = Model("stand");
  ORV::CObject3d* flag = Model("flag");
  Null("stand_spot", nullptr, 5.0f);
  ORV::CObject3d* spots = Null("girls", nullptr, 100.0f);
  // The spots get local x of 10, 20 and 30 under a root at 100. The checks below expect these
  // local values, without the root's 100 added.
  for (int i = 0; i < 3; ++i) Null(("girl_spot" + std::to_string(i)).c_str(), spots, 10.0f * (i + 1));
  std::vector<ORV::CObject3d*> girls;
  for (int i = 0; i < 4; ++i) girls.push_back(Model(("girl" + std::to_string(i)).c_str()));
  std::string animated;
  for (int i = 0; i < 4; ++i)
    animated += "<Model key=\"g" + std::to_string(i) + "\"><ModelNames><PhysicalName>girl" + std::to_string(i) +
                "</PhysicalName><ModelPosition root=\"1\">girls</ModelPosition></ModelNames></Model>";
  CKD_SceneManager scene;
  scene.SetPlacerSeed(31337);
  ASSERT_TRUE(scene.Load(
      WriteScene("a", "<Scene><StaticModel><Model key=\"stand\"><ModelNames><PhysicalName>stand</PhysicalName>"
                      "<ModelPosition>stand_spot</ModelPosition></ModelNames><ModelList><Model key=\"flag\">"
                      "<ModelNames><PhysicalName>flag</PhysicalName></ModelNames>"
                      "<Properties><Visible>0</Visible></Properties></Model></ModelList></Model>"
                      "<Model key=\"ghost\"><ModelNames><PhysicalName>nothing</PhysicalName></ModelNames></Model>"
                      "</StaticModel><AnimatedModel>" +
                          animated + "</AnimatedModel></Scene>")
          .c_str()));
  ASSERT_NE(nullptr, scene.GetPlacer());
  // The false result reports the unbound entry but does not undo or stop the rest: the checks that
  // follow find the other models bound, placed and hidden.
  EXPECT_FALSE(scene.AddToWorld(world_));  // "ghost" stays unbound
  EXPECT_EQ(stand, scene.GetStatic(0)->GetObject());
  // A nested model is hung under the object of its parent model.
  EXPECT_EQ(stand, flag->GetParent());
  EXPECT_TRUE(flag->IsHidden());
  EXPECT_FALSE(stand->IsHidden());
  EXPECT_FLOAT_EQ(5.0f, stand->GetLocalMatrix().GetTranslation().x);
  // Three girls on three different spots, the fourth on the root itself.
  std::set<float> xs;
  // A set drops equal values, so two girls on one spot would leave fewer than three. It also makes
  // the check independent of which girl drew which spot, and so of the seed.
  for (int i = 0; i < 3; ++i) xs.insert(girls[i]->GetLocalMatrix().GetTranslation().x);
  EXPECT_EQ((std::set<float>{10.0f, 20.0f, 30.0f}), xs);
  EXPECT_FLOAT_EQ(100.0f, girls[3]->GetLocalMatrix().GetTranslation().x);
  EXPECT_FALSE(scene.AddToWorld(nullptr));
}

// The crowd is never loaded: unloading changes nothing and the world
// gains nothing from its list.
TEST_F(SceneManagerTest, CrowdStaysEmpty) {
  CKD_CrowdManager& crowd = CKD_CrowdManager::GetInstance();
  crowd.Unload();
  EXPECT_FALSE(crowd.IsLoaded());
  EXPECT_EQ(0u, crowd.GetStaticCount());
  const unsigned before = world_->GetObjects3dManager().GetSize();
  // With an empty list this must be a plain no-op, so the object count is taken before and after.
  crowd.AddCrowdToWorld(world_);
  EXPECT_EQ(before, world_->GetObjects3dManager().GetSize());
}

// The scenery files of a track, made in code as the scene builder writes
// them: the places (three seats, two tree spots) with a stand, and the
// shared models.
class SceneryLoader : public IKD_SceneLoader {
 public:
  // Serves two known paths and refuses others. Both outputs are cleared first, so a refusal leaves
  // null behind. On success the new world is handed over through *world with its creating
  // reference, while the archive stays null because nothing was read from disk.
  bool LoadWorld(const char* path, ORV::CWorld** world, void** archive) override {
    *archive = nullptr;
    *world = nullptr;
    // A std::string must not be built from a null pointer, so a null path is replaced before the
    // comparison.
    const std::string p = path ? path : "";
    if (p != "Tracks\\ring_crowd.bin" && p != "Tracks\\Props.bin") return false;
    ORV::CWorld* w = ORV::CGenericWorld::Create();
    // The object goes into the world's manager before its creating reference is released. That
    // order keeps the returned pointer usable, which the roots need when they are passed as
    // parents.
    auto add = [w](uint32_t classId, const std::string& name, ORV::CObject3d* parent, float x) {
      ORV::CObject3d* o = ORV::CObjects3dManager::Create(classId);
      o->SetName(ORV::TString<char>(name.c_str()));
      o->SetTranslation(ORV::GVector3(x, 0, 0));
      w->GetObjects3dManager().Add(o);
      if (parent) parent->AddChild(o);
      o->Release();
      return o;
    };
    if (p == "Tracks\\Props.bin") {
      // The shared models start at x = -1, where no place lies, so one that was never moved would
      // show up in the sets of positions.
      for (int i = 0; i < 3; ++i) add(ORV::ClassId::CLODModel3d, "fan" + std::to_string(i), nullptr, -1.0f);
      for (int i = 0; i < 2; ++i) add(ORV::ClassId::CLODModel3d, "tree" + std::to_string(i), nullptr, -1.0f);
    } else {
      // No scene entry names this stand. It can reach the crowd's list only through the world of
      // the places.
      add(ORV::ClassId::CLODModel3d, "stand1", nullptr, 50.0f);
      ORV::CObject3d* seats = add(ORV::ClassId::CNullObject, "crowd_root", nullptr, 0.0f);
      for (int i = 1; i <= 3; ++i) add(ORV::ClassId::CNullObject, "seat" + std::to_string(i), seats, 10.0f * i);
      ORV::CObject3d* trees = add(ORV::ClassId::CNullObject, "trees_root", nullptr, 0.0f);
      // Tree spots lie at 100 and 200, seats at 10 to 30, so a model placed under the wrong root
      // is seen from its x alone.
      for (int i = 1; i <= 2; ++i) add(ORV::ClassId::CNullObject, "spot" + std::to_string(i), trees, 100.0f * i);
    }
    *world = w;
    return true;
  }
  // Reports no textures, and LoadEffect likewise gives null. The crowd is still expected to load.
  bool LoadTextures(const char*, ORV::CTextureManager*, void** archive) override {
    *archive = nullptr;
    return false;
  }
  ORV::EffectWrapper* LoadEffect(const char*) override { return nullptr; }
};

class CrowdTest : public SceneWorldTest {
 protected:
  // The helper gets its loader and the crowd its helper before any test loads something. The five
  // entries all name Props.bin, and the first letter picks the root: "fan0" goes to crowd_root,
  // "tree0" to trees_root.
  void SetUp() override {
    SceneWorldTest::SetUp();
    helper_.SetLoader(&loader_);
    crowd_.SetResources(&helper_);
    crowd_.SetPlacerSeed(2024);
    std::string models;
    for (const char* m : {"fan0", "fan1", "fan2", "tree0", "tree1"})
      models += std::string("<Model key=\"") + m + "\"><ModelNames><PhysicalName>" + m +
                "</PhysicalName><FileName>Tracks\\Props.bin</FileName><ModelPosition root=\"1\">" +
                (m[0] == 'f' ? "crowd_root" : "trees_root") + "</ModelPosition></ModelNames></Model>";
    scene_ = WriteScene("scenery", "<Scene key=\"scenery\"><StaticModel>" + models + "</StaticModel></Scene>");
  }
  // The crowd gives its files back while the helper is still in use, then the helper works off its
  // releases, and only then does the base fixture come down.
  void TearDown() override {
    crowd_.Unload();
    helper_.ProcessReleases();
    SceneWorldTest::TearDown();
  }
  static float X(const ORV::CObject3d* o) { return o->GetLocalMatrix().GetTranslation().x; }

  // The declaration order matters: members are destroyed in reverse, so the crowd goes before the
  // helper it points to, and the helper before its loader.
  SceneryLoader loader_;
  CRaceResourceHelper helper_;
  CKD_CrowdManager crowd_;
  std::string scene_;
};

// The shared models go each on a place of its own; the race's world gets
// them with the stand, and unloading gives every file back.
TEST_F(CrowdTest, ScattersTheSceneryOverItsPlaces) {
  ASSERT_TRUE(crowd_.LoadCrowd("Tracks\\ring_crowd.bin", scene_.c_str()));
  EXPECT_TRUE(crowd_.IsLoaded());
  EXPECT_EQ(2u, helper_.GetLoadedFileCount());  // the places and the models, once
  std::set<float> seats, spots;
  std::set<std::string> listed;
  const ORV::CObjects3dManager& list = crowd_.GetCrowdObjects();
  for (unsigned i = 0; i < list.GetSize(); ++i) listed.insert(list.GetAt(i)->DebugGetName().c_str());
  // Static models keep the order of the scene file: indices 0 to 2 are the fans, 3 and 4 the
  // trees.
  for (unsigned i = 0; i < crowd_.GetStaticCount(); ++i) {
    const ORV::CObject3d* o = crowd_.GetStatic(i)->GetObject();
    ASSERT_NE(nullptr, o);
    (i < 3 ? seats : spots).insert(X(o));
    EXPECT_EQ(1u, listed.count(o->DebugGetName().c_str()));
  }
  // There are as many places as models, three seats and two spots, so full sets mean that each
  // place was taken exactly once.
  EXPECT_EQ((std::set<float>{10.0f, 20.0f, 30.0f}), seats);
  EXPECT_EQ((std::set<float>{100.0f, 200.0f}), spots);
  EXPECT_EQ(1u, listed.count("stand1"));
  const unsigned before = world_->GetObjects3dManager().GetSize();
  crowd_.AddCrowdToWorld(world_);
  EXPECT_EQ(before + list.GetSize(), world_->GetObjects3dManager().GetSize());
  crowd_.Unload();
  EXPECT_FALSE(crowd_.IsLoaded());
  EXPECT_EQ(0u, crowd_.GetCrowdObjects().GetSize());
  EXPECT_EQ(0u, crowd_.GetStaticCount());
  // The files are already gone from the count here, without a call to ProcessReleases.
  EXPECT_EQ(0u, helper_.GetLoadedFileCount());
}

// Each case loads a good crowd first, so the failing load has something to clear. It must not
// leave the earlier crowd in place.
TEST_F(CrowdTest, ACrowdThatDoesNotLoadKeepsNothing) {
  const struct {
    const char* what;
    const char* scenery;
    std::string scene;
  } cases[] = {
      {"no scenery named", nullptr, scene_},
      {"scenery missing", "Tracks\\gone_crowd.bin", scene_},
      {"scene file missing", "Tracks\\ring_crowd.bin", dir_ + "/gone.xml"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(crowd_.LoadCrowd("Tracks\\ring_crowd.bin", scene_.c_str()));
    // In the last case the loader accepts the scenery and only the scene file is missing, so a
    // count of zero shows that files already taken are returned when a later step fails.
    EXPECT_FALSE(crowd_.LoadCrowd(c.scenery, c.scene.c_str())) << c.what;
    EXPECT_FALSE(crowd_.IsLoaded()) << c.what;
    EXPECT_EQ(0u, crowd_.GetCrowdObjects().GetSize()) << c.what;
    EXPECT_EQ(0u, crowd_.GetStaticCount()) << c.what;
    EXPECT_EQ(0u, helper_.GetLoadedFileCount()) << c.what;
  }
}

}  // namespace
