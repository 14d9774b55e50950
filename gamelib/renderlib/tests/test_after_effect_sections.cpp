// The after-effect sections in a world: bound to the world's parameter
// objects, switched on and off at every synchronisation by what the
// parameters say, the world's graphics switches and the default light.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AfterFXManager.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/StageShaders.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/DirectionalLight.h"
#include "gamelib/renderlib/AfterEffectRenderSection.h"
#include "gamelib/renderlib/CKD_Flare.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"

namespace RenderLib {
namespace {

const char kAfxPipeline[] = R"(<WorldXmlConfig WorldName="T">
  <WorldRenderSection ClassId="AfxBloom" WRSectionName="Bloom" DefaultDirLight="Sun"/>
  <WorldRenderSection ClassId="AfxBloom" WRSectionName="Bloom2" DefaultDirLight="Sun"/>
  <WorldRenderSection ClassId="AfxFog" WRSectionName="Fog" DefaultDirLight="Sun"/>
  <WorldRenderSection ClassId="AfxMotionBlur" WRSectionName="Blur"/>
  <WorldRenderSection ClassId="AfxWaterDrops" WRSectionName="Drops"/>
  <WorldRenderSection ClassId="AfxDOF" WRSectionName="Dof"/>
  <WorldRenderSection ClassId="AfxFlare" WRSectionName="Flare"/>
  <Scene Type="Main">
    <RenderSectionName Name="Bloom" OutputRenderTarget="COLOR_DEFAULT"/>
    <RenderSectionName Name="Bloom2" OutputRenderTarget="COLOR_DEFAULT"/>
    <RenderSectionName Name="Fog" OutputRenderTarget="COLOR_DEFAULT"/>
    <RenderSectionName Name="Blur" OutputRenderTarget="COLOR_DEFAULT"/>
    <RenderSectionName Name="Drops" OutputRenderTarget="COLOR_DEFAULT"/>
    <RenderSectionName Name="Dof" OutputRenderTarget="COLOR_DEFAULT"/>
    <RenderSectionName Name="Flare" OutputRenderTarget="COLOR_DEFAULT"/>
  </Scene>
</WorldXmlConfig>)";

// Fog, depth of field and motion blur in place on one picture.
const char kFoldPipeline[] = R"(<WorldXmlConfig WorldName="T">
  <WorldRenderSection ClassId="AfxFog" WRSectionName="Fog" DefaultDirLight="Sun"/>
  <WorldRenderSection ClassId="AfxDOF" WRSectionName="Dof"/>
  <WorldRenderSection ClassId="AfxMotionBlur" WRSectionName="Blur"/>
  <Scene Type="Main">
    <RenderSectionName Name="Fog" OutputRenderTarget="COLOR_DEFAULT" InputRenderTarget="COLOR_DEFAULT"
        InputDepthTarget="DEPTH_DEFAULT"/>
    <RenderSectionName Name="Dof" OutputRenderTarget="COLOR_DEFAULT" InputRenderTarget="COLOR_DEFAULT"
        InputDepthTarget="DEPTH_DEFAULT"/>
    <RenderSectionName Name="Blur" OutputRenderTarget="COLOR_DEFAULT" InputRenderTarget="COLOR_DEFAULT"
        InputDepthTarget="DEPTH_DEFAULT"/>
  </Scene>
</WorldXmlConfig>)";

