// The project's own pipeline and environment files under data/Data: they
// convert with the XML cache writer and read back with every name known.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/renderlib/SceneEnvSettings.h"
#include "gamelib/renderlib/WorldXmlConfig.h"
#include "libs/xmllib/tests/XmlTestUtil.h"

namespace RenderLib {
namespace {

// Converts the project's pipeline and environment XML files into a scratch folder, reads them back
// through the config readers and checks what they hold; a second fixture repeats part of this
// through Data.mix. The first fixture needs ORV_SOURCE_DIR and the second ORV_TEST_BIN, and each
// skips its tests without its variable. Stage turns a path relative to data/Data into the one
// handed to ReadWorldXmlConfig or ReadSceneEnvSettings, and ExpectKnownNames then cross-checks a
// whole config. A config that was read is given back with FreeWorldXmlConfig once its checks are
// done.
class PipelineDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("ORV_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "ORV_SOURCE_DIR is not set (run through ctest)";
    data_ = std::filesystem::path(source) / "data" / "Data";
    dir_ = xmltest::ScratchDir("rl_data");
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped the test; dir_ is still empty then and there is no
    // folder to remove.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // The data file converted in the scratch folder; its XML path.
  std::string Stage(const std::string& relative) {
    // Only the file name goes to MakeCache, so Env/testring_env.xml is staged as testring_env.xml,
    // without its folder but with the track name that the suffix check needs.
    return xmltest::MakeCache(dir_, std::filesystem::path(relative).filename().string(),
                              xmltest::ReadFile(data_ / relative));
  }
  // Uses EXPECT throughout, so one run reports every bad field of a config, and SCOPED_TRACE adds
  // the section name to each failure.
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
    // A scene refers to its sections by name, so the names are collected first and each binding
    // must then match a section of the same config.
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
  EXPECT_EQ(6, def->WorldRenderSectionCount);
  // This is an ASSERT because Scene[0] and Scene[1] are indexed below.
  ASSERT_EQ(2, def->SceneCount);
  EXPECT_STREQ("Default", def->Scene[0].Type);
  EXPECT_EQ(5, def->Scene[0].RenderSectionNameCount);
  EXPECT_EQ(1, def->Scene[0].AddNoFlagRenderSection);
  EXPECT_STREQ("Present", def->Scene[1].Type);
  FreeWorldXmlConfig(def);

  WorldXmlConfig* race = ReadWorldXmlConfig(Stage("RacePipeline.xml").c_str());
  ASSERT_NE(nullptr, race);
  ExpectKnownNames(*race);
  std::set<std::string> types;
  // Collected in a set, so the order of the scenes in the file does not matter.
  for (int32_t i = 0; i < race->SceneCount; ++i) types.insert(ConfigText(race->Scene[i].Type));
  EXPECT_EQ((std::set<std::string>{"Shadowmap", "EnvMap", "Reflection", "Reflection_SkyOnly", "Race"}), types);
  ASSERT_EQ(4, race->DynamicORVCategoriesCount);
  EXPECT_STREQ("OverlayDynamic", race->DynamicORVCategories[3]);
  // Every pass draws into a colour target: the device binds none for the
  // name "NULL" (1) and refuses the pass, which then draws into whatever
  // the last pass left bound (the particles did so, into the wrong image).
  for (int32_t i = 0; i < race->SceneCount; ++i)
    for (int32_t k = 0; k < race->Scene[i].RenderSectionNameCount; ++k) {
      const WorldXmlSectionBinding& b = race->Scene[i].RenderSectionName[k];
      EXPECT_NE(1, b.OutputRenderTarget) << race->Scene[i].Type << " " << ConfigText(b.Name);
    }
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
    // A fresh object for each track, so a field the reader leaves alone cannot pass with the
    // previous track's value.
    SceneEnvSettings env;
    const std::string path = Stage(std::string("Env/") + c.track + "_env.xml");
    ASSERT_TRUE(ReadSceneEnvSettings(path.c_str(), env));
    EXPECT_EQ(std::string("@") + c.track, EnvironmentSuffix(path.c_str()));
    EXPECT_FLOAT_EQ(c.far, env.m_sCamera.fFarPlane);
    EXPECT_STREQ(c.climate, env.m_sAfxSettings.szClimateStatus);
    EXPECT_EQ(110, env.m_sShadowSettings.ShadowColorIntensity);
    EXPECT_EQ(1, env.LightForStatics.NeverChangeThis);
    // The shift by 24 leaves only the top byte: it must be 0xFF, while the lower 24 bits are left
    // open.
    EXPECT_EQ(0xFFu, env.m_sSky.BackgroundColorViewport >> 24);
  }
}

// The same files as the build staged them: read through the game's file
// system from Data.mix beside the launcher.
class StagedPipelineData : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORV_TEST_BIN");
    if (!bin) GTEST_SKIP() << "ORV_TEST_BIN is not set (run through ctest)";
    const std::filesystem::path dir(bin);
    if (!std::filesystem::exists(dir / "Data.mix")) GTEST_SKIP() << "the data is not built";
    m_oldCwd = std::filesystem::current_path();
    // The list name given to LoadValidLibs is relative, so the working directory has to change
    // first. The default source is the disk while the list loads and the archive afterwards, for
    // the reads in the test.
    std::filesystem::current_path(dir);
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK);
    ASSERT_TRUE(CMixerRTLib::LoadValidLibs("mixfiles.lst"));
    SetDefaultFileSource(eFILESOURCE_ARCHIVE);
    m_bStarted = true;
  }
  void TearDown() override {
    // The flag is set as the last step of SetUp, so a skipped test undoes nothing; m_oldCwd would
    // still be empty there.
    if (!m_bStarted) return;
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    std::filesystem::current_path(m_oldCwd);
  }
  std::filesystem::path m_oldCwd;
  bool m_bStarted = false;
};

TEST_F(StagedPipelineData, ReadBackFromTheArchive) {
  WorldXmlConfig* race = ReadWorldXmlConfig("Data\\RacePipeline.xml");
  ASSERT_NE(nullptr, race);
  EXPECT_STREQ("Race", race->WorldName);
  // Matches the five distinct scene types that DefaultAndRacePipelines expects of the source file.
  EXPECT_EQ(5, race->SceneCount);
  FreeWorldXmlConfig(race);
  WorldXmlConfig* def = ReadWorldXmlConfig("Data\\WorldDefaultConfiguration.xml");
  ASSERT_NE(nullptr, def);
  EXPECT_STREQ("Default", def->WorldName);
  FreeWorldXmlConfig(def);
  SceneEnvSettings env;
  ASSERT_TRUE(ReadSceneEnvSettings("Data\\Env\\valverde_env.xml", env));
  // The same far plane as in the valverde row of EnvironmentPerSampleTrack; a change to that
  // file's value has to be made in both tests.
  EXPECT_FLOAT_EQ(3500.0f, env.m_sCamera.fFarPlane);
  EXPECT_STREQ("Sky_Valverde", env.m_sSky.szSkyObjName);
}

}  // namespace
}  // namespace RenderLib
