// Parameter files read through the game's XML manager (XML text parsed in
// place of a binary cache).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "libs/physics/ParameterSet.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"

namespace {

// Runs the same loading path as the in-memory tests, but with real files, so the file system, the
// XML manager and the parameter reader work together.
TEST(ParamFileXml, ReadsSectionsThroughTheXmlManager) {
  // The process id keeps test processes running side by side out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("physics_xml_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "Data" / "Bikes" / "XT");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // anything reads the file.
  std::ofstream(dir / "Data" / "Bikes" / "XT" / "default.xml")
      << "<?xml version=\"1.0\"?>\n<Bike>\n  <!-- family values -->\n  <Vehicle>\n    <fMass>195.5</fMass>\n"
         "    <iIterations>2</iIterations>\n  </Vehicle>\n  <Engine>\n    <afGearRatios>\n"
         "      <r>-3</r>\n      <!-- neutral -->\n      <n>0</n>\n      <g>4.5</g>\n    </afGearRatios>\n"
         "  </Engine>\n</Bike>\n";
  std::ofstream(dir / "Data" / "Bikes" / "XT" / "R.xml")
      << "<Bike><Rear><fGrip>2.75</fGrip></Rear></Bike>";

  ORV::CPCFileSystem fs;
  fs.Initialize();
  CKD_AbsXmlMng& mng = CKD_XmlMng::Instance();
  // The manager is shared by the whole process, so its mode is saved here and put back at the end.
  const uint32_t oldMode = mng.m_uMode;
  mng.m_uMode = kXmlModeParseSource;
  // With no document source set, parameter files go through the XML manager.
  Physics::SetParamDocSource(nullptr);

  const std::string def = (dir / "Data" / "Bikes" / "XT" / "default.xml").string();
  const std::string bike = (dir / "Data" / "Bikes" / "XT" / "R.xml").string();
  Physics::ParameterSet* s = Physics::GetParameterLibrary()->GetParameterSet(def.c_str(), bike.c_str(), false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Vehicle.fMass, 195.5f);
  EXPECT_EQ(s->m_Vehicle.iIterations, 2);
  EXPECT_EQ(s->m_Engine.afGearRatios[0], -3.0f);
  EXPECT_EQ(s->m_Engine.afGearRatios[1], 0.0f);  // the comment is not a value
  EXPECT_EQ(s->m_Engine.afGearRatios[2], 4.5f);
  // Only three ratios are listed, so the fourth keeps its built-in value.
  EXPECT_EQ(s->m_Engine.afGearRatios[3], 3.0f);
  EXPECT_EQ(s->m_RearWheel.fGrip, 2.75f);
  EXPECT_EQ(s->m_FrontWheel.fGrip, 2.1f);

  mng.m_uMode = oldMode;
  fs.Destroy();
  // The file system object is local to this test; clearing the current one leaves no pointer to it
  // behind.
  ORV::SetCurrentFileSystem(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