// Fog, depth of field, motion blur, water drops and bloom in place on one
// picture (the race view's order).
const char kGlowFoldPipeline[] = R"(<WorldXmlConfig WorldName="T">
  <WorldRenderSection ClassId="AfxFog" WRSectionName="Fog" DefaultDirLight="Sun"/>
  <WorldRenderSection ClassId="AfxDOF" WRSectionName="Dof"/>
  <WorldRenderSection ClassId="AfxMotionBlur" WRSectionName="Blur"/>
  <WorldRenderSection ClassId="AfxWaterDrops" WRSectionName="Drops"/>
  <WorldRenderSection ClassId="AfxBloom" WRSectionName="Bloom" DefaultDirLight="Sun"/>
  <Scene Type="Main">
    <RenderSectionName Name="Fog" OutputRenderTarget="COLOR_DEFAULT" InputRenderTarget="COLOR_DEFAULT"
        InputDepthTarget="DEPTH_DEFAULT"/>
    <RenderSectionName Name="Dof" OutputRenderTarget="COLOR_DEFAULT" InputRenderTarget="COLOR_DEFAULT"
        InputDepthTarget="DEPTH_DEFAULT"/>
    <RenderSectionName Name="Blur" OutputRenderTarget="COLOR_DEFAULT" InputRenderTarget="COLOR_DEFAULT"
        InputDepthTarget="DEPTH_DEFAULT"/>
    <RenderSectionName Name="Drops" OutputRenderTarget="COLOR_DEFAULT" InputRenderTarget="COLOR_DEFAULT"/>
    <RenderSectionName Name="Bloom" OutputRenderTarget="COLOR_DEFAULT" InputRenderTarget="COLOR_DEFAULT"/>
  </Scene>
</WorldXmlConfig>)";

class AfterEffectSections : public WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    ORV::RegisterAfterEffectClasses();
  }
  void TearDown() override {
    if (sun_) sun_->Release();
    WorldEngineTest::TearDown();
  }
  void StartWithScene(const char* pipeline = kAfxPipeline) {
    Start(pipeline);
    world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("Main"), world_->GetWorldCamera());
    Sync();
    EnableAll();
  }
  void AddSun() {
    sun_ = ORV::CDirectionalLight::Create();
    sun_->SetName(ORV::TString<char>("Sun"));
    world_->AddObject(sun_, false);
    Sync();
  }
  bool On(const char* name) { return Section(name)->GetFlags() == 0xFFu; }
  ORV::CObject3d* sun_ = nullptr;
};

TEST_F(AfterEffectSections, BloomNeedsALightAndAnActiveMode) {
  StartWithScene();
  CKD_MT_Bloom* bloom = world_->GetBloomObject();
  ASSERT_NE(nullptr, bloom);
  bloom->UpdateSide().m_oParams.m_bBloomEnable = true;
  Sync();
  Sync();
  EXPECT_FALSE(On("Bloom"));  // no default light in the world
  AddSun();
  Sync();
  Sync();
  EXPECT_TRUE(On("Bloom"));
  EXPECT_TRUE(On("Bloom2"));
  bloom->UpdateSide().m_oParams.m_bBloomEnable = false;
  Sync();
  Sync();
  EXPECT_FALSE(On("Bloom"));  // no mode left
}

