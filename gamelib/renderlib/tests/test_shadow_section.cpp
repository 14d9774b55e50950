// The shadow-map section: its alpha threshold from the pipeline's states,
// the write and read slots of parameters and focus, the depth range a
// narrow camera gets from the focus plane, and what it leaves alone
// without a light or with dynamic shadows off.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Camera.h"
#include "engine/scene/DirectionalLight.h"
#include "gamelib/renderlib/ShadowRenderSection.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"

namespace RenderLib {
namespace {

std::string ShadowPipeline(const std::string& states) {
  return R"(<WorldXmlConfig WorldName="T">
  <WorldRenderSection ClassId="ShadowMap" WRSectionName="Shadow" ObjectFlag="Casters" DefaultDirLight="Sun">)" +
         states + R"(</WorldRenderSection>
  <Scene Type="Main"><RenderSectionName Name="Shadow" VisibilityCheckType="SkipVisibility"/></Scene>
</WorldXmlConfig>)";
}

std::string AlphaRef(int v) {
  return R"(<RenderState State="RENDERSTATE_ALPHAREF" TypeValue="Int" IntValue=")" + std::to_string(v) + R"("/>)";
}

class ShadowSectionTest : public WorldEngineTest {
 protected:
  void TearDown() override {
    if (sun_) sun_->Release();
    ShadowRenderSection::ResetDepthSlopeBias();
    WorldEngineTest::TearDown();
  }
  ShadowRenderSection* StartShadow(const std::string& states = "") {
    Start(ShadowPipeline(states));
    world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("Main"), world_->GetWorldCamera());
    Sync();
    EnableAll();
    return dynamic_cast<ShadowRenderSection*>(Section("Shadow"));
  }
  ORV::CObject3d* sun_ = nullptr;
};

TEST_F(ShadowSectionTest, AlphaThresholdComesFromTheLastAlphaRef) {
  struct Case {
    std::string states;
    uint8_t threshold;
  } cases[] = {{"", 16}, {AlphaRef(80), 80}, {AlphaRef(300), 255}, {AlphaRef(40) + AlphaRef(90), 90}};
  for (const Case& c : cases) {
    ShadowRenderSection* shadow = StartShadow(c.states);
    ASSERT_NE(nullptr, shadow);
    EXPECT_EQ(c.threshold, shadow->AlphaThresholdFromStates()) << c.states;
    // The manager takes it when the section renders (with a light).
    sun_ = ORV::CDirectionalLight::Create();
    sun_->SetName(ORV::TString<char>("Sun"));
    world_->AddObject(sun_, false);
    Sync();
    Sync();
    shadow->Render(engine_->GetRenderDevice(), world_->GetWorldCamera(), nullptr, 0.0f, 0.0f);
    engine_->GetRenderDevice()->SetShadowMap(nullptr);
    EXPECT_EQ(c.threshold, shadow->GetManager().GetConfig().m_uAlphaThreshold) << c.states;
    sun_->Release();
    sun_ = nullptr;
    world_->Terminate();
    Sync();
    Sync();
    world_->Release();
    world_ = nullptr;
  }
}

TEST_F(ShadowSectionTest, SlotsCarryOneFrameOfParametersAndFocus) {
  ShadowRenderSection* shadow = StartShadow();
  ASSERT_NE(nullptr, shadow);
  SceneEnvSettings::SShadowParams p;
  p.fOOBBSide = 10.0f;
  shadow->SetParameters(p);
  shadow->SetFocus(ORV::GVector3(1, 2, 3), ORV::GVector3(0, -1, 0), true);
  Sync();
  EXPECT_EQ(1, shadow->GetReadSlot().changed);
  EXPECT_EQ(1, shadow->GetReadSlot().focused);
  EXPECT_FLOAT_EQ(10.0f, shadow->GetReadSlot().params.fOOBBSide);
  EXPECT_EQ(0, shadow->GetWriteSlot().changed);
  EXPECT_EQ(0, shadow->GetWriteSlot().focused);
  Sync();  // a frame without either: defaults, unfocused
  EXPECT_EQ(0, shadow->GetReadSlot().changed);
  EXPECT_EQ(0, shadow->GetReadSlot().focused);
}

TEST_F(ShadowSectionTest, WithoutALightTheDeviceKeepsItsShadowMap) {
  ShadowRenderSection* shadow = StartShadow();
  ASSERT_NE(nullptr, shadow);
  ORV::CRenderDevice* device = engine_->GetRenderDevice();
  Sync();
  shadow->Render(device, world_->GetWorldCamera(), nullptr, 0.0f, 0.0f);
  EXPECT_EQ(nullptr, device->GetShadowMap());

  sun_ = ORV::CDirectionalLight::Create();
  sun_->SetName(ORV::TString<char>("Sun"));
  world_->AddObject(sun_, false);
  Sync();
  Sync();
  ASSERT_EQ(sun_, shadow->GetDefaultLight());
  shadow->Render(device, world_->GetWorldCamera(), nullptr, 0.0f, 0.0f);
  EXPECT_EQ(shadow->GetManager().GetShadowmap(), device->GetShadowMap());
  EXPECT_NE(nullptr, device->GetShadowMap());
  device->SetShadowMap(nullptr);
}

TEST_F(ShadowSectionTest, DynamicShadowsOffSwitchesTheSectionOff) {
  ShadowRenderSection* shadow = StartShadow();
  ASSERT_NE(nullptr, shadow);
  EXPECT_NE(0u, shadow->GetFlags());
  world_->SetOption(Base3dWorld::OPT_DYNAMIC_SHADOWS, false);
  Sync();
  EXPECT_EQ(0u, shadow->GetFlags());
}

TEST_F(ShadowSectionTest, FocusPlaneNarrowsTheDepthRange) {
  auto* camera = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  camera->LookAt(ORV::GVector3(0, 10, 0), ORV::GVector3(0, 10, 1), ORV::GVector3(0, 1, 0));
  camera->SetProjPerspective(30.0f, 1.0f, 1.0f, 100.0f);
  float n = 0.0f, f = 0.0f;
  // A wall across the view at z = 40 cuts the view volume at depth 40.
  EXPECT_TRUE(ShadowRenderSection::FocusDepthRange(*camera, ORV::GPlane(ORV::GVector3(0, 0, 40), ORV::GVector3(0, 0, 1)),
                                                   n, f));
  EXPECT_NEAR(40.0f, n, 1e-3f);
  EXPECT_NEAR(40.0f, f, 1e-3f);
  // A plane behind the camera misses: the camera's own range.
  EXPECT_FALSE(ShadowRenderSection::FocusDepthRange(
      *camera, ORV::GPlane(ORV::GVector3(0, 0, -5), ORV::GVector3(0, 0, 1)), n, f));
  EXPECT_FLOAT_EQ(1.0f, n);
  EXPECT_FLOAT_EQ(100.0f, f);
  // The ground seen from 10 up: from where the lower edge meets it to the
  // back of the view.
  EXPECT_TRUE(ShadowRenderSection::FocusDepthRange(*camera, ORV::GPlane(ORV::GVector3(0, 0, 0), ORV::GVector3(0, 1, 0)),
                                                   n, f));
  EXPECT_GT(n, 30.0f);
  EXPECT_LT(n, 45.0f);
  EXPECT_FLOAT_EQ(100.0f, f);
  camera->Release();
}

}  // namespace
}  // namespace RenderLib
