// Options: presets, display switches, difficulty levels and room options.
#include <gtest/gtest.h>

#include "db_test_support.h"
#include "gamelib/database/options/CDB_Options.h"

namespace {

// Checks the options object from both of its sources: an XML file read by path, and a binary image
// written by Save and read back by Load under a category number. The file tests write a small XML
// into the fixture's scratch directory, load it into a fresh CDB_Options and compare public
// fields. Elements left out of the XML matter as much as those present, since they show which
// defaults survive a load. The level search and the image round trip need no file, so they set the
// fields directly.
class Options : public DbScratch {};

TEST_F(Options, PresetsAndBrakingPower) {
  std::string path = WriteXml("o",
                              "<OptionsList><RealismList>"
                              "<Basic><BrakingPower>250</BrakingPower><TractionControl>FULL</TractionControl>"
                              "<DamageMode>damagehard</DamageMode><Rules>yes</Rules><Navigator>maybe</Navigator></Basic>"
                              "<Arcade><BrakingPower>auto</BrakingPower></Arcade>"
                              "<Custom><Rules>yes</Rules><BrakingPower>150</BrakingPower></Custom>"
                              "</RealismList></OptionsList>");
  CDB_Options o;
  ASSERT_TRUE(o.Load(path.c_str()));
  // Braking power is given in percent, so 250 reads as 2.5. The word maybe is no yes, so Navigator
  // stays false.
  const CKD_OptionsRealism& basic = o.m_aoPresets[DB::REALISM_BASIC];
  EXPECT_FLOAT_EQ(basic.m_fBrakingPower, 2.5f);
  EXPECT_FALSE(basic.m_bBrakingPowerAuto);
  EXPECT_EQ(basic.m_iTractionControl, 2);
  EXPECT_EQ(basic.m_iDamageLevel, 2);
  EXPECT_TRUE(basic.Rules);
  EXPECT_FALSE(basic.Navigator);
  // The word auto sets the flag and leaves the power at the neutral 1.0.
  EXPECT_EQ(o.m_aoPresets[DB::REALISM_ARCADE].m_fBrakingPower, 1.0f);
  EXPECT_TRUE(o.m_aoPresets[DB::REALISM_ARCADE].m_bBrakingPowerAuto);
  // The custom preset is the player's: the data never fills it.
  const CKD_OptionsRealism& custom = o.m_aoPresets[DB::REALISM_CUSTOM];
  EXPECT_FALSE(custom.Rules);
  EXPECT_EQ(custom.m_fBrakingPower, 1.0f);
  EXPECT_TRUE(custom.m_bBrakingPowerAuto);
  // Without grip modifiers the presets point at no table.
  for (const CKD_OptionsRealism& p : o.m_aoPresets) EXPECT_EQ(p.m_pfGripModifiers, nullptr);
}

TEST_F(Options, GripVideoLevelsAndRooms) {
  std::string path = WriteXml(
      "o",
      "<OptionsList>"
      "<AIGripModifiers><BrakeHelpOn>1.25</BrakeHelpOn></AIGripModifiers>"
      "<VideoList><TrackMap>yes</TrackMap><HudAlpha>128</HudAlpha><RidersNames>true</RidersNames></VideoList>"
      "<DifficultyLevelsList><L key=\"Professional\"><Lock><Locked>no</Locked></Lock></L>"
      "<L key=\"nobody\"/></DifficultyLevelsList>"
      "<OLQuickRoomCreationOptions><Laps>5</Laps><Weather>rainy</Weather><Collisions>yes</Collisions>"
      "<GameStyle>Extreme</GameStyle></OLQuickRoomCreationOptions>"
      "<OLChampRoomCreationOptions><NumOfRaces>4</NumOfRaces></OLChampRoomCreationOptions>"
      "</OptionsList>");
  CDB_Options o;
  ASSERT_TRUE(o.Load(path.c_str()));
  EXPECT_EQ(o.m_afGripModifiers[2], 1.25f);
  EXPECT_EQ(o.m_afGripModifiers[0], 1.0f);
  // The presets share the array inside o by address, so these pointers are good only while o
  // lives.
  for (const CKD_OptionsRealism& p : o.m_aoPresets) EXPECT_EQ(p.m_pfGripModifiers, o.m_afGripModifiers);
  EXPECT_TRUE(o.m_oVideo.m_abSwitches[7]);
  EXPECT_FALSE(o.m_oVideo.m_abSwitches[0]);
  EXPECT_EQ(o.m_oVideo.HudAlpha, 128);
  EXPECT_TRUE(o.m_oVideo.RidersNames);
  // Every level read from the file is locked.
  EXPECT_TRUE(o.m_aoLevels[2].m_bLocked);
  // The file spells the key Professional, so the case of its letters makes no difference here.
  EXPECT_EQ(o.m_aoLevels[2].m_oKey, SDB_Key("professional"));
  EXPECT_EQ(o.m_aoLevels[2].m_iItemType, 11);
  EXPECT_FALSE(o.m_aoLevels[0].m_bLocked);
  // Each pair is a slot index and its expected value: Laps 5 lands in slot 4, while slot 5 has no
  // element in the file and reads -1.
  struct Word {
    int index;
    int32_t value;
  } words[] = {{4, 5}, {7, 3}, {12, 1}, {2, 4}, {5, -1}};
  for (const Word& w : words) {
    // Loading fills the current values and the defaults alike; Reset below depends on the
    // defaults.
    EXPECT_EQ(o.m_oQuickRoom.m_aiCurrent[w.index], w.value) << w.index;
    EXPECT_EQ(o.m_oQuickRoom.m_aiDefault[w.index], w.value) << w.index;
  }
  EXPECT_EQ(o.m_oChampRoom.m_aiDefault[13], 4);
  // Change one value in each room so that Reset has something to undo: slot 4 goes from 9 back to
  // the loaded 5, and the extra value from 3 to -1.
  o.m_oQuickRoom.m_aiCurrent[4] = 9;
  o.m_oChampRoom.m_aiExtra[1] = 3;
  o.m_oQuickRoom.Reset();
  o.m_oChampRoom.Reset();
  EXPECT_EQ(o.m_oQuickRoom.m_aiCurrent[4], 5);
  EXPECT_EQ(o.m_oChampRoom.m_aiExtra[1], -1);
}

TEST_F(Options, RootOfAnotherNameReadsNothing) {
  CDB_Options o;
  EXPECT_FALSE(o.Load(WriteXml("o", "<Options><VideoList><HudAlpha>5</HudAlpha></VideoList></Options>").c_str()));
  // The 5 under the wrong root is not taken, so the field keeps its unset value of -1.
  EXPECT_EQ(o.m_oVideo.HudAlpha, -1);
  EXPECT_FALSE(o.Load((m_dir + "/none.xml").c_str()));
}

TEST(OptionsLevels, NextAndPreviousUnlocked) {
  CDB_Options o;
  // Only rookie unlocked.
  for (int i = 1; i < 4; ++i) o.m_aoLevels[i].m_bLocked = true;
  // The search steps past locked levels and wraps at the end: from 1 it skips 2 and 3 and arrives
  // at 0.
  EXPECT_EQ(o.NextUnlockedLevel(1), 0);
  EXPECT_EQ(o.PreviousUnlockedLevel(2), 0);
  EXPECT_EQ(o.PreviousUnlockedLevel(0), 0);
  // With no other level unlocked, the search comes back to where it started.
  EXPECT_EQ(o.NextUnlockedLevel(0), 0);
  o.m_aoLevels[3].m_bLocked = false;
  EXPECT_EQ(o.NextUnlockedLevel(1), 3);
  EXPECT_EQ(o.PreviousUnlockedLevel(3), 0);
  o.m_aoLevels[0].m_bLocked = true;
  EXPECT_EQ(o.PreviousUnlockedLevel(1), 3);  // wraps from 0 to 3
}

TEST(OptionsWalk, ProfileAndGhostCategories) {
  CDB_Options o;
  o.m_iChosenPreset = DB::REALISM_CUSTOM;
  o.m_bCustomPresetSet = true;
  // These values differ from the defaults (braking power 1.0, HudAlpha -1), so finding them in the
  // second object proves that the image carried them.
  o.m_aoPresets[DB::REALISM_CUSTOM].m_fBrakingPower = 2.0f;
  o.m_aoPresets[DB::REALISM_CUSTOM].SegnalationArrows = true;
  o.m_oVideo.HudAlpha = 99;
  o.m_aoLevels[3].m_bLocked = true;
  uint8_t image[256];
  uint32_t n0 = 0, n48 = 0, n1 = 0;
  ASSERT_TRUE(o.Save(0, image, sizeof image, &n0));
  ASSERT_TRUE(o.Save(48, image, sizeof image, &n48));
  ASSERT_TRUE(o.Save(1, image, sizeof image, &n1));
  EXPECT_GT(n0, n48);
  // A category for which the options have nothing to store still succeeds, with a size of zero.
  EXPECT_EQ(n1, 0u);
  // The three saves above shared one buffer, so category 0 must be written again before it is
  // loaded.
  ASSERT_TRUE(o.Save(0, image, sizeof image, &n0));
  CDB_Options back;
  ASSERT_TRUE(back.Load(0, image, n0, nullptr));
  EXPECT_EQ(back.m_iChosenPreset, DB::REALISM_CUSTOM);
  EXPECT_TRUE(back.m_bCustomPresetSet);
  EXPECT_EQ(back.m_aoPresets[DB::REALISM_CUSTOM].m_fBrakingPower, 2.0f);
  EXPECT_TRUE(back.m_aoPresets[DB::REALISM_CUSTOM].SegnalationArrows);
  EXPECT_EQ(back.m_oVideo.HudAlpha, 99);
  EXPECT_TRUE(back.m_aoLevels[3].m_bLocked);
}

}  // namespace
