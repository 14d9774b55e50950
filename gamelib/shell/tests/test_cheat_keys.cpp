// The cheat keys over the engine's input manager: the handler loads the
// game's cheat map (the shipped data file) once, F9 in the credits' enable
// mode turns the cheats on, and each press of a cheat's key toggles it; a
// map that cannot be read is given up on, not retried every frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/runtime/InputData.h"
#include "engine/runtime/InputManager.h"
#include "gamelib/database/unlocks/CDB_CheatActionMng.h"
#include "gamelib/shell/input/CKD_EngineCheatInput.h"

namespace {

std::map<std::string, int> g_keys;
int g_reads = 0;
int g_toggles = 0;

int KeyState(const ORV::SInputDataFormat* button, int, const ORV::SInputButtonParameters*, void*) {
  const auto it = g_keys.find(button->name);
  return it == g_keys.end() ? 0 : it->second;
}

// The game's files as the application reads them: the shipped cheat map.
std::string ReadShippedFile(const char* path) {
  ++g_reads;
  const char* source = std::getenv("ORV_SOURCE_DIR");
  if (!source || std::string(path) != CDB_CheatActionMng::kMapFile) return "";
  std::ifstream in(std::string(source) + "/data/Data/CheatActionMap.tml", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
std::string ReadNothing(const char*) {
  ++g_reads;
  return "";
}

class CheatKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    g_keys.clear();
    g_reads = g_toggles = 0;
    ASSERT_NE(std::getenv("ORV_SOURCE_DIR"), nullptr) << "ORV_SOURCE_DIR is set by CTest";
    handler.Reset();
  }
  void TearDown() override { handler.Reset(); }
  // One application frame with these keys down.
  void Frame(CKD_EngineCheatInput& input, std::map<std::string, int> keys) {
    g_keys = std::move(keys);
    manager.GetActionMaps().UpdateActions(&KeyState, nullptr);
    handler.Update(&input);
  }

  ORV::CInputManager manager;
  CDB_CheatActionMng& handler = *CDB_CheatActionMng::GetInstance();
};

}  // namespace

TEST_F(CheatKeys, TheShippedMapTogglesARegisteredCheatOnEachPress) {
  CKD_EngineCheatInput input(&manager, &ReadShippedFile);
  handler.Register(1, "TOGGLE_AUTOPILOT_CHEAT", [] { ++g_toggles; }, [] { ++g_toggles; });
  Frame(input, {});  // the map loads
  ASSERT_TRUE(input.HasActionMap(CDB_CheatActionMng::kMapName));
  Frame(input, {{"KEYB_F8", 127}});
  EXPECT_EQ(g_toggles, 0) << "the cheats are off";
  handler.SetEnableMode(true);
  Frame(input, {{"KEYB_F9", 127}});
  EXPECT_TRUE(handler.GetCheatsOn());
  Frame(input, {{"KEYB_F8", 127}});
  Frame(input, {{"KEYB_F8", 127}});  // held: one press
  EXPECT_EQ(g_toggles, 1);
  EXPECT_TRUE(handler.Find(1)->m_bOn);
  Frame(input, {});
  Frame(input, {{"KEYB_F8", 127}});
  EXPECT_EQ(g_toggles, 2);
  EXPECT_FALSE(handler.Find(1)->m_bOn);
  EXPECT_EQ(g_reads, 1);
}

TEST_F(CheatKeys, AMapThatCannotBeReadIsGivenUp) {
  CKD_EngineCheatInput input(&manager, &ReadNothing);
  for (int i = 0; i < 5; ++i) Frame(input, {});
  EXPECT_EQ(g_reads, 1);
  EXPECT_FALSE(input.HasActionMap(CDB_CheatActionMng::kMapName));
  EXPECT_FALSE(input.IsActionPressed(CDB_CheatActionMng::kMapName, "CHEAT_ENABLE"));
  CKD_EngineCheatInput none(nullptr, &ReadShippedFile);
  EXPECT_FALSE(none.LoadActionMap(CDB_CheatActionMng::kMapFile));
}