TEST_F(AfterEffectSections, EachKindFollowsItsOwnSwitch) {
  StartWithScene();
  struct Case {
    const char* section;
    void (*set)(Base3dWorld*, bool);
  } cases[] = {
      {"Blur", [](Base3dWorld* w, bool on) { w->GetMotionBlurObject()->UpdateSide().m_oParams.m_bActive = on; }},
      {"Dof", [](Base3dWorld* w, bool on) { w->GetDofObject()->UpdateSide().m_oParams.m_bActive = on; }},
      // Drawing, not simulating, switches the drops on.
      {"Drops", [](Base3dWorld* w, bool on) { w->GetDropObject()->UpdateSide().m_oParams.m_bDoRender = on; }},
      // The sun flare has no graphics switch: the cameras' glow or flares.
      {"Flare", [](Base3dWorld* w, bool on) { w->GetFlareObject()->UpdateSide().m_oConfig.m_bGlowActive = on; }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(On(c.section)) << c.section;
    c.set(world_, true);
    Sync();
    EXPECT_TRUE(On(c.section)) << c.section;
    c.set(world_, false);
    Sync();
    EXPECT_EQ(0u, Section(c.section)->GetFlags()) << c.section;
  }
}

// A switch turned off before the world reads its pipeline, or after (the
// game's order: the race sets its switches on the world it has just read)
// but before the sections join the world's list at the synchronisation,
// keeps the section off while the cameras ask for the effect.
TEST_F(AfterEffectSections, AGraphicsSwitchOffKeepsItsSectionOff) {
  for (const bool beforeReading : {true, false}) {
    SCOPED_TRACE(beforeReading ? "set before reading" : "set after reading");
    if (world_) {  // the first round's
      world_->Terminate();
      Sync();
      Sync();
      world_->Release();
      world_ = nullptr;
      sun_->Release();
      sun_ = nullptr;
    }
    auto create = ORV::TRegistry<ORV::CWorld>::GetInstance()->GetCreateFunc(ClassId::Base3dWorld);
    world_ = static_cast<Base3dWorld*>(create());
    world_->SetSchedulerEnabled(false);
    world_->SetEngine(engine_, &targets_);
    if (beforeReading) world_->SetOption(Base3dWorld::OPT_FOG, false);
    const std::string pipe = xmltest::MakeCache(dir_, "pipe.xml", kAfxPipeline);
    ASSERT_TRUE(world_->InitFromXML(ORV::TString<char>(pipe.c_str()), ORV::TString<char>("")));
    if (!beforeReading) world_->SetOption(Base3dWorld::OPT_FOG, false);
    Sync();
    world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("Main"), world_->GetWorldCamera());
    Sync();
    EnableAll();
    AddSun();
    world_->GetFogObject()->UpdateSide().m_oParams.m_bActive = true;
    world_->GetMotionBlurObject()->UpdateSide().m_oParams.m_bActive = true;
    Sync();
    Sync();
    EXPECT_EQ(0u, Section("Fog")->GetFlags());
    EXPECT_TRUE(On("Blur")) << "another switch keeps its section";
  }
}

// The game's settings reach a world whose sections exist already: a switch
// turned off keeps every section of its kind off while the cameras ask for
// the effect, and turned on again lets them follow the cameras.
TEST_F(AfterEffectSections, AGraphicsSwitchReachesSectionsAlreadyMade) {
  StartWithScene();
  AddSun();
  world_->GetMotionBlurObject()->UpdateSide().m_oParams.m_bActive = true;
  world_->GetDofObject()->UpdateSide().m_oParams.m_bActive = true;
  world_->GetDropObject()->UpdateSide().m_oParams.m_bDoRender = true;
  world_->GetBloomObject()->UpdateSide().m_oParams.m_bBloomEnable = true;
  const struct {
    Base3dWorld::EOption option;
    std::vector<const char*> sections;
  } cases[] = {{Base3dWorld::OPT_MOTION_BLUR, {"Blur"}},
               {Base3dWorld::OPT_DOF, {"Dof"}},
               {Base3dWorld::OPT_WATER_DROPS, {"Drops"}},
               {Base3dWorld::OPT_BLOOM, {"Bloom", "Bloom2"}}};
  Sync();
  Sync();
  for (const auto& c : cases) {
    for (const char* name : c.sections) ASSERT_TRUE(On(name)) << name;
    world_->SetOption(c.option, false);
    Sync();
    for (const char* name : c.sections) EXPECT_EQ(0u, Section(name)->GetFlags()) << name << ": switched off";
    world_->SetOption(c.option, true);
    Sync();
    for (const char* name : c.sections) EXPECT_TRUE(On(name)) << name << ": on again";
  }
}

TEST_F(AfterEffectSections, EverySectionHoldsItsOwnEffectReference) {
  StartWithScene();
  auto* first = dynamic_cast<BloomRenderSection*>(Section("Bloom"));
  auto* second = dynamic_cast<BloomRenderSection*>(Section("Bloom2"));
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  ASSERT_EQ(first->GetEffect(), second->GetEffect());
  ASSERT_NE(nullptr, first->GetEffect());
  // Two parameter copies and two sections (a leak or a double release
  // shows under the leak checker when the world goes).
  EXPECT_EQ(4, first->GetEffect()->GetRefCounter());
}

