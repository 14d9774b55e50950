// The shell's action maps over the engine's input manager: requests made
// before the game's files can be read are kept and replayed in order, so
// the settings' start-up swaps put the keyboard's map in slot 0; a map
// already there is not loaded twice; a file that cannot be read fails; the
// bindings go to the settings save and back as the map's private data.
#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/InputData.h"
#include "engine/runtime/InputManager.h"
#include "gamelib/shell/input/CKD_EngineInputActions.h"
#include "orv/Hash.h"

namespace {

const char kMapText[] =
    "<MAP name=\"GameActionMap\"><ACTION name=\"ACCELERATE\"><BUTTON><VALUE>KEYB_UP</VALUE></BUTTON></ACTION></MAP>";

TEST(EngineInputActions, RequestsBeforeTheFilesReplayInOrder) {
  ORV::CInputManager manager;
  // The pads' and the keyboard's maps, as the files would give them.
  for (int slot : {0, 1, 4})
    ASSERT_TRUE(manager.GetActionMaps().LoadActionMapFromText(kMapText, sizeof kMapText - 1, "GameActionMap", slot, slot));
  CKD_EngineInputActions input(&manager);
  // Start-up as the settings make it, twice: the switcher swaps its old
  // device back (slot 0 with itself the first time) and the keyboard in.
  const struct {
    int32_t index, device;
  } swaps[] = {{0, 0}, {0, 4}, {0, 4}, {0, 4}};
  EXPECT_TRUE(input.LoadActionMap("Data\\JoyGameScript1.tml", "GameActionMap", 0, 0));
  for (const auto& s : swaps) EXPECT_TRUE(input.SwapDevice("GameActionMap", s.index, s.device));
  EXPECT_TRUE(input.LoadActionMap("Data\\JoyGameScript1.tml", "GameActionMap", 1, 1));
  EXPECT_EQ(input.GetPendingCount(), 6u);
  EXPECT_EQ(input.GetMapDevice("GameActionMap", 0), 0);  // nothing ran yet
  input.SetFilesReady();
  EXPECT_EQ(input.GetPendingCount(), 0u);
  EXPECT_EQ(input.GetMapDevice("GameActionMap", 0), 4);
  EXPECT_EQ(input.GetMapDevice("GameActionMap", 4), 0);
  EXPECT_EQ(manager.GetActionMaps().GetMapCount(), 3u);  // the maps there were not loaded again
  // Once ready, requests run at once; a file that cannot be read fails.
  EXPECT_FALSE(input.LoadActionMap("Data\\NoSuchScript.tml", "GameActionMap", 2, 2));
  EXPECT_EQ(input.GetMapDevice("GameActionMap", 2), -1);
  EXPECT_TRUE(input.SwapDevice("GameActionMap", 0, 4));
  EXPECT_EQ(input.GetMapDevice("GameActionMap", 0), 0);
  // The action reads through the map's id.
  const int id = manager.FindActionMap("GameActionMap", 0);
  EXPECT_NE(input.GetActionByHash(id, ORV::Hash64("ACCELERATE")), nullptr);
  EXPECT_EQ(input.GetActionByHash(id, ORV::Hash64("NO_SUCH_ACTION")), nullptr);
  EXPECT_EQ(input.GetActionByHash(-1, 0), nullptr);
}

TEST(EngineInputActions, WithoutAnInputManagerNothingIsThere) {
  CKD_EngineInputActions input(nullptr);
  input.SetFilesReady();
  EXPECT_FALSE(input.LoadActionMap("Data\\JoyKeyboardScript.tml", "GameActionMap", 4, 4));
  EXPECT_FALSE(input.SwapDevice("GameActionMap", 0, 4));
  EXPECT_EQ(input.GetMapDevice("GameActionMap", 0), -1);
  EXPECT_EQ(input.GetActionByHash(0, 1), nullptr);
  EXPECT_FALSE(input.IsDeviceConnected(0));
  EXPECT_FALSE(input.LoadActionMap(nullptr, "GameActionMap", 0, 0));
}

TEST(EngineInputActions, BindingsLeaveAndComeBackAsTheMapsPrivateData) {
  const uint64_t throttle = ORV::Hash64("ACCELERATE");
  const auto key = [throttle](ORV::CInputManager& m) {
    return (*m.FindInputAction("GameActionMap", throttle, 4))[0][0]->code;
  };
  ORV::CInputManager manager;
  ASSERT_TRUE(manager.GetActionMaps().LoadActionMapFromText(kMapText, sizeof kMapText - 1, "GameActionMap", 4, 4));
  CKD_EngineInputActions input(&manager);
  input.SetFilesReady();
  // The player's binding: the throttle on Z.
  ORV::SInputButton z;
  ASSERT_TRUE(z.push_back(ORV::FindInputDataByName("KEYB_Z")));
  ORV::CGrowableArray<ORV::SInputButton> rebound;
  ASSERT_TRUE(rebound.push_back(z));
  ASSERT_TRUE(manager.ChangeInputAction("GameActionMap", throttle, 4, rebound));
  uint32_t size = 0;
  ASSERT_TRUE(input.GetPrivateDataSize("GameActionMap", 4, &size));
  std::vector<uint8_t> image(size);
  ASSERT_TRUE(input.GetPrivateData("GameActionMap", 4, image.data(), size));
  // A new start reads the defaults; the saved image brings the binding back.
  ORV::CInputManager next;
  ASSERT_TRUE(next.GetActionMaps().LoadActionMapFromText(kMapText, sizeof kMapText - 1, "GameActionMap", 4, 4));
  CKD_EngineInputActions nextInput(&next);
  nextInput.SetFilesReady();
  ASSERT_EQ(ORV::FindInputDataByName("KEYB_UP")->code, key(next));
  ASSERT_TRUE(nextInput.SetPrivateData("GameActionMap", 4, image.data(), size));
  EXPECT_EQ(ORV::FindInputDataByName("KEYB_Z")->code, key(next));
  // What cannot be: no such map or slot, no buffer, an image of another
  // size; the binding stays as it is.
  const struct {
    const char* map;
    int32_t index;
    bool buffer;
    uint32_t size;
  } refused[] = {{"NoSuchMap", 4, true, size}, {"GameActionMap", 2, true, size}, {nullptr, 4, true, size},
                 {"GameActionMap", 4, false, size}, {"GameActionMap", 4, true, size - 1}};
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << (r.map ? r.map : "null") << " " << r.index << " " << r.size);
    uint32_t got = 0;
    if (r.buffer && r.size == size) {
      EXPECT_FALSE(nextInput.GetPrivateDataSize(r.map, r.index, &got));
    }
    EXPECT_FALSE(nextInput.GetPrivateData(r.map, r.index, r.buffer ? image.data() : nullptr, r.size));
    EXPECT_FALSE(nextInput.SetPrivateData(r.map, r.index, r.buffer ? image.data() : nullptr, r.size));
  }
  EXPECT_EQ(ORV::FindInputDataByName("KEYB_Z")->code, key(next));
  CKD_EngineInputActions none(nullptr);
  EXPECT_FALSE(none.GetPrivateDataSize("GameActionMap", 4, &size));
}

}  // namespace
