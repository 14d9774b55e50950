// Pipeline files: the record the reader fills, enumeration and class-id
// syntax, defaults of absent attributes, and the project's own files.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/WorldXmlConfig.h"
#include "libs/xmllib/tests/XmlTestUtil.h"
#include "orv/Hash.h"

namespace RenderLib {
namespace {

// Checks how pipeline text becomes a WorldXmlConfig record. Read() puts the text through the cache
// builder in a scratch folder and hands the path to ReadWorldXmlConfig(), which returns a record
// or null. Repeated elements arrive as an array with a count beside it, and a record obtained this
// way has to be given back through FreeWorldXmlConfig(). The folder is removed after each test.
class WorldXmlConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = xmltest::ScratchDir("rl_pipeline"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The caller owns the record. Each call writes the same file name, so a second call in one test
  // replaces the first file.
  WorldXmlConfig* Read(const std::string& xml) {
    const std::string path = xmltest::MakeCache(dir_, "pipe.xml", xml);
    EXPECT_FALSE(path.empty());
    return ReadWorldXmlConfig(path.c_str());
  }
  std::filesystem::path dir_;
};

// The root element is called Pipeline here and P in the next test, so the reader does not depend
// on its name.
TEST_F(WorldXmlConfigTest, ReadsSectionsScenesBindingsAndLists) {
  WorldXmlConfig* c = Read(R"X(<Pipeline WorldName="Race" LightForStatics="Sun" StaticORVCategories="Track;Kerb"
      DynamicORVCategories="Dynamic">
    <WorldRenderSection ClassId="PVS" WRSectionName="Statics" ObjectFlag="Track" Sorting="Presort"
        SortingFunctor="SortMeshesByMaterial" Reflection="Dynamic" EnableLowQualityModels="TRUE">
      <RenderState State="RENDERSTATE_ZWRITEENABLE" TypeValue="Bool" BoolValue="false"/>
      <RenderState State="renderstate_cullmode" TypeValue="Enum" EnumValue="CULLMODE_CULL_CCW"/>
      <RenderState State="RENDERSTATE_DEPTHBIAS" TypeValue="Float" FloatValue="0.5"/>
      <RenderState State="RENDERSTATE_NOSUCHSTATE" TypeValue="Int" IntValue="-3"/>
    </WorldRenderSection>
    <WorldRenderSection ClassId="0xBE811119" WRSectionName="Hex"/>
    <Scene Type="Race" SkipBeginScene="true">
      <RenderSectionName Name="Statics" VisibilityCheckType="EachObject" OutputRenderTarget="COLOR_DEFAULT"
          OutputDepthTarget="DEPTH_DEFAULT" InputRenderTarget="$(FOG_COLOR_INPUT)" InputDepthTarget="DEPTH_DEFAULT_NO_AA"/>
      <RenderSectionName Name="Statics" OutputRenderTarget="NULL"/>
    </Scene>
  </Pipeline>)X");
  ASSERT_NE(nullptr, c);
  EXPECT_STREQ("Race", c->WorldName);
  // An absent text attribute is a null pointer, not an empty string.
  EXPECT_EQ(nullptr, c->GameName);
  EXPECT_STREQ("Sun", c->LightForStatics);
  // The list is split at the semicolon: "Track;Kerb" gives two entries.
  ASSERT_EQ(2, c->StaticORVCategoriesCount);
  EXPECT_STREQ("Kerb", c->StaticORVCategories[1]);
  ASSERT_EQ(2, c->WorldRenderSectionCount);
  const WorldXmlRenderSection& s = c->WorldRenderSection[0];
  EXPECT_EQ(ClassId::PVSRenderSection, s.ClassId);
  EXPECT_EQ(ClassId::CWRSPlugInPresort, s.Sorting);
  EXPECT_EQ(ClassId::CSortMeshesByMaterial, s.SortingFunctor);
  EXPECT_EQ(2, s.Reflection);
  // "TRUE" in capitals counts as true, and the absent flag on the next line reads 0.
  EXPECT_EQ(1, s.EnableLowQualityModels);
  EXPECT_EQ(0, s.EnableLowResMaterial);
  ASSERT_EQ(4, s.RenderStateCount);
  EXPECT_EQ(2, s.RenderState[0].State);
  EXPECT_EQ(2, s.RenderState[0].TypeValue);
  // The state name is written in lower case in the text and is still recognised.
  EXPECT_EQ(43, s.RenderState[1].State);
  EXPECT_EQ(2, s.RenderState[1].EnumValue);
  EXPECT_FLOAT_EQ(0.5f, s.RenderState[2].FloatValue);
  // An unknown state name does not drop its element: the entry keeps its place, so the count is 4,
  // and carries the unknown marker. The cast is there because the field is signed and the marker
  // is not.
  EXPECT_EQ(kUnknownEnumValue, static_cast<uint32_t>(s.RenderState[3].State));
  // Section kinds are names only: hexadecimal text is no name.
  EXPECT_EQ(kUnknownEnumValue, c->WorldRenderSection[1].ClassId);
  EXPECT_EQ(0u, c->WorldRenderSection[1].Sorting);  // absent: None
  ASSERT_EQ(1, c->SceneCount);
  const WorldXmlScene& race = c->Scene[0];
  EXPECT_EQ(0u, race.ClassId);
  EXPECT_EQ(1, race.SkipBeginScene);
  ASSERT_EQ(2, race.RenderSectionNameCount);
  const WorldXmlSectionBinding& b = race.RenderSectionName[0];
  EXPECT_STREQ("Statics", b.Name);
  EXPECT_EQ(3, b.VisibilityCheckType);
  EXPECT_EQ(2, b.OutputRenderTarget);
  EXPECT_EQ(2, b.OutputDepthTarget);
  // The $(...) form is accepted as a target name and gives the same value as COLOR_DEFAULT does
  // for the output.
  EXPECT_EQ(2, b.InputRenderTarget);
  EXPECT_EQ(2, b.InputDepthTarget);
  EXPECT_STREQ("Statics", race.RenderSectionName[1].Name);  // two bindings to one section
  // The written word NULL reads as 1 and an absent attribute as 0, so the two remain
  // distinguishable.
  EXPECT_EQ(1, race.RenderSectionName[1].OutputRenderTarget);
  EXPECT_EQ(0, race.RenderSectionName[1].OutputDepthTarget);
  FreeWorldXmlConfig(c);
}

// Unlike section kinds, a scene's class may be given as the hash of its name in hexadecimal. One
// number is printed with upper-case digits and the other with lower-case ones, and both must be
// read.
TEST_F(WorldXmlConfigTest, SceneClassIdByNameOrHexadecimalSelectsTheSameClass) {
  char xml[256];
  std::snprintf(xml, sizeof xml, R"(<P><Scene Type="A" ClassId="Default"/><Scene Type="B" ClassId="0x%08X"/>
      <Scene Type="C" ClassId="0x%08x"/></P>)",
                ORV::Hash32("Default"), ORV::Hash32("EnvMap"));
  WorldXmlConfig* c = Read(xml);
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(3, c->SceneCount);
  EXPECT_EQ(ORV::Hash32("Default"), c->Scene[0].ClassId);
  EXPECT_EQ(c->Scene[0].ClassId, c->Scene[1].ClassId);
  EXPECT_EQ(ORV::Hash32("EnvMap"), c->Scene[2].ClassId);
  EXPECT_EQ(0, c->WorldRenderSectionCount);
  FreeWorldXmlConfig(c);
}

TEST_F(WorldXmlConfigTest, UnreadableFilesGiveNoRecord) {
  // Has to exist before the first read, so that the message about the missing file is caught.
  xmltest::ReportCapture reports;
  EXPECT_EQ(nullptr, ReadWorldXmlConfig((dir_ / "missing.xml").c_str()));
  EXPECT_TRUE(reports.Contains("Unable to load"));
  EXPECT_EQ(nullptr, ReadWorldXmlConfig(""));
  // Only the cache file is written, and its content is junk; the read below names the .xml path
  // and must give null.
  xmltest::WriteFile(dir_ / "bad.bml", "BML junk that is not a cache");
  EXPECT_EQ(nullptr, ReadWorldXmlConfig((dir_ / "bad.xml").c_str()));
}

}  // namespace
}  // namespace RenderLib
