// The staff-ghost list: thirty places filled in order, and the lookup by
// track and weather.
#include <gtest/gtest.h>

#include "db_test_support.h"
#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/roster/CDB_TrackMng.h"

namespace {

TEST_F(DbScratch, StaffGhostsByTrackAndWeather) {
  CDB_TrackMng tracks;
  ASSERT_TRUE(tracks.Load(WriteXml("DB_Tracks", "<L><Track key='A'/><Track key='B'/></L>").c_str()));
  std::string xml = "<L><Ghost key='G0'><Track key='A'/></Ghost><Anything key='G1'><Track key='A'/><Wet>yes</Wet>"
                    "<Lock/></Anything><Ghost><Track key='B'/></Ghost><Ghost key='G3'><Track key='Z'/></Ghost>";
  for (int i = 4; i < 32; ++i) xml += "<Ghost key='X" + std::to_string(i) + "'><Track key='B'/><Wet>yes</Wet></Ghost>";
  CDB_GhostStaffList ghosts;
  ASSERT_TRUE(ghosts.Load(WriteXml("DB_GhostStaff", xml + "</L>").c_str()));
  EXPECT_EQ(ghosts.m_aoGhosts[1].m_oKey, SDB_Key("G1"));  // any tag
  EXPECT_TRUE(ghosts.m_aoGhosts[1].m_bLocked);
  EXPECT_EQ(ghosts.m_aoGhosts[1].m_iItemType, ITEM_STAFF_GHOST);
  EXPECT_EQ(ghosts.m_aoGhosts[3].m_poTrack, nullptr);  // unknown track
  EXPECT_EQ(ghosts.m_aoGhosts[29].m_oKey, SDB_Key("X29"));  // thirty places, the rest not read

  struct Case {
    const char* track;
    bool wet;
    int expected;
  };
  const Case cases[] = {
      {"A", false, 0}, {"A", true, 1},
      {"B", false, 0},  // the keyless ghost of B does not count: the first ghost
      {"B", true, 4},  {"Z", false, 0}, {"nowhere", true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ghosts.FindStaffGhost(SDB_Key(c.track), c.wet), &ghosts.m_aoGhosts[c.expected]) << c.track << c.wet;
}

}  // namespace
