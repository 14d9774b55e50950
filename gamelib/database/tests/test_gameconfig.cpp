// The game configuration and the rating parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "db_test_support.h"
#include "gamelib/database/online/CDB_ELOMng.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"

namespace {

class GameConfig : public DbScratch {};

TEST_F(GameConfig, DefaultsWithoutTheFile) {
  // Constructing a configuration publishes it as the instance, even one on the stack, so it must
  // not be relied on after this scope ends.
  CDB_GameConfig config;
  EXPECT_EQ(CDB_GameConfig::Instance(), &config);
  // A failed load returns false and leaves the constructor's values, which the rest of the test
  // lists.
  EXPECT_FALSE(config.Load((m_dir + "/missing.xml").c_str()));
  EXPECT_EQ(config.StartDist, 300.0f);
  EXPECT_EQ(config.QualificationTime, 3600.0f);
  EXPECT_EQ(config.iOffTreshold, 6);
  EXPECT_EQ(config.iLowTreshold, 2);
  EXPECT_EQ(config.iDefaultLevel, 1);
  EXPECT_TRUE(config.m_bEnabled);
  EXPECT_EQ(config.m_aDamage[1].HiAngleCollisionSpeed, 30.0f);
  // The paths have no default text. Code that runs without a loaded configuration has to expect
  // null here.
  EXPECT_EQ(config.HumanPath, nullptr);
  EXPECT_EQ(config.AIPath, nullptr);
  EXPECT_EQ(config.GetAnthemCount(), 0u);
  EXPECT_EQ(config.SplineColorOK.a, 255);
  EXPECT_EQ(config.SplineColorOK.g, 255);
  EXPECT_EQ(config.SplineColorKO.r, 255);
}

TEST_F(GameConfig, SectionsReadAndConverted) {
  // One text covers several cases: DamageEasy, DamageNormal and DamageHard fill records 0, 1 and
  // 2, a known key sits inside an unknown section, and the anthem map appears twice.
  std::string path = WriteXml("cfg",
                              "<GameConfig>"
                              "<DamageNormal><SceneCollisionAngle>60</SceneCollisionAngle></DamageNormal>"
                              "<DamageEasy><EngineDamageMinFraction>0.5</EngineDamageMinFraction>"
                              "<BrakeDamageMinFraction>0.5</BrakeDamageMinFraction>"
                              "<DamperDamageMinFraction>0.5</DamperDamageMinFraction></DamageEasy>"
                              "<DamageHard><EngineDamageMinFraction>0.2</EngineDamageMinFraction>"
                              "<BrakeDamageMinFraction>0.3</BrakeDamageMinFraction>"
                              "<DamperDamageMinFraction>0.4</DamperDamageMinFraction></DamageHard>"
                              "<Highlights><MaxBlackTime>1.5</MaxBlackTime><FallScore>12</FallScore></Highlights>"
                              "<Unknown><StartDist>1</StartDist></Unknown>"
                              "<PhysicsConfig><HumanPath>Human</HumanPath><AIPath>AI</AIPath></PhysicsConfig>"
                              "<AnthemMap><Country stream_index=\"3\" entry=\"A\"/><Other/>"
                              "<Country stream_index=\"4\" entry=\"B\"/><Country stream_index=\"5\" entry=\"a\"/>"
                              "</AnthemMap>"
                              "<AnthemMap><Country stream_index=\"7\" entry=\"C\"/><Country stream_index=\"8\" entry=\"D\"/>"
                              "<Country stream_index=\"9\" entry=\"C\"/></AnthemMap>"
                              "</GameConfig>");
  CDB_GameConfig config;
  ASSERT_TRUE(config.Load(path.c_str()));
  // The angle is given in degrees and kept as its cosine: 60 becomes 0.5.
  EXPECT_NEAR(config.m_aDamage[1].SceneCollisionAngle, 0.5f, 1e-6);
  // Speeds are converted from km/h to m/s, so the default 30 becomes about 8.33.
  EXPECT_FLOAT_EQ(config.m_aDamage[1].HiAngleCollisionSpeed, 30 * 0.2777778f);
  // A section read converts its whole record, keys given or not.
  EXPECT_EQ(config.m_aDamage[0].HiAngleCollisionSpeed, 8.333334f);
  // The easy section gives 0.5 but the record holds a third, while the hard record keeps its 0.2
  // and 0.4 as given.
  EXPECT_FLOAT_EQ(config.m_aDamage[0].EngineDamageMinFraction, 1.0f / 3);
  EXPECT_FLOAT_EQ(config.m_aDamage[0].DamperDamageMinFraction, 1.0f / 3);
  EXPECT_FLOAT_EQ(config.m_aDamage[2].EngineDamageMinFraction, 0.2f);
  EXPECT_FLOAT_EQ(config.m_aDamage[2].DamperDamageMinFraction, 0.4f);
  EXPECT_FLOAT_EQ(config.m_aDamage[2].VehicleDamageSpeedMultiplier, 0.012f);
  // Given in seconds and kept in milliseconds: 1.5 becomes 1500. The score below is taken over
  // unscaled.
  EXPECT_EQ(config.MaxBlackTime, 1500);
  EXPECT_EQ(config.AfterBlackTime, 3000);
  EXPECT_EQ(config.FallScore, 12);
  // The StartDist of 1 stands in a section the loader does not know, so the default stays.
  EXPECT_EQ(config.StartDist, 300.0f);
  ASSERT_NE(config.HumanPath, nullptr);
  EXPECT_STREQ(config.HumanPath, "Human");
  EXPECT_STREQ(config.AIPath, "AI");
  // The second section replaces the first; the first of two equal keys wins.
  ASSERT_EQ(config.GetAnthemCount(), 3u);
  ASSERT_NE(config.FindAnthem(SDB_Key("C").m_iKey), nullptr);
  EXPECT_EQ(config.FindAnthem(SDB_Key("C").m_iKey)->m_iStreamIndex, 7);
  EXPECT_EQ(config.FindAnthem(SDB_Key("A").m_iKey), nullptr);
  // A second load resets the sections 1 to 5 and the paths first.
  std::string second = WriteXml("cfg2", "<GameConfig><TimeAttack><StartDist>5</StartDist></TimeAttack></GameConfig>");
  // The second text has only a start distance, so the 1500 read before returns to 2000 and the
  // path to null. The angle is back at a raw 35 degrees, since no damage section was read to
  // convert it.
  ASSERT_TRUE(config.Load(second.c_str()));
  EXPECT_EQ(config.StartDist, 5.0f);
  EXPECT_EQ(config.MaxBlackTime, 2000);
  EXPECT_EQ(config.HumanPath, nullptr);
  EXPECT_EQ(config.m_aDamage[1].SceneCollisionAngle, 35.0f);
}

TEST_F(GameConfig, AnthemMapWithThreeCountries) {
  std::string path = WriteXml("a",
                              "<GameConfig><AnthemMap><Country stream_index=\"1\" entry=\"X\"/><Note/>"
                              "<Country stream_index=\"2\" entry=\"X\"/><Country stream_index=\"3\" entry=\"Y\"/>"
                              "</AnthemMap></GameConfig>");
  CDB_GameConfig config;
  ASSERT_TRUE(config.Load(path.c_str()));
  EXPECT_EQ(config.GetAnthemCount(), 3u);
  // The lower-case key finds "X", so case does not matter, and of streams 1 and 2 the earlier
  // entry is returned.
  EXPECT_EQ(config.FindAnthem(SDB_Key("x").m_iKey)->m_iStreamIndex, 1);
  // Damage sections that are not in the file keep their raw defaults.
  for (const SDB_DamageConfig& d : config.m_aDamage) EXPECT_EQ(d.HiAngleCollisionSpeed, 30.0f);
}

// Needs the whole database, because the time factor depends on its current session and the damage
// record on the chosen preset in its options.
TEST(GameConfigDatabase, TimeFactorBySessionAndDamageByPreset) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  ASSERT_NE(db, nullptr);
  ASSERT_NE(db->m_poGameConfig, nullptr);
  CDB_GameConfig& config = *db->m_poGameConfig;
  struct Case {
    int32_t session;
    float factor;
  } cases[] = {{5, 10.0f}, {6, 720.0f}, {7, 720.0f}, {8, 720.0f}, {9, 10.0f}, {0, 10.0f}};
  for (const Case& c : cases) {
    // Written directly, because SetGameMode picks the session itself. Sessions 6 to 8 give 720,
    // and the others tried give 10.
    db->m_eRaceSession = c.session;
    EXPECT_EQ(config.GetTimeFactor(), c.factor) << c.session;
  }
  ASSERT_NE(db->m_poOptions, nullptr);
  // Marks record 2 so that it can be recognised. The lookup goes from the chosen preset to its
  // damage level and from there to the record.
  config.m_aDamage[2].HumanMaxDamage = 77;
  db->m_poOptions->m_iChosenPreset = DB::REALISM_EXTREME;
  db->m_poOptions->m_aoPresets[DB::REALISM_EXTREME].m_iDamageLevel = 2;
  EXPECT_EQ(config.GetDamageConfig().HumanMaxDamage, 77.0f);
  db->m_poOptions->m_aoPresets[DB::REALISM_EXTREME].m_iDamageLevel = 9;  // from a damaged save
  // Level 9 has no record, so the lookup falls back to record 0. Comparing addresses shows that
  // the record itself is returned, not a copy.
  EXPECT_EQ(&config.GetDamageConfig(), &config.m_aDamage[0]);
  CDB_QRBDatabase::Destroy();
}

