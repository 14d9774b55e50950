// The project's own pipeline and environment files under data/Data: they
// convert with the XML cache writer and read back with every name known.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "gamelib/renderlib/SceneEnvSettings.h"
#include "gamelib/renderlib/WorldXmlConfig.h"
#include "libs/xmllib/tests/XmlTestUtil.h"

namespace RenderLib {
namespace {

class PipelineDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("ORV_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "ORV_SOURCE_DIR is not set (run through ctest)";
    data_ = std::filesystem::path(source) / "data" / "Data";
    dir_ = xmltest::ScratchDir("rl_data");
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // The data file converted in the scratch folder; its XML path.
  std::string Stage(const std::string& relative) {
    return xmltest::MakeCache(dir_, std::filesystem::path(relative).filename().string(),
                              xmltest::ReadFile(data_ / relative));
  }
  static void ExpectKnownNames(const WorldXmlConfig& c) {
    for (int32_t i = 0; i < c.WorldRenderSectionCount; ++i) {
      const WorldXmlRenderSection& s = c.WorldRenderSection[i];
      SCOPED_TRACE(ConfigText(s.WRSectionName));
      EXPECT_NE(kUnknownEnumValue, s.ClassId);
      EXPECT_NE(kUnknownEnumValue, s.Sorting);
      EXPECT_NE(kUnknownEnumValue, s.SortingFunctor);
      for (int32_t k = 0; k < s.RenderStateCount; ++k) {
        EXPECT_NE(kUnknownEnumValue, static_cast<uint32_t>(s.RenderState[k].State));
        EXPECT_NE(kUnknownEnumValue, static_cast<uint32_t>(s.RenderState[k].EnumValue));
      }
    }
    std::set<std::string> sections;
    for (int32_t i = 0; i < c.WorldRenderSectionCount; ++i) sections.insert(ConfigText(c.WorldRenderSection[i].WRSectionName));
    for (int32_t i = 0; i < c.SceneCount; ++i)
      for (int32_t k = 0; k < c.Scene[i].RenderSectionNameCount; ++k) {
        const WorldXmlSectionBinding& b = c.Scene[i].RenderSectionName[k];
        SCOPED_TRACE(ConfigText(b.Name));
        EXPECT_TRUE(sections.count(ConfigText(b.Name)));
        for (int32_t v : {b.VisibilityCheckType, b.InputRenderTarget, b.InputDepthTarget, b.OutputRenderTarget,
                          b.OutputDepthTarget})
          EXPECT_NE(kUnknownEnumValue, static_cast<uint32_t>(v));
      }
  }
  std::filesystem::path data_, dir_;
};

TEST_F(PipelineDataTest, DefaultAndRacePipelines) {
  WorldXmlConfig* def = ReadWorldXmlConfig(Stage("WorldDefaultConfiguration.xml").c_str());
  ASSERT_NE(nullptr, def);
  ExpectKnownNames(*def);
  EXPECT_EQ(5, def->WorldRenderSectionCount);
  ASSERT_EQ(1, def->SceneCount);
  EXPECT_STREQ("Default", def->Scene[0].Type);
  EXPECT_EQ(5, def->Scene[0].RenderSectionNameCount);
  FreeWorldXmlConfig(def);

  WorldXmlConfig* race = ReadWorldXmlConfig(Stage("RacePipeline.xml").c_str());
  ASSERT_NE(nullptr, race);
  ExpectKnownNames(*race);
  std::set<std::string> types;
  for (int32_t i = 0; i < race->SceneCount; ++i) types.insert(ConfigText(race->Scene[i].Type));
  EXPECT_EQ((std::set<std::string>{"Shadowmap", "EnvMap", "Reflection", "Reflection_SkyOnly", "Race"}), types);
  ASSERT_EQ(4, race->DynamicORVCategoriesCount);
  EXPECT_STREQ("OverlayDynamic", race->DynamicORVCategories[3]);
  FreeWorldXmlConfig(race);
}

TEST_F(PipelineDataTest, EnvironmentPerSampleTrack) {
  const struct {
    const char* track;
    float far;
    const char* climate;
  } cases[] = {{"testring", 2500, "sunny"}, {"lagonero", 3000, "cloudy"}, {"valverde", 3500, "sunny"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track);
    SceneEnvSettings env;
    const std::string path = Stage(std::string("Env/") + c.track + "_env.xml");
    ASSERT_TRUE(ReadSceneEnvSettings(path.c_str(), env));
    EXPECT_EQ(std::string("@") + c.track, EnvironmentSuffix(path.c_str()));
    EXPECT_FLOAT_EQ(c.far, env.m_sCamera.fFarPlane);
    EXPECT_STREQ(c.climate, env.m_sAfxSettings.szClimateStatus);
    EXPECT_EQ(110, env.m_sShadowSettings.ShadowColorIntensity);
    EXPECT_EQ(1, env.LightForStatics.NeverChangeThis);
    EXPECT_EQ(0xFFu, env.m_sSky.BackgroundColorViewport >> 24);
  }
}

}  // namespace
}  // namespace RenderLib
