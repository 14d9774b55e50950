// The menu and starting-grid worlds: the box scene settings read from text
// (good, partial, empty elements, malformed), the menu world's cameras,
// preview targets, box shadow range and sun light, and the grid world's
// owner, shadow mode and material parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>


#include "engine/render/INGMaterial.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/MaterialParamsInfo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Model3d.h"
#include "gamelib/race/CKD_ShadowController.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/CMenuWorld.h"
#include "gamelib/racerender/worlds/CRaceGridWorld.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/racerender/worlds/SKD_BoxSceneSettings.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "orv/ClassIds.h"

namespace {

// Each row is read into a fresh settings object and compared field by field. Expected values for
// what a row lacks come from a default-constructed object, so the table still holds if a default
// changes; the shadow ambient's default alone is pinned to a number below.
TEST(BoxSceneSettings, ReadsTheFileAndKeepsDefaultsForWhatItLacks) {
  const SKD_BoxSceneSettings defaults;
  const struct {
    const char* name;
    const char* text;
    // Tells whether the text parsed, not whether a setting was found: a bare root reads as true
    // and leaves the defaults. The malformed row gives false and keeps the default ambient,
    // although a complete "1 1 1 1" stands before the break.
    bool read;
    // The text lists red, green, blue, alpha, while the packed value has alpha on top: "10 20 30
    // 40" becomes 0x28 0A 14 1E. Numbers are cut to their low byte, so 257 gives 01, -1 gives FF
    // and 511 gives FF. A colour with two numbers instead of four leaves the default.
    uint32_t dynamicAmbient, shadowAmbient;
    float bloomStart, bloomBlur;
  } cases[] = {
      {"whole",
       "<B><Obj_Settings><Dynamic_Ambient_Color>10 20 30 40</Dynamic_Ambient_Color>"
       "<SHADOW_AMBIENT_COLOR>1 2 3 255</SHADOW_AMBIENT_COLOR></Obj_Settings>"
       "<afxeffects><Bloom><BloomStart>0.7</BloomStart><BloomBlurSize>0.5</BloomBlurSize></Bloom></afxeffects></B>",
       true, 0x280A141Eu, 0xFF010203u, 0.7f, 0.5f},
      {"low 8 bits of each number", "<B><Obj_Settings><Dynamic_Ambient_Color>257 -1 0 511</Dynamic_Ambient_Color>"
                                    "</Obj_Settings></B>",
       true, 0xFF01FF00u, defaults.m_uShadowAmbient, defaults.m_fBloomStart, defaults.m_fBloomBlurSize},
      {"elements without text", "<B><Obj_Settings><Dynamic_Ambient_Color/><Shadow_Ambient_Color>1 2</Shadow_Ambient_Color>"
                                "</Obj_Settings><AfxEffects><Bloom><BloomStart/></Bloom></AfxEffects></B>",
       true, defaults.m_uDynamicAmbient, defaults.m_uShadowAmbient, defaults.m_fBloomStart, defaults.m_fBloomBlurSize},
      {"bloom only as the first child", "<B><AfxEffects><Fog/><Bloom><BloomStart>0.9</BloomStart></Bloom></AfxEffects></B>",
       true, defaults.m_uDynamicAmbient, defaults.m_uShadowAmbient, defaults.m_fBloomStart, defaults.m_fBloomBlurSize},
      {"root only", "<B/>", true, defaults.m_uDynamicAmbient, defaults.m_uShadowAmbient, defaults.m_fBloomStart,
       defaults.m_fBloomBlurSize},
      {"malformed", "<B><Obj_Settings><Dynamic_Ambient_Color>1 1 1 1</B>", false, defaults.m_uDynamicAmbient,
       defaults.m_uShadowAmbient, defaults.m_fBloomStart, defaults.m_fBloomBlurSize},
      {"empty", "", false, defaults.m_uDynamicAmbient, defaults.m_uShadowAmbient, defaults.m_fBloomStart,
       defaults.m_fBloomBlurSize},
  };
  EXPECT_EQ(defaults.m_uShadowAmbient, 0x00FF0000u) << "red by default";
  for (const auto& c : cases) {
    SKD_BoxSceneSettings s;
    EXPECT_EQ(s.ReadFromText(c.text, std::strlen(c.text)), c.read) << c.name;
    EXPECT_EQ(s.m_uDynamicAmbient, c.dynamicAmbient) << c.name;
    EXPECT_EQ(s.m_uShadowAmbient, c.shadowAmbient) << c.name;
    EXPECT_FLOAT_EQ(s.m_fBloomStart, c.bloomStart) << c.name;
    EXPECT_FLOAT_EQ(s.m_fBloomBlurSize, c.bloomBlur) << c.name;
  }
  SKD_BoxSceneSettings none;
  EXPECT_FALSE(none.ReadFromText(nullptr, 0));
  EXPECT_FALSE(none.ReadFromFile("Data\\NoSuchBoxScene.tml"));
}

// Texts cut inside a multi-byte character, each the whole of its own
// allocation: the XML reader once stepped over the cut character and read
// on past the end of the text.
TEST(BoxSceneSettings, TextCutInsideACharacterIsRefusedWithinItsBytes) {
  // The lead bytes E2, F0, C3 and EF announce UTF-8 characters of three, four, two and three
  // bytes, and each text ends before its character is complete. The explicit lengths count the cut
  // bytes too: 3 + 14 + 2 = 19 for the second.
  for (const std::string& cut : {std::string("<B>\xE2", 4), std::string("<B><Obj_Settings>\xF0\x9F", 19),
                                 std::string("<\xC3", 2), std::string("\xEF")}) {
    // A std::string keeps a terminating zero after its data, which could stop or hide a read past
    // the end. This block has exactly the text's size and no terminator, so a memory checker can
    // catch a read of even one byte too many.
    std::unique_ptr<char[]> exact(new char[cut.size()]);
    std::memcpy(exact.get(), cut.data(), cut.size());
    SKD_BoxSceneSettings s;
    EXPECT_FALSE(s.ReadFromText(exact.get(), cut.size()));
  }
}

class MenuWorldTest : public RenderLib::WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    RaceRender::RegisterRaceRenderClasses();
  }
  // Returns null if the class id gives no menu world, so callers assert before use. The world is
  // also stored in the base fixture's world_, and the tests do not release it themselves. The
  // engine and targets must be set here, before the caller runs Initialize.
  ORV::CMenuWorld* MakeMenuWorld(RenderLib::RenderTargetInterface* targets) {
    auto* menu = dynamic_cast<ORV::CMenuWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CMenuWorld));
    if (!menu) return nullptr;
    world_ = menu;
    menu->SetSchedulerEnabled(false);
    menu->SetEngine(engine_, targets);
    return menu;
  }
};

