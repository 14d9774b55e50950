// The cheat list by key and the cheat-key handler against a fake input.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "db_test_support.h"
#include "gamelib/database/unlocks/CDB_CheatActionMng.h"
#include "gamelib/database/unlocks/CDB_CheatList.h"
#include "gamelib/database/unlocks/IDB_CheatInput.h"

namespace {

// Reads a cheat list from XML and checks that entries reach their slots by key, then drives the
// cheat-key handler one frame at a time against a fake input. The handler is one shared instance,
// so the fixture resets it before and after each test and also zeroes the counters that the on and
// off callbacks raise. A frame replaces the whole set of held keys and runs one update, so a new
// press needs a frame with the key up before it.
TEST_F(DbScratch, CheatsAreFilledByKeyInAnyCase) {
  CDB_CheatList cheats;
  ASSERT_TRUE(cheats.Load(WriteXml("DB_Cheats", R"(<L>
    <Cheat key="SPEED"><Text entry="S" row="2"/><Lock/></Cheat>
    <Cheat key="unknown"><Text entry="U" row="3"/></Cheat>
    <Cheat key="big_head"><Description entry="B" row="1"/></Cheat></L>)").c_str()));
  EXPECT_EQ(cheats.m_aoCheats[CDB_CheatList::SPEED].m_oText.m_uRow, 2);
  EXPECT_TRUE(cheats.m_aoCheats[CDB_CheatList::SPEED].m_bLocked);
  EXPECT_EQ(cheats.m_aoCheats[CDB_CheatList::SPEED].m_oKey, SDB_Key("speed"));
  EXPECT_EQ(cheats.m_aoCheats[CDB_CheatList::BIG_HEAD].m_oDescription.m_uRow, 1);
  // The unknown key carries row 3, so finding that row in no slot shows the entry was dropped and
  // did not spill into another cheat.
  for (const CDB_Cheat& c : cheats.m_aoCheats) {
    EXPECT_NE(c.m_oText.m_uRow, 3);
    EXPECT_EQ(c.m_iItemType, ITEM_CHEAT);
  }
  EXPECT_EQ(cheats.GetCheat(5), nullptr);
}

// Stands in for the input manager's action maps.
struct CFakeInput : IDB_CheatInput {
  bool HasActionMap(const char* map) override { return loaded && std::string(map) == "CheatActions"; }
  bool LoadActionMap(const char* path) override {
    ++loads;
    lastPath = path;
    // A failed load leaves the map absent, so HasActionMap keeps answering no. The handler has to
    // remember by itself that it has already asked.
    loaded = fileThere;
    return fileThere;
  }
  // A key missing from the map reads as not pressed, because operator[] inserts false. Tests
  // therefore name just the keys that are down.
  bool IsActionPressed(const char*, const char* action) override { return held[action]; }
  bool fileThere = true, loaded = false;
  int loads = 0;
  std::string lastPath;
  std::map<std::string, bool> held;
};

int g_on = 0, g_off = 0;
void On() { ++g_on; }
void Off() { ++g_off; }

class CheatKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    m_keys = CDB_CheatActionMng::GetInstance();
    m_keys->Reset();
    g_on = g_off = 0;
  }
  void TearDown() override { m_keys->Reset(); }
  // One frame with the given keys held.
  void Frame(std::map<std::string, bool> held) {
    m_input.held = std::move(held);
    m_keys->Update(&m_input);
  }
  CDB_CheatActionMng* m_keys = nullptr;
  CFakeInput m_input;
};

TEST_F(CheatKeys, TogglesOncePerPressOnlyWhileCheatsAreOn) {
  m_keys->Register(7, "WIN_RACE_CHEAT", &On, &Off);
  Frame({});  // loads the map and stops for this frame
  EXPECT_EQ(m_input.loads, 1);
  EXPECT_EQ(m_input.lastPath, "data\\CheatActionMap.tml");
  Frame({{"WIN_RACE_CHEAT", true}});  // cheats off: nothing
  EXPECT_EQ(g_on, 0);
  Frame({{"CHEAT_ENABLE", true}, {"WIN_RACE_CHEAT", true}});  // enable mode off: ignored
  EXPECT_FALSE(m_keys->GetCheatsOn());
  m_keys->SetEnableMode(true);
  Frame({{"CHEAT_ENABLE", true}, {"WIN_RACE_CHEAT", true}});  // still held: no new press
  EXPECT_TRUE(m_keys->GetCheatsOn());
  EXPECT_EQ(g_on, 0);
  // The empty frame releases both keys. Without it the next frame would count as the same hold and
  // toggle nothing.
  Frame({});
  Frame({{"WIN_RACE_CHEAT", true}});
  Frame({{"WIN_RACE_CHEAT", true}});  // held: no second toggle
  EXPECT_EQ(g_on, 1);
  EXPECT_TRUE(m_keys->Find(7)->m_bOn);
  Frame({});
  Frame({{"WIN_RACE_CHEAT", true}});
  EXPECT_EQ(g_off, 1);
  EXPECT_FALSE(m_keys->Find(7)->m_bOn);
  Frame({{"CHEAT_DISABLE", true}});
  EXPECT_FALSE(m_keys->GetCheatsOn());
  Frame({{"WIN_RACE_CHEAT", true}});
  EXPECT_EQ(g_on, 1);
  EXPECT_EQ(m_input.loads, 1);
}

TEST_F(CheatKeys, MissingMapIsAskedForOnce) {
  m_input.fileThere = false;
  m_keys->Register(1, "LOSE_RACE_CHEAT", &On, &Off);
  // The map is still missing on each of the five frames, yet one load is expected, and the held
  // key must not reach the callback.
  for (int i = 0; i < 5; ++i) Frame({{"LOSE_RACE_CHEAT", true}});
  EXPECT_EQ(m_input.loads, 1);
  EXPECT_EQ(g_on, 0);
  m_keys->Update(nullptr);  // no input manager yet: nothing
}

}  // namespace
