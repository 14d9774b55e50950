// Environment files: values, file defaults, members left out, the suffix
// rule and text cut to its field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gamelib/renderlib/SceneEnvSettings.h"
#include "libs/xmllib/tests/XmlTestUtil.h"

namespace RenderLib {
namespace {

// Fixture that turns XML text into a file in a scratch directory and reads it back through
// ReadSceneEnvSettings, so the tests cover the whole path from text to struct.
class SceneEnvTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = xmltest::ScratchDir("rl_env"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  bool Read(const std::string& xml, SceneEnvSettings& out) {
    const std::string path = xmltest::MakeCache(dir_, "hill_env.xml", xml);
    // A failed write is reported here but does not stop the helper; the caller's ASSERT_TRUE on
    // the result ends the test.
    EXPECT_FALSE(path.empty());
    return ReadSceneEnvSettings(path.c_str(), out);
  }
  std::filesystem::path dir_;
};

TEST_F(SceneEnvTest, ReadsValuesAndFileDefaults) {
  SceneEnvSettings env;
  ASSERT_TRUE(Read(R"(<Env>
      <m_sCamera fNearPlane="0.5" fFarPlane="3000"/>
      <m_sSky szSkyObjName="Sky01" BackgroundColorViewport="10,20,30,255" RotationDelta="0.25"/>
      <LightForDynamics Direction="0.5,-1,0.25" Intensity="2" Color="255,128,0,64" NeverChangeThis="false"/>
      <LightForStatics/>
      <m_sShadowSettings fFarPlaneDist="400"/>
      <m_sSoundSettings iAmbienceSong="3" szEnvSoundScript="sfx\hill.env"/>
      <m_sAfxSettings szClimateStatus="rain"/>
    </Env>)",
                   env));
  EXPECT_FLOAT_EQ(0.5f, env.m_sCamera.fNearPlane);
  EXPECT_FLOAT_EQ(3000.0f, env.m_sCamera.fFarPlane);
  EXPECT_FLOAT_EQ(0.0f, env.m_sCamera.fFieldOfView);  // not in the file: the world uses 60
  EXPECT_STREQ("Sky01", env.m_sSky.szSkyObjName);
  // The file lists red, green, blue, alpha, while the value is packed with alpha on top:
  // 10,20,30,255 becomes FF 0A 14 1E.
  EXPECT_EQ(0xFF0A141Eu, env.m_sSky.BackgroundColorViewport);
  // This element is not in the XML, yet it gets a colour and not 0; 80 is 0x50 in each of the four
  // bytes.
  EXPECT_EQ(0x50505050u, env.AmbientForDynamics);  // file default 80,80,80,80
  EXPECT_EQ(0, env.LightForDynamics.NeverChangeThis);
  EXPECT_FLOAT_EQ(-1.0f, env.LightForDynamics.Direction[1]);
  EXPECT_FLOAT_EQ(2.0f, env.LightForDynamics.Intensity);
  // Four different channels prove the order: alpha 64 is 0x40, red 255 is 0xFF, green 128 is 0x80
  // and blue 0 stays 0x00.
  EXPECT_EQ(0x40FF8000u, env.LightForDynamics.Color);
  // Present without attributes: the file defaults; absent: all 0.
  EXPECT_EQ(1, env.LightForStatics.NeverChangeThis);
  EXPECT_FLOAT_EQ(1.0f, env.LightForStatics.Intensity);
  EXPECT_EQ(0, env.GlobalAmbient.NeverChangeThis);
  EXPECT_FLOAT_EQ(400.0f, env.m_sShadowSettings.fFarPlaneDist);
  EXPECT_FLOAT_EQ(0.0f, env.m_sShadowSettings.fOOBBTop);  // no file default
  // The shadow element is present with only its far distance set, so this value and the fading
  // range come from the file defaults, whereas fOOBBTop above has none and reads 0.
  EXPECT_EQ(128, env.m_sShadowSettings.ShadowColorIntensity);
  EXPECT_FLOAT_EQ(0.996f, env.m_sShadowSettings.fFadingRange[0]);
  EXPECT_FLOAT_EQ(1.0f, env.m_sShadowSettings.fFadingRange[1]);
  EXPECT_EQ(3, env.m_sSoundSettings.iAmbienceSong);
  // The XML is a raw string, so its single backslash reaches the file as it is and must come back
  // unescaped.
  EXPECT_STREQ("sfx\\hill.env", env.m_sSoundSettings.szEnvSoundScript);
  EXPECT_STREQ("rain", env.m_sAfxSettings.szClimateStatus);
}

TEST_F(SceneEnvTest, MembersLeftOutReadZeroAndLongTextIsCut) {
  SceneEnvSettings env;
  // A value that is neither 0 nor a default shows that reading overwrites members the file leaves
  // out; old contents do not survive a successful read.
  env.LightForStatics.Intensity = 7.0f;
  const std::string longName(400, 'x');
  ASSERT_TRUE(Read("<Env><m_sSky szSkyObjName=\"" + longName +
                       "\"/><m_sAfxSettings szClimateStatus=\"thunderstorm\"/></Env>",
                   env));
  EXPECT_EQ(0, env.LightForStatics.NeverChangeThis);
  EXPECT_FLOAT_EQ(0.0f, env.LightForStatics.Intensity);
  // Construction sets this to 1, so 0 here means that a missing element replaces the constructed
  // default too.
  EXPECT_FLOAT_EQ(0.0f, env.m_sCamera.fNearPlane);
  // 400 characters are cut to 255, which leaves room for the terminator. The climate field is
  // shorter: "thunderstorm" keeps its first 7 characters.
  EXPECT_EQ(255u, std::strlen(env.m_sSky.szSkyObjName));
  EXPECT_STREQ("thunder", env.m_sAfxSettings.szClimateStatus);
  // An exception to the zero rule: the fading range receives its file default even though the
  // whole shadow element is missing.
  EXPECT_FLOAT_EQ(0.996f, env.m_sShadowSettings.fFadingRange[0]);
}

TEST_F(SceneEnvTest, UnreadableFileLeavesSettingsUnchanged) {
  SceneEnvSettings env;
  // 123 differs from both the constructed 1000 and the 0 of a missing element, so a failed read
  // that touched the struct in either way would show.
  env.m_sCamera.fFarPlane = 123.0f;
  EXPECT_FALSE(ReadSceneEnvSettings((dir_ / "none_env.xml").c_str(), env));
  EXPECT_FALSE(ReadSceneEnvSettings("", env));
  EXPECT_FLOAT_EQ(123.0f, env.m_sCamera.fFarPlane);
}

TEST(SceneEnvSuffix, StemWithoutTrailingEnvLowerCased) {
  // Folder and extension go first, then one trailing "_env" in any case, and the rest is
  // lower-cased behind "@". "_env.env" therefore leaves only "@", while "env.env" keeps "env"
  // because it has no underscore.
  const struct {
    const char* path;
    const char* suffix;
  } cases[] = {
      {"Tracks\\hill_env.env", "@hill"}, {"HILL_ENV.env", "@hill"}, {"a/b/hill.env", "@hill"},
      {"_env.env", "@"},                 {"x_Env", "@x"},           {"env.env", "@env"},
      {"", "@"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.suffix, EnvironmentSuffix(c.path)) << c.path;
}

TEST(SceneEnvDefaults, ConstructionAndSetDefaults) {
  SceneEnvSettings env;
  EXPECT_FLOAT_EQ(1.0f, env.m_sCamera.fNearPlane);
  EXPECT_FLOAT_EQ(1000.0f, env.m_sCamera.fFarPlane);
  // A constructed struct holds 60, but a file without this attribute yields 0, as the first test
  // shows. Code that uses settings read from a file has to handle that 0.
  EXPECT_FLOAT_EQ(60.0f, env.m_sCamera.fFieldOfView);
  const SceneEnvSettings::SShadowParams& s = env.m_sShadowSettings;
  EXPECT_FLOAT_EQ(250.0f, s.fFarPlaneDist);
  EXPECT_FLOAT_EQ(-5.0f, s.fOOBBBottom);
  EXPECT_FLOAT_EQ(5000.0f, s.fOOBBSide);
  EXPECT_FLOAT_EQ(0.02f, s.fConstDepthBias);
  EXPECT_FLOAT_EQ(250.0f, s.fAdjustedFarPlaneDist);
  EXPECT_EQ(128, s.ShadowColorIntensity);
}

}  // namespace
}  // namespace RenderLib
