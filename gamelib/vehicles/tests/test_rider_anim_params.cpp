// "Data\AnimationParams.xml": the version rule, letter case, the player and
// AI blocks, and the animation alternatives with their bounds.
#include "gamelib/vehicles/tests/RiderRig.h"

namespace {

using riderrig::ParamsXml;

// Each test writes its own parameter file into a separate data folder and reads it into a local
// params object, so nothing here touches the shared SKD_RiderAnimParams::Instance().
class RiderAnimParams : public ::testing::Test {
 protected:
  // Reset puts the defaults in place before a file is read; the tests count on 2 for Max_Vel_Stop
  // and 0.3 for Lean_Limit when the file leaves them out.
  void SetUp() override {
    std::filesystem::create_directories(data.Root() + "/Data");
    params.Reset();
  }
  // Overwrites the same file and reads it again without a Reset, so a second call in one test
  // meets whatever the first one left in params.
  bool Load(const std::string& text) {
    data.Write("Data/AnimationParams.xml", text);
    return params.Load("Data\\AnimationParams.xml");
  }
  racerig::DataFolder data;
  SKD_RiderAnimParams params;
};

std::string Alternatives(const std::string& body) { return "<AnimSet>" + body + "</AnimSet>"; }

TEST_F(RiderAnimParams, ValuesBlocksAndLetterCase) {
  // Lower-case general and max_vel_stop must still find their fields. The AI block's key ends in
  // _AI, yet it fills the same Steering_Amplify field that Block(false) returns, and the unknown
  // block must not make the load fail.
  ASSERT_TRUE(Load(ParamsXml(15, "<general><max_vel_stop>3.5</max_vel_stop></general>"
                                 "<Player><Steering_Amplify>2</Steering_Amplify></Player>"
                                 "<AI><Steering_Amplify_AI>0.5</Steering_Amplify_AI></AI><Unknown><X>1</X></Unknown>")));
  EXPECT_TRUE(params.m_bLoaded);
  EXPECT_FLOAT_EQ(3.5f, params.Max_Vel_Stop);
  EXPECT_FLOAT_EQ(0.3f, params.Lean_Limit);
  EXPECT_FLOAT_EQ(2.0f, params.Block(true).Steering_Amplify);
  EXPECT_FLOAT_EQ(0.5f, params.Block(false).Steering_Amplify);
  EXPECT_FLOAT_EQ(0.0f, params.Block(false).RearBrake_Damper) << "absent keys stay 0";
}

TEST_F(RiderAnimParams, TheVersionDecides) {
  EXPECT_FALSE(params.Load("Data\\Missing.xml"));
  EXPECT_FALSE(params.m_bLoaded);
  const std::string set = Alternatives("<AnimWithSet><OriginalAnimID>1</OriginalAnimID>"
                                       "<AnimAlternativeID>70</AnimAlternativeID></AnimWithSet>");
  // The alternatives of a version 14 file are read although Load returns false, so three rounds
  // would give a count of 3 if the table were not started afresh each time.
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(Load(ParamsXml(14, set)));
    EXPECT_FALSE(params.m_bLoaded);
    EXPECT_FLOAT_EQ(2.0f, params.Max_Vel_Stop) << "values read stay in force";
    EXPECT_EQ(1, params.m_iAlternatives) << "a re-read never lengthens the table";
  }
  EXPECT_TRUE(Load(ParamsXml(15, set)));
  EXPECT_TRUE(params.m_bLoaded);
}

// Of the four entries only those for 1 and 60 are kept: the first names no original and the third
// names 200, which is out of range.
TEST_F(RiderAnimParams, Alternatives) {
  ASSERT_TRUE(Load(ParamsXml(
      15, Alternatives("<AnimWithSet><AnimAlternativeID>5</AnimAlternativeID></AnimWithSet>"
                       "<AnimWithSet><OriginalAnimID>1</OriginalAnimID><AnimAlternativeID>70</AnimAlternativeID>"
                       "<AnimAlternativeID>71</AnimAlternativeID></AnimWithSet>"
                       "<AnimWithSet><OriginalAnimID>200</OriginalAnimID><AnimAlternativeID>3</AnimAlternativeID>"
                       "</AnimWithSet>"
                       "<AnimWithSet><OriginalAnimID>60</OriginalAnimID><AnimAlternativeID>99</AnimAlternativeID>"
                       "<AnimAlternativeID>62</AnimAlternativeID></AnimWithSet>"))));
  struct Case {
    int16_t animation;
    int style;
    int16_t used;
  };
  // Style 0 is the animation itself and style n the nth accepted alternative. For 60 the refused
  // 99 takes no place, so 62 moves up to style 1 and style 2 already runs past the list.
  const Case cases[] = {
      {1, 0, 1}, {1, 1, 70}, {1, 2, 71},
      {1, 3, 1},    // beyond the list: the original
      {0, 1, 0},    // no entry
      {60, 1, 62},  // an id outside the table is refused when read
      {60, 2, 60},
  };
  for (const Case& c : cases) EXPECT_EQ(c.used, params.Alternative(c.animation, c.style)) << c.animation << "/" << c.style;
  EXPECT_EQ(2, params.m_iAlternatives) << "the entry with an out-of-range original is refused";
}

class RiderParamsOnce : public riderrig::RiderFixture {};

TEST_F(RiderParamsOnce, ReadOncePerProcessAndUsedByStyle) {
  data.Write("Data/AnimationParams.xml",
             ParamsXml(15, Alternatives("<AnimWithSet><OriginalAnimID>1</OriginalAnimID><AnimAlternativeID>70"
                                        "</AnimAlternativeID><AnimAlternativeID>71</AnimAlternativeID></AnimWithSet>")));
  NewRider(true);
  EXPECT_TRUE(SKD_RiderAnimParams::Instance().m_bLoaded);
  // A changed file is not read again by later riders and races.
  data.Write("Data/AnimationParams.xml", ParamsXml(15, "<General><Max_Vel_Stop>9</Max_Vel_Stop></General>"));
  // Style 2 picks the second alternative, so this rider leans with 71 where the riders without a
  // style keep 1.
  CKD_RiderComponent styled(99);
  styled.Initialize(8, "rider_body", "rider_helmet", 2, false, &resources);
  styled.SetVehicleLinks(&host);
  styled.ResetForRace();
  NewRider(false).ResetForRace();
  // Still the default 2 of the first file; a second read would have given 9.
  EXPECT_FLOAT_EQ(2.0f, SKD_RiderAnimParams::Instance().Max_Vel_Stop);
  EXPECT_EQ(71, styled.GetLeanId(1));
  EXPECT_EQ(0, styled.GetLeanId(0));
  EXPECT_EQ(1, riders[0]->GetLeanId(1));
}

}  // namespace