// Lacking the preview targets is no failure: Initialize still reports success and makes the main
// camera, and just the preview camera stays null. Code using the preview camera therefore has to
// check it.
TEST_F(MenuWorldTest, InitialiseMakesTheWorldCameraAndGoesOnWithoutPreviewTargets) {
  ORV::CMenuWorld* menu = MakeMenuWorld(&targets_);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Initialize(), ORV::eWorldResult_Success);
  ASSERT_NE(menu->GetCurrentCamera(), nullptr);
  EXPECT_EQ(menu->GetCurrentCamera()->GetId().GetNameHash(), ORV::Hash64("Worldtemp"));
  EXPECT_EQ(menu->GetCurrentCamera()->GetViewport().width, 64u);
  EXPECT_EQ(menu->GetPreviewCamera(), nullptr) << "no preview without targets 5 and 6";
  EXPECT_EQ(engine_->GetRenderDevice()->GetGlobalAmbient().m_dwColor, 0xFFFFFFFFu);
}

// The values go through two copies: Update fills the write parameters, and the synchronisation
// point carries them to the read parameters. Checking the write side before Sync and the read side
// after it tells a wrong value from one that was not carried over.
TEST_F(MenuWorldTest, UpdateWritesTheBoxShadowRangeIntoTheController) {
  ORV::CMenuWorld* menu = MakeMenuWorld(&targets_);
  ASSERT_NE(menu, nullptr);
  menu->Initialize();
  float t = 0.0f, e = 0.016f;
  menu->Update(t, e);
  CKD_ShadowController* shadows = CKD_ShadowController::GetInstance();
  ASSERT_NE(shadows, nullptr);
  const auto& p = shadows->GetWriteParams();
  EXPECT_FLOAT_EQ(p.fFarPlaneDist, 250.0f);
  EXPECT_FLOAT_EQ(p.fConstDepthBias, 0.03f);
  EXPECT_FLOAT_EQ(p.fStartDepthBias, 5.0f);
  EXPECT_FLOAT_EQ(p.fEndDepthBias, 3.0f);
  Sync();
  EXPECT_FLOAT_EQ(shadows->GetReadParams().fStartDepthBias, 5.0f) << "carried to the render side";
}

