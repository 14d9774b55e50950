// The AI parameter file: keys by name in any case, rubber-band slots by the
// exact section name, squared probe sizes, the truncated look-ahead, later
// keys over earlier ones, and a missing file leaving the defaults.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gamelib/database/tests/db_test_support.h"
#include "gamelib/vehicles/ai/CKD_AIManager.h"
#include "gamelib/vehicles/ai/SKD_AIParams.h"

namespace {

class AIParamsFile : public DbScratch {};

// Each row loads its own small file into a new manager, so a value set by one row cannot leak into
// the next row's check.
TEST_F(AIParamsFile, KeysSectionsAndValues) {
  struct Case {
    const char* what;
    const char* body;
    std::function<void(const SKD_AIParams&)> check;
  } cases[] = {
      {"a key in any case, in any section", "<S><overtake_distance>12.5</overtake_distance></S>",
       [](const SKD_AIParams& p) { EXPECT_FLOAT_EQ(p.OvertakeDistance, 12.5f); }},
      {"a key written twice keeps the later value",
       "<A><Brake_Count>1</Brake_Count></A><B><Brake_Count>2</Brake_Count></B>",
       [](const SKD_AIParams& p) { EXPECT_FLOAT_EQ(p.BrakeCount, 2.0f); }},
      {"NodesAtSpeedZero is truncated", "<S><NodesAtSpeedZero>3.9</NodesAtSpeedZero></S>",
       [](const SKD_AIParams& p) {
         EXPECT_EQ(p.NodesAtZero(), 3);
         // The float field itself holds 3.0 after loading 3.9, so the fraction is dropped when the
         // value is stored and not just when NodesAtZero() returns it.
         EXPECT_FLOAT_EQ(p.NodesAtSpeedZero, 3.0f);
       }},
      {"probe sizes are squared, distances not",
       "<S><CollSize_Front>2</CollSize_Front><CollDistance_Front>2</CollDistance_Front>"
       "<CollSize_Lateral_Human>3</CollSize_Lateral_Human></S>",
       [](const SKD_AIParams& p) {
         // The file gives plain lengths: 2 is stored as 4 and the human lateral size 3 as 9, while
         // the distance 2 stays 2.
         EXPECT_FLOAT_EQ(p.m_oProbe.m_fFrontSize2, 4.0f);
         EXPECT_FLOAT_EQ(p.m_oProbe.m_fFrontDistance, 2.0f);
         EXPECT_FLOAT_EQ(p.m_oProbeHuman.m_fLateralSize2, 9.0f);
         // The _Human key fills the human probe alone, so the ordinary probe's lateral size is
         // still 0.
         EXPECT_FLOAT_EQ(p.m_oProbe.m_fLateralSize2, 0.0f);
       }},
      {"rubber-band sections by their exact names",
       "<Rubberband_Hard><Rubberband_MultMax>1.3</Rubberband_MultMax><Rubberband_RefPos>4</Rubberband_RefPos>"
       "</Rubberband_Hard><Rubberband_Legend><Rubberband_MultMin>0.7</Rubberband_MultMin></Rubberband_Legend>",
       [](const SKD_AIParams& p) {
         EXPECT_FLOAT_EQ(p.m_aoRubberband[2].m_fMultMax, 1.3f);
         EXPECT_EQ(p.m_aoRubberband[2].m_iRefPos, 4);
         EXPECT_FLOAT_EQ(p.m_aoRubberband[3].m_fMultMin, 0.7f);
         // Slot 0 also takes sections with unmatched names; its 0 here shows that neither named
         // section fell through to it.
         EXPECT_FLOAT_EQ(p.m_aoRubberband[0].m_fMultMax, 0.0f);
       }},
      {"a section name differing in case is slot 0",
       "<rubberband_hard><Rubberband_DistanceBackMin>15</Rubberband_DistanceBackMin></rubberband_hard>",
       [](const SKD_AIParams& p) {
         EXPECT_FLOAT_EQ(p.m_aoRubberband[0].m_fDistanceBackMin, 15.0f);
         // Slot 2 staying 0 proves that the lower-case name was not matched as Rubberband_Hard,
         // unlike key names, where case does not matter.
         EXPECT_FLOAT_EQ(p.m_aoRubberband[2].m_fDistanceBackMin, 0.0f);
       }},
      {"any other section is slot 0 too",
       "<Driving><Rubberband_MultMax>1.1</Rubberband_MultMax></Driving>",
       [](const SKD_AIParams& p) { EXPECT_FLOAT_EQ(p.m_aoRubberband[0].m_fMultMax, 1.1f); }},
      {"unknown keys and text are ignored", "<S><NoSuchKey>5</NoSuchKey><LeaveAccAngle>x</LeaveAccAngle></S>",
       [](const SKD_AIParams& p) {
         EXPECT_FLOAT_EQ(p.LeaveAccAngle, 0.0f);
         // A non-zero default shows that a file without a usable key leaves the defaults standing.
         EXPECT_FLOAT_EQ(p.SpeedReduction, 1.0f);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter gives each row a separate file (params0, params1 and so on), and the body is
    // wrapped in a single root element with the sections as its children.
    const std::string path = WriteXml("params" + std::to_string(n++), std::string("<AIParams>") + c.body + "</AIParams>");
    CKD_AIManager manager;
    manager.LoadParameters(path.c_str());
    c.check(manager.Parameters());
  }
}

TEST_F(AIParamsFile, AMissingFileLeavesTheDefaults) {
  CKD_AIManager manager;
  // Planted before Init so the test can tell a reset to the defaults from a load that leaves the
  // old values alone.
  manager.Parameters().OvertakeDistance = 99.0f;
  manager.Init((m_dir + "/absent.xml").c_str());
  const SKD_AIParams& p = manager.Parameters();
  EXPECT_FLOAT_EQ(p.OvertakeDistance, 0.0f);  // the table's default, not what was there
  // These defaults are 1, so merely zeroing the structure would fail here.
  EXPECT_FLOAT_EQ(p.SpeedReduction, 1.0f);
  EXPECT_FLOAT_EQ(p.ThrottleHumanKOCap, 1.0f);
  EXPECT_FLOAT_EQ(p.BrakeHumanKOCap, 1.0f);
  EXPECT_FLOAT_EQ(p.LowSteerMult, 1.0f);
  for (const SKD_RubberbandParams& r : p.m_aoRubberband) {
    EXPECT_FLOAT_EQ(r.m_fLinearity, 1.0f);
    EXPECT_EQ(r.m_iRefPos, 0);
  }
  // Pins the structure at 102 four-byte words, 408 bytes; a field added or removed that changes
  // the size fails here.
  EXPECT_EQ(sizeof(SKD_AIParams), 102u * 4u);
}

}  // namespace
