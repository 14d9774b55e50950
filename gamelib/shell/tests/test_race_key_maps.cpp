// The shipped race key maps ("GameActionMap" for the keyboard and the first
// pad layout) as the engine evaluates them: each of the race's own buttons
// (pause, change view, look back, the information box) is reached by its
// key, every binding drives exactly its one action, and the keys the menus
// confirm with drive nothing in a race.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/InputActionMap.h"
#include "engine/runtime/InputData.h"
#include "engine/runtime/InputManager.h"
#include "gamelib/hud/overprints/CKD_OverprintAction.h"
#include "gamelib/shell/input/CKD_RacePageEngineInput.h"
#include "gamelib/shell/input/GameActions.h"
#include "orv/Hash.h"

namespace {

// The one button held down; everything else reads 0.
const char* g_pressed = nullptr;
int PressedState(const ORV::SInputDataFormat* button, int, const ORV::SInputButtonParameters*, void*) {
  return g_pressed && std::string(button->name) == g_pressed ? 127 : 0;
}

// A shipped map loaded into slot 0; false when it cannot be read or parsed.
bool LoadShipped(ORV::CInputActionMap& maps, const char* name) {
  std::ifstream file(std::string(SHIPPED_ACTION_MAPS) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string bytes = text.str();
  return file && !bytes.empty() &&
         maps.LoadActionMapFromText(bytes.c_str(), static_cast<unsigned>(bytes.size()), "GameActionMap", 0, 0);
}

// The actions the button drives, by name, in the game's action order.
std::string DrivenBy(ORV::CInputActionMap& maps, int id, const char* button) {
  g_pressed = button;
  maps.UpdateActions(&PressedState, nullptr);
  g_pressed = nullptr;
  std::string driven;
  for (int a = 0; a < Shell::kGameActionCount; ++a) {
    const ORV::SInputAction* action = maps.GetActionByHash(id, Shell::GetGameActionHash(a));
    if (action && action->value > 0) driven += std::string(driven.empty() ? "" : " ") + Shell::GetGameActionName(a);
  }
  maps.UpdateActions(&PressedState, nullptr);
  return driven;
}

TEST(RaceKeyMaps, EachButtonDrivesItsOneAction) {
  const struct {
    const char* file;
    const char* button;
    const char* actions;  // "" for none
  } cases[] = {
      {"JoyKeyboardScript.tml", "KEYB_ESCAPE", "GOTO_PAUSE"},
      {"JoyKeyboardScript.tml", "KEYB_C", "CAMERA_CYCLE"},
      {"JoyKeyboardScript.tml", "KEYB_B", "CAMERA_BACK"},
      {"JoyKeyboardScript.tml", "KEYB_I", "SHOW_RACE_INFO"},
      {"JoyKeyboardScript.tml", "KEYB_UP", "ACCELERATE"},
      {"JoyKeyboardScript.tml", "KEYB_NUMPAD2", "FRONTBRAKE"},
      {"JoyKeyboardScript.tml", "KEYB_Q", "CAMERA_LEFT"},
      // The menus' confirm and select keys: the grid page's button and the
      // results' confirm are pressed with them while a race runs.
      {"JoyKeyboardScript.tml", "KEYB_RETURN", ""},
      {"JoyKeyboardScript.tml", "KEYB_NUMPADENTER", ""},
      {"JoyKeyboardScript.tml", "KEYB_SPACE", ""},
      {"JoyGameScript1.tml", "JOY_BUTT_START", "GOTO_PAUSE"},
      {"JoyGameScript1.tml", "JOY_BUTT_BACK", "CAMERA_CYCLE"},
      {"JoyGameScript1.tml", "JOY_BUTT_LB", "CAMERA_BACK"},
      {"JoyGameScript1.tml", "JOY_DPAD_UP", "SHOW_RACE_INFO"},
      {"JoyGameScript1.tml", "JOY_BUTT_RT", "ACCELERATE"},
  };
  for (const auto& c : cases) {
    ORV::CInputActionMap maps;
    ASSERT_TRUE(LoadShipped(maps, c.file)) << c.file;
    const int id = maps.FindActionMap("GameActionMap", 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(DrivenBy(maps, id, c.button), c.actions) << c.file << " " << c.button;
  }
}

TEST(RaceKeyMaps, EveryRaceActionHasAKeyAndAPadButton) {
  for (const char* file : {"JoyKeyboardScript.tml", "JoyGameScript1.tml"}) {
    ORV::CInputActionMap maps;
    ASSERT_TRUE(LoadShipped(maps, file)) << file;
    const int id = maps.FindActionMap("GameActionMap", 0);
    // The alternative lean and body actions are the pads' second layouts'.
    for (int a = 0; a < Shell::kGameActionCount; ++a) {
      const std::string name = Shell::GetGameActionName(a);
      if (name.rfind("ALT_", 0) == 0) continue;
      EXPECT_TRUE(maps.ActionExist(id, Shell::GetGameActionHash(a))) << file << " " << name;
    }
  }
}

// The race's pages poll their buttons on their movie's frames, which come
// less often than the input's updates on a slow machine (or at half the
// rate of a fast one): a key that went down and up between two polls is
// still one press, then one release; a key held across polls is one press.
TEST(RaceKeyMaps, ARaceButtonTappedBetweenTwoPollsIsOnePress) {
  ORV::CInputManager manager;
  ASSERT_TRUE(LoadShipped(manager.GetActionMaps(), "JoyKeyboardScript.tml"));
  CKD_RacePageEngineInput input(&manager);
  const struct {
    const char* what;
    std::vector<const char*> updates;  // the key down in each input update
    int pollEvery;                     // the page polls after every n-th update
    std::vector<CKD_OverprintAction::EEvent> events;
  } cases[] = {
      {"a tap between two polls", {nullptr, "KEYB_ESCAPE", nullptr, nullptr, nullptr, nullptr}, 3,
       {CKD_OverprintAction::kPress, CKD_OverprintAction::kRelease}},
      {"two taps between two polls", {"KEYB_ESCAPE", nullptr, "KEYB_ESCAPE", nullptr, nullptr, nullptr}, 3,
       {CKD_OverprintAction::kPress, CKD_OverprintAction::kRelease}},
      {"a tap seen by the poll", {nullptr, "KEYB_ESCAPE", nullptr, nullptr}, 2,
       {CKD_OverprintAction::kPress, CKD_OverprintAction::kRelease}},
      {"let go and pressed again between polls",
       {"KEYB_ESCAPE", "KEYB_ESCAPE", nullptr, "KEYB_ESCAPE", nullptr, nullptr}, 2,
       {CKD_OverprintAction::kPress, CKD_OverprintAction::kPress, CKD_OverprintAction::kRelease}},
      {"another key", {nullptr, "KEYB_C", nullptr, nullptr}, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_OverprintAction pause("GOTO_PAUSE");
    g_pressed = nullptr;
    manager.GetActionMaps().UpdateActions(&PressedState, nullptr);
    pause.Open(&input, 0);
    std::vector<CKD_OverprintAction::EEvent> events;
    for (size_t u = 0; u < c.updates.size(); ++u) {
      g_pressed = c.updates[u];
      manager.GetActionMaps().UpdateActions(&PressedState, nullptr);
      if ((u + 1) % static_cast<size_t>(c.pollEvery) != 0) continue;
      // A slow page's frame: long enough that a held key would repeat.
      const CKD_OverprintAction::EEvent e = pause.Poll(&input, 0, 0.01f);
      if (e != CKD_OverprintAction::kNone) events.push_back(e);
    }
    g_pressed = nullptr;
    EXPECT_EQ(events, c.events);
  }
  // A key held when the page opens is not its press, however the polls fall.
  CKD_OverprintAction pause("GOTO_PAUSE");
  g_pressed = "KEYB_ESCAPE";
  manager.GetActionMaps().UpdateActions(&PressedState, nullptr);
  pause.Open(&input, 0);
  manager.GetActionMaps().UpdateActions(&PressedState, nullptr);
  EXPECT_EQ(pause.Poll(&input, 0, 0.01f), CKD_OverprintAction::kNone);
  g_pressed = nullptr;
  manager.GetActionMaps().UpdateActions(&PressedState, nullptr);
  EXPECT_EQ(pause.Poll(&input, 0, 0.01f), CKD_OverprintAction::kNone);
  EXPECT_EQ(pause.Poll(&input, 0, 0.01f), CKD_OverprintAction::kNone);
}

}  // namespace