class Rating : public DbScratch {};

TEST_F(Rating, ParametersKeepTheirDefaultsUnlessGiven) {
  CDB_ELOMng missing;
  EXPECT_FALSE(missing.LoadConfig((m_dir + "/none.xml").c_str()));
  EXPECT_EQ(missing.m_uMinScore, 200u);
  EXPECT_EQ(missing.m_uMaxFactor, 24u);
  for (float f : missing.m_afNorm) EXPECT_EQ(f, 1.0f);

  CDB_ELOMng elo;
  // Names and array places differ by two: norm7 fills place 5 and norm12 place 10. Place 4 is not
  // given and keeps 1.
  ASSERT_TRUE(elo.LoadConfig(WriteXml("elo", "<ELO><maxk>30</maxk><norm7>0.5</norm7><norm12>0.25</norm12>"
                                             "<skillonwin>true</skillonwin><maxk>31</maxk></ELO>")
                                 .c_str()));
  EXPECT_EQ(elo.m_uMaxFactor, 31u);  // the last of equal names wins
  EXPECT_EQ(elo.m_uMinScore, 200u);
  EXPECT_EQ(elo.m_uRaceToken, 25u);
  EXPECT_EQ(elo.m_uFactorStep, 4u);
  EXPECT_EQ(elo.m_uMinFactor, 16u);
  EXPECT_TRUE(elo.m_bSkillOnWin);
  EXPECT_EQ(elo.m_afNorm[5], 0.5f);
  EXPECT_EQ(elo.m_afNorm[10], 0.25f);
  EXPECT_EQ(elo.m_afNorm[4], 1.0f);
  ASSERT_NE(elo.m_poTable, nullptr);
  EXPECT_EQ(elo.m_iTableSize, 12);
}

}  // namespace