// With a name, the light is looked up among the world's objects; without one, the world's
// configured dynamic light is used. The configuration here names none, so the call without a name
// fails even though a directional light is present.
TEST_F(MenuWorldTest, SunLightByNameOrTheConfiguredDynamicLight) {
  ORV::CMenuWorld* menu = MakeMenuWorld(&targets_);
  ASSERT_NE(menu, nullptr);
  const std::string pipe = xmltest::MakeCache(dir_, "menu.xml", "<WorldXmlConfig WorldName=\"Menu\"/>");
  ASSERT_TRUE(menu->InitFromXML(ORV::TString<char>(pipe.c_str()), ORV::TString<char>("")));
  auto* sun = dynamic_cast<ORV::CColoredLight*>(ORV::CObjects3dManager::Create(ORV::ClassId::CDirectionalLight));
  ASSERT_NE(sun, nullptr);
  sun->SetName(ORV::TString<char>("SunLight@Box"));
  // A dark colour other than white, so that the white diffuse read at the end can only come from
  // SetupSunLight.
  sun->SetColors(ORV::GColor(0xFF102030u), ORV::GColor(0xFF102030u), ORV::GColor(0xFF102030u));
  menu->AddObject(sun, false);
  EXPECT_FALSE(menu->SetupSunLight("NoSuchLight"));
  EXPECT_FALSE(menu->SetupSunLight()) << "no dynamic light configured";
  EXPECT_TRUE(menu->SetupSunLight("SunLight@Box"));
  EXPECT_EQ(sun->GetDiffuseColor().m_dwColor, 0xFFFFFFFFu);
  sun->Release();
}

// Three owners are tried in turn: a race world, which goes to grid shadows; a menu world, with
// which Initialize succeeds but the race world stays normal; and none, with which Initialize
// fails. The race world outlives the three grids, so its shadow mode must be back to normal before
// the next round.
TEST_F(MenuWorldTest, GridWorldSwitchesItsOwnersShadowsOnlyForARaceWorld) {
  const std::string pipe = xmltest::MakeCache(dir_, "race.xml", "<WorldXmlConfig WorldName=\"Race\"/>");
  auto* race = dynamic_cast<ORV::CGameWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CGameWorld));
  ASSERT_NE(race, nullptr);
  ORV::CMenuWorld* menu = MakeMenuWorld(&targets_);
  ASSERT_NE(menu, nullptr);
  // The casts give the three entries one type, which the braced list needs to be deduced.
  for (ORV::CWorld* owner : {static_cast<ORV::CWorld*>(race), static_cast<ORV::CWorld*>(menu), (ORV::CWorld*)nullptr}) {
    auto* grid = dynamic_cast<ORV::CRaceGridWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CRaceGridWorld));
    ASSERT_NE(grid, nullptr);
    grid->SetOwner(owner);
    EXPECT_EQ(grid->Initialize(), owner ? ORV::eWorldResult_Success : ORV::eWorldResult_Failure);
    EXPECT_EQ(race->GetShadowMode(), owner == race ? ORV::CGameWorld::SHADOW_GRID : ORV::CGameWorld::SHADOW_NORMAL);
    // This is the grid world's own Release: it lets go of the owner and restores its shadows, but
    // the object lives on and can still be asked for its owner. Dropping the object itself is the
    // separate call at the end of the loop.
    grid->Release();
    EXPECT_EQ(race->GetShadowMode(), ORV::CGameWorld::SHADOW_NORMAL);
    EXPECT_EQ(grid->GetOwner(), nullptr);
    grid->Release();  // a second release does nothing
    // Demands an uninitialised grid for the race owner; with the other two owners the condition
    // holds whatever IsInitialised answers.
    EXPECT_FALSE(grid->IsInitialised() && owner == race);
    grid->Release();
    // The cast selects the base world's Release, which gives back the reference from Create.
    // Calling it through the grid pointer would run the grid's own clean-up again.
    static_cast<ORV::CWorld*>(grid)->Release();
  }
  race->Release();
}

}  // namespace