// A fog whose next active pass is the depth of field or the motion blur
// over the same picture is drawn by that pass: one in-place pass fewer, so
// the ping-pong parity follows.
TEST_F(AfterEffectSections, FogFoldsIntoThePassRightAfterIt) {
  ORV::ResourceCacheTestAccess::Fresh();
  ORV::ScratchDataFolder folder;
  ASSERT_NO_FATAL_FAILURE(effect_test::StageShaders(folder, {"MOTIONBLUR.FXOBJ", "FOG.FXOBJ", "DOF.FXOBJ"}));
  StartWithScene(kFoldPipeline);
  AddSun();
  auto* blur = dynamic_cast<MotionBlurRenderSection*>(Section("Blur"));
  ASSERT_NE(nullptr, blur);
  ASSERT_TRUE(blur->CanApplyFog());
  CWorldScene* scene = world_->GetSceneAt(0);
  ASSERT_NE(nullptr, scene);
  ASSERT_EQ(3u, scene->GetBindingCount());
  auto* dof = dynamic_cast<DofRenderSection*>(Section("Dof"));
  ASSERT_NE(nullptr, dof);
  ASSERT_TRUE(dof->CanApplyFog());
  // host: the binding that draws the fog too (0 for none).
  const struct {
    bool fog, dof, blur;
    unsigned host;
    uint32_t parity;
  } cases[] = {
      {true, false, true, 2, 1},   // fog and blur: one pass
      {true, true, true, 1, 0},    // into the depth of field, the blur after
      {true, true, false, 1, 1},   // fog and depth of field: one pass
      {true, false, false, 0, 1},  // fog alone
      {false, true, true, 0, 0},
      {false, false, true, 0, 1},  // blur alone
      {false, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    world_->GetFogObject()->UpdateSide().m_oParams.m_bActive = c.fog;
    world_->GetDofObject()->UpdateSide().m_oParams.m_bActive = c.dof;
    world_->GetMotionBlurObject()->UpdateSide().m_oParams.m_bActive = c.blur;
    Sync();
    Sync();
    const CWorldScene::SectionBinding& fog = scene->GetBinding(0);
    const std::string what = std::string("fog ") + (c.fog ? "on" : "off") + ", dof " + (c.dof ? "on" : "off") +
                             ", blur " + (c.blur ? "on" : "off");
    EXPECT_EQ(c.host != 0, fog.folded) << what;
    for (unsigned i : {1u, 2u})
      EXPECT_EQ(c.host == i ? fog.section : nullptr, scene->GetBinding(i).foldedIn) << what << ", binding " << i;
    EXPECT_EQ(c.fog && c.host == 0, fog.IsActive()) << what;
    EXPECT_EQ(c.dof, scene->GetBinding(1).IsActive()) << what;
    EXPECT_EQ(c.blur, scene->GetBinding(2).IsActive()) << what;
    EXPECT_EQ(c.parity, scene->ComputePingPongParity()) << what;
  }
}

// A bloom asking for its glow alone right after a motion blur, a depth of
// field or a fog over the same picture is added by that pass (the fog folded
// into the pass after it too): one full-size pass fewer, so the ping-pong
// parity follows. A pass between them, the colour look-up or a user source
// keep the bloom's own pass.
TEST_F(AfterEffectSections, BloomFoldsIntoThePassRightBeforeIt) {
  ORV::ResourceCacheTestAccess::Fresh();
  ORV::ScratchDataFolder folder;
  ASSERT_NO_FATAL_FAILURE(effect_test::StageShaders(
      folder, {"MOTIONBLUR.FXOBJ", "FOG.FXOBJ", "DOF.FXOBJ", "WATERDROPS.FXOBJ", "BLOOM.FXOBJ"}));
  StartWithScene(kGlowFoldPipeline);
  AddSun();
  auto* blur = dynamic_cast<MotionBlurRenderSection*>(Section("Blur"));
  ASSERT_NE(nullptr, blur);
  ASSERT_TRUE(blur->CanApplyGlow());
  auto* dof = dynamic_cast<DofRenderSection*>(Section("Dof"));
  ASSERT_NE(nullptr, dof);
  ASSERT_TRUE(dof->CanApplyGlow());
  auto* fogSection = dynamic_cast<FogRenderSection*>(Section("Fog"));
  ASSERT_NE(nullptr, fogSection);
  ASSERT_TRUE(fogSection->CanApplyGlow());
  CWorldScene* scene = world_->GetSceneAt(0);
  ASSERT_NE(nullptr, scene);
  ASSERT_EQ(5u, scene->GetBindingCount());
  // host: the binding that adds the glow (-1 for none); the fog folds into
  // the depth of field or the blur, whichever comes first.
  const struct {
    bool fog, dof, blur, drops, clut, user;
    int host;
    uint32_t parity;
  } cases[] = {
      {false, false, true, false, false, false, 2, 1},    // blur adds the glow: one pass
      {true, false, true, false, false, false, 2, 1},     // fog, blur and glow: one pass
      {false, true, false, false, false, false, 1, 1},    // depth of field adds the glow: one pass
      {true, true, false, false, false, false, 1, 1},     // fog, depth of field and glow: one pass
      {true, true, true, false, false, false, 2, 0},      // the blur last before the bloom adds it
      {true, false, false, false, false, false, 0, 1},    // fog adds the glow: one pass
      {false, false, true, true, false, false, -1, 1},    // the drops between
      {false, true, false, true, false, false, -1, 1},
      {true, false, false, true, false, false, -1, 1},
      {false, false, true, false, true, false, -1, 0},    // the look-up
      {false, true, false, false, true, false, -1, 0},
      {true, false, false, false, true, false, -1, 0},
      {false, false, true, false, false, true, -1, 0},    // a user source
      {false, false, false, false, false, false, -1, 1},  // bloom alone
  };
  for (const auto& c : cases) {
    world_->GetFogObject()->UpdateSide().m_oParams.m_bActive = c.fog;
    world_->GetDofObject()->UpdateSide().m_oParams.m_bActive = c.dof;
    world_->GetMotionBlurObject()->UpdateSide().m_oParams.m_bActive = c.blur;
    world_->GetDropObject()->UpdateSide().m_oParams.m_bDoRender = c.drops;
    CKD_Bloom::SKD_Params& bloom = world_->GetBloomObject()->UpdateSide().m_oParams;
    bloom.m_bBloomEnable = true;
    bloom.m_bCLUTEnable = c.clut;
    bloom.m_bUserSourceEnabled = c.user;
    Sync();
    Sync();
    const std::string what = std::string("fog ") + (c.fog ? "on" : "off") + ", dof " + (c.dof ? "on" : "off") +
                             ", blur " + (c.blur ? "on" : "off") + ", drops " + (c.drops ? "on" : "off") +
                             (c.clut ? ", look-up" : "") + (c.user ? ", user source" : "");
    const CWorldScene::SectionBinding& bloomBinding = scene->GetBinding(4);
    EXPECT_EQ(c.host >= 0, bloomBinding.folded) << what;
    for (int i : {0, 1, 2})
      EXPECT_EQ(c.host == i ? bloomBinding.section : nullptr, scene->GetBinding(i).foldedAfter)
          << what << ", binding " << i;
    EXPECT_EQ(c.host < 0, bloomBinding.IsActive()) << what;
    EXPECT_EQ(c.dof, scene->GetBinding(1).IsActive()) << what;
    EXPECT_EQ(c.blur, scene->GetBinding(2).IsActive()) << what;
    EXPECT_EQ(c.fog && (c.dof || c.blur), scene->GetBinding(0).folded) << what;
    EXPECT_EQ(c.parity, scene->ComputePingPongParity()) << what;
  }
}

}  // namespace
}  // namespace RenderLib
