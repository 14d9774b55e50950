// After-effect virtual cameras: weather names, scripts with inheritance,
// nesting and weather filters, parameter files inside the track folder,
// defaults made for a camera and the settings written into a camera.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CameraTestSupport.h"
#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "libs/xmllib/XmlToBml.h"

using namespace cameralib;
using namespace cameratest;
using Mng = CKD_AfxVirtualCameraMng;

namespace {

// Gives each test its own folder, named after the process and the test, so that tests running side
// by side do not touch each other's files.
class AfxScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("camera_afx_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same name may have left when it ended before TearDown.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "track");
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path p = m_dir / name;
    // The temporary stream closes at the end of this statement, so the converter below reads a
    // complete file.
    std::ofstream(p, std::ios::binary) << text;
    std::string why;
    // The returned path is still that of the XML text, not of the converted file; a failed
    // conversion fails the test but does not stop it here.
    EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(p.c_str(), &why)) << why;
    return p.string();
  }
  std::filesystem::path m_dir;
};

}  // namespace

TEST(AfxNames, WeatherNamesAndDisplayColours) {
  struct Case {
    const char* name;
    int32_t weather;
    bool reported;
  };
  // Case does not matter in a weather name. An unknown or empty name selects 1, the value of
  // Sunny, and is reported.
  const Case cases[] = {{"Sunny", 1, false}, {"wet", 2, false}, {"CLOUDY", 3, false}, {"Rainy", 4, false},
                        {"Foggy", 1, true},  {"", 1, true}};
  for (const Case& c : cases) {
    ReportCapture reports;
    Mng m;
    // Starts from Rainy (4), so that a result of 1 proves the unknown name changed the weather and
    // did not just leave it alone.
    m.SetWeather("Rainy");
    m.SetWeather(c.name);
    EXPECT_EQ(m.GetWeather(), c.weather) << c.name;
    EXPECT_EQ(reports.Contains("unrecognized weather"), c.reported) << c.name;
  }
  // With no bit set, all three colour channels stay at C0; bit 0 raises red to FF and bit 1 raises
  // green.
  EXPECT_EQ(Mng::DisplayColourFor(0), 0xFFC0C0C0u);
  EXPECT_EQ(Mng::DisplayColourFor(1), 0xFFFFC0C0u);
  EXPECT_EQ(Mng::DisplayColourFor(2), 0xFFC0FFC0u);
  EXPECT_EQ(Mng::DisplayColourFor(8), 0xFFDFC0C0u);  // bit 3: red again, the mask halved once
}

TEST_F(AfxScripts, InheritanceNestingAndTheWeatherFilter) {
  std::filesystem::create_directories(m_dir / "track" / "sub");
  // Only the block naming a camera of the script may count: the later check finds strength 4.5,
  // not the 9 meant for "Nobody".
  Write("track/sub/Params.xml", R"(<P><AfxParams VirtualCamera="FromFile"><Fog><Strength>4.5</Strength></Fog></AfxParams>
      <AfxParams VirtualCamera="Nobody"><Fog><Strength>9</Strength></Fog></AfxParams></P>)");
  // In this raw string the FromFile path really holds two backslashes and a lower-case [track],
  // and must still reach sub/Params.xml. Escape climbs above the track folder and must be refused.
  const std::string script = Write("flow.afl", R"(<Flow>
    <VirtualCamera Name="Base" Weather="Sunny" DefaultForExtern="TRUE">
      <Params><Fog><Active> TRUE </Active><Density>0.5</Density><LightColor>10, 20, 30, 40</LightColor></Fog>
        <Flare><SunOffset>1, 2, 3</SunOffset></Flare><Sparkle><X>1</X></Sparkle></Params>
      <VirtualCamera Name="Child" Context="Replay"><Params><Fog><Density>0.25</Density><Bogus>1</Bogus></Fog>
        <Bloom><BloomEnable>maybe</BloomEnable></Bloom></Params></VirtualCamera>
    </VirtualCamera>
    <VirtualCamera Name="WetOnly" Weather="Wet" ParentName="Base"><VirtualCamera Name="UnderWet"/></VirtualCamera>
    <VirtualCamera Name="FromFile" ParentName="Child" FileName="[track]sub\\Params.xml"/>
    <VirtualCamera Name="Escape" FileName="[Track]..\..\secret.xml"/>
  </Flow>)");
  ReportCapture reports;
  Mng m;
  // Weather and track folder have to be set before loading, because entries are filtered and
  // parameter files read while the script is parsed.
  m.SetWeather("Sunny");
  m.SetTrackFolder((m_dir / "track").c_str());
  ASSERT_TRUE(m.LoadScript(script.c_str(), m_dir.c_str()));
  // These texts must match the library's reports letter for letter, odd spelling included.
  EXPECT_TRUE(reports.Contains("Unregognized Tag"));
  EXPECT_TRUE(reports.Contains("Refused parameter file"));
  EXPECT_EQ(m.FindByName("WetOnly"), nullptr);  // another weather: skipped
  EXPECT_EQ(m.FindByName("UnderWet"), nullptr);  // with what it holds
  Mng::SKD_VirtualCamera* child = m.FindByName("Child");
  ASSERT_NE(child, nullptr);
  // Child names no parent; its place inside Base makes the link. FromFile links through ParentName
  // instead.
  EXPECT_EQ(child->m_pParent, m.FindByName("Base"));
  EXPECT_EQ(child->m_iContext, Mng::CONTEXT_REPLAY);
  EXPECT_EQ(m.FindDefault(), m.FindByName("Base"));

  CKD_AfterEffectsConfig config;
  const CKD_AfterEffectsConfig defaults;
  // The chain is FromFile, Child, Base, and the nearest entry that sets a key wins: density is 0.5
  // in Base and 0.25 in Child, so 0.25 remains. Fog's active flag comes from Base, where the
  // blanks around TRUE are ignored.
  m.ApplyTo(m.FindByName("FromFile"), config);
  EXPECT_TRUE(config.m_FogConfig.m_bActive);
  EXPECT_FLOAT_EQ(config.m_FogConfig.m_fDensity, 0.25f);  // the child overrides the base
  EXPECT_FLOAT_EQ(config.m_FogConfig.m_fStrength, 4.5f);  // from the parameter file
  // 10, 20, 30 and 40 are 0A, 14, 1E and 28 in hex. The fourth number goes into the top byte,
  // which gives 280A141E.
  EXPECT_EQ(config.m_FogConfig.m_cSunSideColor, 0x280A141Eu);
  ExpectNear(config.m_FlareConfig.m_vSunOffset, {1, 2, 3});
  EXPECT_EQ(config.m_BloomConfig.m_bBloomEnable, defaults.m_BloomConfig.m_bBloomEnable);  // "maybe" sets nothing
  EXPECT_FLOAT_EQ(config.m_FogConfig.m_fDensity, 0.25f);

  // Without the weather filter the wet one is read too.
  Mng all;
  all.SetWeatherFilter(false);
  ASSERT_TRUE(all.LoadScript(script.c_str(), m_dir.c_str()));
  EXPECT_NE(all.FindByName("WetOnly"), nullptr);
}

