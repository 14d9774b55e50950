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
#include "gamelib/scene/tests/SceneTestSupport.h"
#include "orv/Hash.h"

namespace {

std::string StaticModel(const char* key, const char* names, const char* extra = "") {
  return std::string("<Model key=\"") + key + "\"><ModelNames>" + names + "</ModelNames>" + extra + "</Model>";
}

class SceneManagerTest : public SceneWorldTest {};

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
    CKD_SceneManager scene;
    EXPECT_EQ(c.loaded, scene.Load(WriteScene("s", c.body).c_str())) << c.what;
    EXPECT_EQ(c.statics, scene.GetStaticCount()) << c.what;
    EXPECT_EQ(c.animated, scene.GetAnimatedCount()) << c.what;
  }
  CKD_SceneManager scene;
  EXPECT_FALSE(scene.Load(nullptr));
  EXPECT_FALSE(scene.Load((dir_ + "/missing.xml").c_str()));
}

TEST_F(SceneManagerTest, NestedModelsOnlyWhileTheModelHolds) {
  const std::string child = StaticModel("kid", "<PhysicalName>kid</PhysicalName>");
  CKD_SceneManager scene;
  ASSERT_TRUE(scene.Load(WriteScene("a", "<Scene><StaticModel><Model key=\"p\"><ModelList>" + child +
                                              "</ModelList><ModelNames><PhysicalName>p</PhysicalName></ModelNames>"
                                              "</Model></StaticModel></Scene>")
                             .c_str()));
  ASSERT_EQ(1u, scene.GetStatic(0)->GetChildCount());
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
  EXPECT_FLOAT_EQ(40.5f, scene.GetCameraFocal());
  EXPECT_EQ(2u, scene.GetStaticCount());
}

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
  EXPECT_EQ(-3, girl->GetFillPercent());
  ASSERT_EQ(2u, girl->GetMaterialOverrides().size());
  EXPECT_EQ("red", girl->GetMaterialOverrides()[0].defaultTexture);
  EXPECT_EQ(4u, girl->GetMaterialOverrides()[1].rows);
  ASSERT_EQ(2u, girl->GetAnimationCount());
  EXPECT_STREQ("wave_a", girl->GetPhysicalName("wave"));
  EXPECT_EQ(nullptr, girl->GetPhysicalName("WAVE"));
  EXPECT_EQ(nullptr, girl->GetPhysicalName("bow"));
  EXPECT_EQ("idle", girl->GetAnimationEntry(0).group);
}

TEST_F(SceneManagerTest, AddToWorldBindsPlacesAndHides) {
  ORV::CObject3d* stand = Model("stand");
  ORV::CObject3d* flag = Model("flag");
  Null("stand_spot", nullptr, 5.0f);
  ORV::CObject3d* spots = Null("girls", nullptr, 100.0f);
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
  EXPECT_FALSE(scene.AddToWorld(world_));  // "ghost" stays unbound
  EXPECT_EQ(stand, scene.GetStatic(0)->GetObject());
  EXPECT_EQ(stand, flag->GetParent());
  EXPECT_TRUE(flag->IsHidden());
  EXPECT_FALSE(stand->IsHidden());
  EXPECT_FLOAT_EQ(5.0f, stand->GetLocalMatrix().GetTranslation().x);
  // Three girls on three different spots, the fourth on the root itself.
  std::set<float> xs;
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
  crowd.AddCrowdToWorld(world_);
  EXPECT_EQ(before, world_->GetObjects3dManager().GetSize());
}

}  // namespace