// Sixteen is four weathers times four entries each. Entry 0 carries the plain weather name and
// acts as the parent of entry 1, so a setting made there is inherited.
TEST(AfxDefaults, SixteenEntriesPerCameraUnderTheDefault) {
  Mng m;
  m.CreateDefaults("Tv 3");
  ASSERT_EQ(m.GetCount(), 16u);
  EXPECT_EQ(m.GetEntry(0)->m_sName, "Tv 3 Sunny");
  EXPECT_EQ(m.GetEntry(15)->m_sName, "Tv 3 Rainy Replay");
  EXPECT_EQ(m.GetEntry(1)->m_sName, "Tv 3 Sunny Warm up");
  EXPECT_EQ(m.GetEntry(1)->m_pParent, m.GetEntry(0));
  EXPECT_EQ(m.GetEntry(15)->m_iWeather, Mng::WEATHER_RAINY);
  EXPECT_EQ(m.GetEntry(15)->m_iContext, Mng::CONTEXT_REPLAY);
  EXPECT_EQ(m.GetEntry(0)->m_pParent, nullptr);  // no default to inherit from yet
}

// A new manager takes over as the latest, and MakeLatest hands the place back. The inner scope
// ends while `second` is no longer the latest, so its destruction must not disturb the pointer to
// `first`.
TEST(AfxLatest, TheLatestManagerIsTheNewestOrTheOneThatAsked) {
  Mng first;
  EXPECT_EQ(Mng::GetLatest(), &first);
  {
    Mng second;
    EXPECT_EQ(Mng::GetLatest(), &second);
    first.MakeLatest();
    EXPECT_EQ(Mng::GetLatest(), &first);
  }
  EXPECT_EQ(Mng::GetLatest(), &first);  // destroying another leaves it
}

TEST(AfxApply, ParentLoopsEndAndUnsetKeysShowTheAncestors) {
  Mng m;
  m.CreateDefaults("Cam");
  Mng::SKD_VirtualCamera* a = m.GetEntry(0);
  Mng::SKD_VirtualCamera* b = m.GetEntry(1);
  // "Strenght" is the key's actual spelling in the motion blur group. Fog spells it "Strength",
  // which is why the same word is refused two lines below.
  ASSERT_TRUE(m.SetKey(*a, Mng::GROUP_MOTION_BLUR, "Strenght", "0.9"));
  ASSERT_TRUE(m.SetKey(*b, Mng::GROUP_FOG, "Density", "0.125"));
  EXPECT_FALSE(m.SetKey(*b, Mng::GROUP_FOG, "Strenght", "1"));
  // Following parents now goes b, a, b and so on. ApplyTo has to stop by itself and still deliver
  // both the blur value from a and the density from b.
  a->m_pParent = b;  // a loop: b's parent is a
  CKD_AfterEffectsConfig config;
  m.ApplyTo(b, config);
  EXPECT_FLOAT_EQ(config.m_MotionBlurConfig.m_fStrenght, 0.9f);
  EXPECT_FLOAT_EQ(config.m_FogConfig.m_fDensity, 0.125f);
  // Applying no entry is allowed; the check is only that the call returns.
  m.ApplyTo(nullptr, config);
}
