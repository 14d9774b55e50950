// Action maps: loading the XML files, the evaluation's combination rule,
// swaps, reloads, run-time changes and the binding image (private data).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ScratchMapFiles.h"
#include "engine/runtime/InputActionMap.h"
#include "engine/runtime/Keyboard.h"
#include "engine/runtime/Mouse.h"
#include "orv/Memory.h"
#include "orv/Hash.h"

namespace {

using namespace ORV;

// Exercises CInputActionMap through small XML texts: Map wraps action elements in a document, Load
// writes it to a new scratch file and loads it into maps, and the tests then read the actions by
// name hash, evaluate them or take their binary image. Buttons are pointers into the shared input
// table, so a binding is checked by comparing it with what Entry finds. Evaluation reads g_states
// through ScriptedState, and SetUp empties that map before a fixture test starts. Ids count up
// from 0 with successful loads, so the fixed ids in the checks depend on the order of loads.
const SInputDataFormat* Entry(const char* name) { return FindInputDataByName(name); }

// Button states by table name; everything else reads 0.
std::map<std::string, int> g_states;
// The name of the button alone decides; device, parameters and context are ignored. The button is
// dereferenced at once, so a binding must hold a table entry even when unbound. NULL is such an
// entry and reads 0 unless a test scripts it.
int ScriptedState(const SInputDataFormat* button, int, const SInputButtonParameters*, void*) {
  auto it = g_states.find(button->name);
  return it == g_states.end() ? 0 : it->second;
}

std::string Map(const std::string& actions, const std::string& rootName = "game") {
  return "<?xml version=\"1.0\"?>\n<MAP name=\"" + rootName + "\">" + actions + "</MAP>";
}

class ActionMaps : public ::testing::Test {
 protected:
  void SetUp() override { g_states.clear(); }
  bool Load(const std::string& text, const char* name = "game", int device = 0, int slot = 0) {
    const std::string path = files.Write("map" + std::to_string(++serial) + ".xml", text);
    return maps.LoadActionMap(path.c_str(), name, device, slot);
  }
  SInternalInputAction* Action(int id, const char* name) {
    return static_cast<SInternalInputAction*>(maps.GetActionByHash(id, Hash64(name)));
  }
  int Value(int id, const char* name) {
    SInputAction* a = maps.GetActionByHash(id, Hash64(name));
    // -999 lies outside the scripted states, so a missing action cannot pass for one that reads 0.
    return a ? a->value : -999;
  }
  std::vector<uint8_t> Image(int id) {
    uint32_t size = 0;
    EXPECT_TRUE(maps.GetPrivateData(id, nullptr, &size));
    std::vector<uint8_t> image(size);
    EXPECT_TRUE(maps.GetPrivateData(id, image.data(), &size));
    return image;
  }

  // Declared before maps, so it is built first and torn down last; its destructor deletes the
  // scratch files and puts the previous file system back.
  rt_test::ScratchMapFiles files;
  CInputActionMap maps;
  int serial = 0;
};

TEST(ButtonTable, HoldsTheCodesTheImagesStore) {
  const SInputDataFormat* table = GetInputDataTable();
  // In the keyboard part of the table the position equals the code. The codes are what the private
  // data images store, so moving an entry would give a stored binding another key.
  for (unsigned i = 0; i < kKeyboardKeyCount; ++i) {
    EXPECT_EQ(table[i].code, static_cast<int32_t>(i));
    EXPECT_EQ(table[i].kind, eInputData_Keyboard);
    EXPECT_EQ(std::strncmp(table[i].name, "KEYB_", 5), 0) << table[i].name;
  }
  struct Case {
    const char* name;
    int32_t code, kind;
  } cases[] = {{"KEYB_ESCAPE", 0, 0},      {"KEYB_LSHIFT", 41, 0},       {"KEYB_SPACE", 56, 0},
               {"KEYB_NUMPADENTER", 105, 0}, {"KEYB_MEDIASELECT", 143, 0}, {"MOUSE_BUTT_7", 10, 1},
               {"MOUSE_SCREEN_Y", 18, 1},  {"JOY_SLIDER_1", 63, 2},      {"JOY_BUTT_BACK", 11, 2},
               {"JOY_LSTICK_UP", 45, 2},   {"JOY_BUTT_15_A", 41, 2},     {"JOY_RZH", 53, 2},
               {"null", 255, 0}};
  for (const Case& c : cases) {
    const SInputDataFormat* e = Entry(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->code, c.code) << c.name;
    EXPECT_EQ(e->kind, c.kind) << c.name;
  }
  EXPECT_STREQ(table[kInputDataCount - 1].name, "NULL");
  // A code shared by several names finds the first; codes are per device kind.
  struct Lookup {
    int32_t code, kind;
    const char* name;  // null: no entry
  } lookups[] = {{6, eInputData_Pad, "JOY_POV_FORWARD"}, {11, eInputData_Pad, "JOY_BUTT_1"},
                 {11, eInputData_Keyboard, "KEYB_MINUS"}, {200, eInputData_Mouse, nullptr},
                 {6, 7, nullptr}};
  // The kind is part of the key: code 11 gives JOY_BUTT_1 for a pad and KEYB_MINUS for the
  // keyboard. Code 200 for the mouse and the kind 7 match no entry and must give null.
  for (const Lookup& l : lookups) {
    const SInputDataFormat* found = FindInputData(l.code, l.kind);
    if (!l.name) {
      EXPECT_EQ(found, nullptr) << l.code << "/" << l.kind;
      continue;
    }
    ASSERT_NE(found, nullptr) << l.name;
    EXPECT_STREQ(found->name, l.name);
  }
  EXPECT_EQ(Entry(""), nullptr);
  EXPECT_EQ(Entry(nullptr), nullptr);
}

TEST_F(ActionMaps, LoadingKeepsOnlyActionsWithButtons) {
  // An action without BUTTON is dropped; a map of only such loads nothing
  // and takes no id.
  EXPECT_FALSE(Load(Map("<ACTION name=\"a\"/><ACTION name=\"b\"><OTHER/></ACTION>")));
  EXPECT_FALSE(Load(Map("<ACTION name=\"a\"><BUTTON/></ACTION>")));  // a BUTTON without VALUE
  EXPECT_EQ(maps.GetNextId(), 0);
  const char* broken[] = {"", "<MAP", "<MAP><ACTION name=\"a\"><BUTTON><VALUE>KEYB_A</VALUE></BUTTON></MAP>",
                          "not xml at all", "<?xml version=\"1.0\"?>"};
  // The third text would yield a good action but for the missing end tag of ACTION, so a file that
  // breaks late must leave nothing behind either.
  for (const char* text : broken) EXPECT_FALSE(Load(text)) << text;
  EXPECT_FALSE(maps.LoadActionMap("/nonexistent/map.xml", "game", 0, 0));
  EXPECT_FALSE(maps.LoadActionMap(nullptr, "game", 0, 0));
  EXPECT_EQ(maps.GetNextId(), 0);
  EXPECT_EQ(maps.GetMapCount(), 0u);

  ASSERT_TRUE(Load(Map("<action name=\"keep\"><button><VALUE>KEYB_A</VALUE><value>KEYB_B</value></button></action>"
                       "<ACTION name=\"dropped\"/>"),
                   nullptr));
  EXPECT_EQ(maps.GetNextId(), 1);
  EXPECT_EQ(maps.FindActionMap("game", 0), 0);  // the root's name
  SInternalInputAction* keep = Action(0, "keep");
  ASSERT_NE(keep, nullptr);
  // ACTION and BUTTON are matched whatever their case, but the small-letter value element with
  // KEYB_B is passed over, so the one combination holds KEYB_A alone.
  ASSERT_EQ(keep->combinations.size(), 1u);
  ASSERT_EQ(keep->combinations[0].size(), 1u);  // VALUE compares exactly
  EXPECT_FALSE(maps.ActionExist(0, Hash64("dropped")));
}

// 200000 open elements could overrun the stack of a parser that calls itself per element, so the
// depth has to be checked on the raw text. The refusal must hold both for a file and for text in
// memory.
TEST_F(ActionMaps, DeepNestingIsRefusedBeforeParsing) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<A>";
  EXPECT_FALSE(Load(deep));
  EXPECT_FALSE(maps.LoadActionMapFromText(deep.c_str(), static_cast<unsigned>(deep.size()), "game", 0, 0));
  // Comments, declarations and quoted values do not count as nesting.
  std::string skipped = "<?xml version=\"1.0\"?><!DOCTYPE x><!-- <a><a><a> --><MAP>";
  // The hundred actions are siblings, so the depth does not pass four: MAP, ACTION, BUTTON and
  // VALUE. The quoted name contains the end of an empty tag, which would put the count out of step
  // if quotes were not skipped.
  for (int i = 0; i < 100; ++i) skipped += "<ACTION name=\"a/>b\" fTh='0.5' ><BUTTON><VALUE>KEYB_A</VALUE></BUTTON></ACTION>";
  skipped += "<E/><E /></MAP>";
  EXPECT_TRUE(Load(skipped));
}

TEST_F(ActionMaps, ButtonNamesIgnoreCaseAndFormCombinations) {
  ASSERT_TRUE(Load(Map("<ACTION name=\"quit\"><BUTTON><VALUE>keyb_escape</VALUE><VALUE>KEYB_LSHIFT</VALUE></BUTTON>"
                       "<BUTTON><VALUE>JOY_BUTT_START</VALUE></BUTTON></ACTION>")));
  SInternalInputAction* quit = Action(0, "quit");
  ASSERT_NE(quit, nullptr);
  ASSERT_EQ(quit->combinations.size(), 2u);
  ASSERT_EQ(quit->combinations[0].size(), 2u);
  EXPECT_EQ(quit->combinations[0][0], Entry("KEYB_ESCAPE"));
  EXPECT_EQ(quit->combinations[0][1], Entry("KEYB_LSHIFT"));
  EXPECT_EQ(quit->combinations[1][0], Entry("JOY_BUTT_START"));
  CGrowableArray<int> kinds;
  maps.GetActionMapDevices(0, kinds);
  // Three buttons give two kinds: the two keyboard keys count once, and the keyboard is listed
  // ahead of the pad.
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], eInputData_Keyboard);
  EXPECT_EQ(kinds[1], eInputData_Pad);
}

// The file gives iNoSense, fThRelease, fTh and vAxis, and the map must store them the other way
// round, in an order of its own, so a reader may go by position. vAxis is scaled to length one: 0
// 0 2 becomes 0 0 1.
TEST_F(ActionMaps, ParametersAreReadInTheirOrder) {
  ASSERT_TRUE(Load(Map("<ACTION name=\"steer\" iNoSense=\"-3\" fThRelease=\"0.25\" fTh=\"0.5\" vAxis=\"0 0 2\">"
                       "<BUTTON><VALUE>JOY_X</VALUE></BUTTON></ACTION>"
                       "<ACTION name=\"still\" vAxis=\"0 0 0\"><BUTTON><VALUE>JOY_Y</VALUE></BUTTON></ACTION>")));
  SInternalInputAction* steer = Action(0, "steer");
  ASSERT_NE(steer, nullptr);
  ASSERT_EQ(steer->parameters.size(), 4u);
  EXPECT_STREQ(steer->parameters[0].name.c_str(), "vAxis");
  EXPECT_FLOAT_EQ(steer->parameters[0].value.f[0], 0.0f);
  EXPECT_FLOAT_EQ(steer->parameters[0].value.f[1], 0.0f);
  EXPECT_FLOAT_EQ(steer->parameters[0].value.f[2], 1.0f);
  EXPECT_STREQ(steer->parameters[1].name.c_str(), "fTh");
  EXPECT_FLOAT_EQ(steer->parameters[1].value.f[0], 0.5f);
  EXPECT_STREQ(steer->parameters[2].name.c_str(), "fThRelease");
  EXPECT_FLOAT_EQ(steer->parameters[2].value.f[0], 0.25f);
  EXPECT_STREQ(steer->parameters[3].name.c_str(), "iNoSense");
  EXPECT_EQ(steer->parameters[3].value.i, -3);
  // A zero vector stays zero rather than becoming NaN.
  SInternalInputAction* still = Action(0, "still");
  ASSERT_EQ(still->parameters.size(), 1u);
  EXPECT_FLOAT_EQ(still->parameters[0].value.f[2], 0.0f);
}

// A combination is complete when each of its buttons reads other than 0, and its last button then
// gives the value. So KEYB_LSHIFT at 127 followed by KEYB_D at 50 gives 50, while KEYB_A at 127
// followed by KEYB_B at 0 gives nothing, which lets a later combination decide.
TEST_F(ActionMaps, EvaluationFollowsTheCombinationChain) {
  g_states = {{"KEYB_A", 127}, {"KEYB_B", 0}, {"KEYB_C", 127}, {"KEYB_D", 50}, {"KEYB_LSHIFT", 127}};
  struct Case {
    const char* buttons;
    int expected;
  } cases[] = {
      // A broken chain, then a complete later combination: its value.
      {"<BUTTON><VALUE>KEYB_A</VALUE><VALUE>KEYB_B</VALUE></BUTTON><BUTTON><VALUE>KEYB_C</VALUE></BUTTON>", 127},
      {"<BUTTON><VALUE>KEYB_A</VALUE><VALUE>KEYB_B</VALUE></BUTTON>", 0},
      // The last button of a complete combination gives the value.
      {"<BUTTON><VALUE>KEYB_LSHIFT</VALUE><VALUE>KEYB_D</VALUE></BUTTON>", 50},
      {"<BUTTON><VALUE>KEYB_D</VALUE></BUTTON><BUTTON><VALUE>KEYB_C</VALUE></BUTTON>", 127},
      // A name the table does not know, or an empty VALUE, never completes.
      {"<BUTTON><VALUE>KEYB_A</VALUE><VALUE>KEYB_TYPO</VALUE></BUTTON>", 0},
      {"<BUTTON><VALUE>KEYB_A</VALUE><VALUE></VALUE></BUTTON>", 0},
      {"<BUTTON><VALUE>KEYB_TYPO</VALUE></BUTTON>", 0},
      {"<BUTTON><VALUE>NULL</VALUE></BUTTON><BUTTON><VALUE>KEYB_D</VALUE></BUTTON>", 50},
  };
  for (const Case& c : cases) {
    CInputActionMap single;
    const std::string path = files.Write("eval" + std::to_string(++serial) + ".xml",
                                         Map(std::string("<ACTION name=\"act\">") + c.buttons + "</ACTION>"));
    // Loading must succeed even for KEYB_TYPO or an empty VALUE; such a button counts as present
    // and fails later, in the evaluation.
    ASSERT_TRUE(single.LoadActionMap(path.c_str(), "game", 0, 0)) << c.buttons;
    single.UpdateActions(&ScriptedState, nullptr);
    EXPECT_EQ(single.GetActionByHash(0, Hash64("act"))->value, c.expected) << c.buttons;
  }
}

// Ids here are 0 for game in slot 0, 1 for game in slot 1 and 2 for menu. A swap or reset moves
// slots between maps while the ids stay, so the checks ask FindActionMap which id now answers for
// a slot.
TEST_F(ActionMaps, SwapResetReloadAndUnload) {
  const std::string one = Map("<ACTION name=\"a\"><BUTTON><VALUE>KEYB_A</VALUE></BUTTON></ACTION>");
  const std::string two = Map("<ACTION name=\"b\"><BUTTON><VALUE>KEYB_B</VALUE></BUTTON></ACTION>");
  ASSERT_TRUE(Load(one, "game", 0, 0));
  ASSERT_TRUE(Load(one, "game", 1, 1));
  ASSERT_TRUE(Load(one, "menu", -1, 0));
  EXPECT_EQ(maps.FindActionMap("game", 0), 0);
  EXPECT_EQ(maps.FindActionMap("GAME", 0), -1);  // exact case
  EXPECT_EQ(maps.FindActionMap(nullptr, 0), -1);

  EXPECT_TRUE(maps.SwapActionMap("game", 0, 1));
  EXPECT_EQ(maps.FindActionMap("game", 0), 1);
  EXPECT_EQ(maps.FindActionMap("game", 1), 0);
  EXPECT_FALSE(maps.SwapActionMap("game", 0, 3));
  maps.ResetSwap("game");
  EXPECT_EQ(maps.FindActionMap("game", 0), 0);
  EXPECT_EQ(maps.FindActionMap("game", 1), 1);

  // A reload keeps the id, name, device and initial slot; the slot is new.
  EXPECT_TRUE(maps.ReloadActionMap(files.Write("two.xml", two).c_str(), 1, 2));
  EXPECT_EQ(maps.FindActionMap("game", 2), 1);
  EXPECT_EQ(maps.GetPhysicalDevice(1), 1);
  EXPECT_TRUE(maps.ActionExist(1, Hash64("b")));
  EXPECT_FALSE(maps.ActionExist(1, Hash64("a")));
  maps.ResetSwap("game");
  EXPECT_EQ(maps.FindActionMap("game", 1), 1);
  EXPECT_FALSE(maps.ReloadActionMap(files.Write("bad.xml", "<MAP>").c_str(), 1, 1));
  EXPECT_TRUE(maps.ActionExist(1, Hash64("b")));  // a failed reload keeps the map
  EXPECT_FALSE(maps.ReloadActionMap(files.Write("two.xml", two).c_str(), 7, 0));
  EXPECT_FALSE(maps.ReloadActionMap(files.Write("two.xml", two).c_str(), "nothing", 0));
  EXPECT_TRUE(maps.ReloadActionMap(files.Write("two.xml", two).c_str(), "menu", 0));
  // -1 is menu's own device as well as the answer for an unknown id, so this check cannot tell the
  // two apart by itself; the successful reload above shows that the map is there.
  EXPECT_EQ(maps.GetPhysicalDevice(2), -1);

  // Ids are never used again.
  EXPECT_TRUE(maps.UnloadActionMap("game", 0));
  EXPECT_FALSE(maps.UnloadActionMap("game", 0));
  EXPECT_EQ(maps.GetPhysicalDevice(0), -1);
  EXPECT_EQ(maps.GetActionByHash(0, Hash64("a")), nullptr);
  ASSERT_TRUE(Load(one, "game", 0, 0));
  // The new map gets 3 although 0 is free again, so an id kept from before the unload cannot come
  // to mean another map.
  EXPECT_EQ(maps.FindActionMap("game", 0), 3);
  EXPECT_EQ(maps.GetPhysicalDevice(1), 1);  // the others are still found
  EXPECT_EQ(maps.GetPhysicalDevice(2), -1);
  EXPECT_EQ(maps.GetPhysicalDevice(-1), -1);
  EXPECT_EQ(maps.GetPhysicalDevice(4), -1);
}

TEST_F(ActionMaps, ChangeInputActionReplacesTheCombinations) {
  ASSERT_TRUE(Load(Map("<ACTION name=\"fire\"><BUTTON><VALUE>KEYB_A</VALUE></BUTTON></ACTION>")));
  // The pointer leads to the action's own list, so the change made below is seen through it
  // without another lookup.
  CGrowableArray<SInputButton>* found = maps.FindInputAction("game", Hash64("fire"), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(maps.FindInputAction("game", Hash64("fire"), 1), nullptr);
  CGrowableArray<SInputButton> change;
  SInputButton combination;
  combination.push_back(Entry("KEYB_C"));
  combination.push_back(nullptr);  // held as the unbound entry
  change.push_back(combination);
  EXPECT_TRUE(maps.ChangeInputAction("game", Hash64("fire"), 0, change));
  EXPECT_FALSE(maps.ChangeInputAction("game", Hash64("none"), 0, change));
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0][0], Entry("KEYB_C"));
  EXPECT_EQ((*found)[0][1], Entry("NULL"));
  g_states = {{"KEYB_C", 127}};
  maps.UpdateActions(&ScriptedState, nullptr);
  // KEYB_C reads 127, but the unbound entry after it reads 0, and so the combination stays
  // incomplete.
  EXPECT_EQ(Value(0, "fire"), 0);
}

// Maps of one name told apart by their slot; lookups by id over a list
// with gaps left by unloading.
TEST_F(ActionMaps, SameNamedMapsAreToldApartBySlotAndIdsOfUnloadedMapsStayGone) {
  const std::string fire = Map("<ACTION name=\"fire\"><BUTTON><VALUE>KEYB_A</VALUE></BUTTON></ACTION>");
  ASSERT_TRUE(Load(fire, "game", 0, 0));  // id 0
  ASSERT_TRUE(Load(fire, "game", 1, 1));  // id 1
  CGrowableArray<SInputButton> toC(1);
  toC[0].push_back(Entry("KEYB_C"));
  // Reads the first button without checks, so it may be used only while fire has a combination.
  const auto first = [&](int id) { return Action(id, "fire")->combinations[0][0]; };

  ASSERT_TRUE(maps.ChangeInputAction("game", Hash64("fire"), 1, toC));
  EXPECT_EQ(first(1), Entry("KEYB_C"));
  EXPECT_EQ(first(0), Entry("KEYB_A")) << "the map of the other slot is untouched";
  // After a swap the same call reaches the other map.
  ASSERT_TRUE(maps.SwapActionMap("game", 0, 1));
  CGrowableArray<SInputButton> toD(1);
  toD[0].push_back(Entry("KEYB_D"));
  ASSERT_TRUE(maps.ChangeInputAction("game", Hash64("fire"), 1, toD));
  EXPECT_EQ(first(0), Entry("KEYB_D"));
  EXPECT_EQ(first(1), Entry("KEYB_C"));
  // Names compare with their case; an empty list leaves no combination.
  EXPECT_FALSE(maps.ChangeInputAction("Game", Hash64("fire"), 1, toC));
  EXPECT_EQ(first(0), Entry("KEYB_D"));
  ASSERT_TRUE(maps.ChangeInputAction("game", Hash64("fire"), 1, CGrowableArray<SInputButton>()));
  EXPECT_EQ(Action(0, "fire")->combinations.size(), 0u);
  EXPECT_STREQ(Action(0, "fire")->name.c_str(), "fire");

  // Ids 2 to 5; then 0 and 3 go. Every id is found by the search over the
  // rest, the gone ones by none, the reload included.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Load(fire, ("more" + std::to_string(i)).c_str()));
  ASSERT_TRUE(maps.UnloadActionMap("game", 1));  // id 0, swapped onto slot 1
  ASSERT_TRUE(maps.UnloadActionMap("more1", 0));  // id 3
  const std::string other = files.Write("other.xml", Map("<ACTION name=\"b\"><BUTTON><VALUE>KEYB_B</VALUE></BUTTON></ACTION>"));
  // The range runs one past both ends of the ids handed out, 0 to 5, and covers the gaps at 0 and
  // 3. The order of the checks matters: fire has to be looked for before the reload replaces it by
  // b. A reload for id 0 that hit map 1 would show on the next pass, where fire would be missing.
  for (int id = -1; id <= 6; ++id) {
    const bool loaded = id == 1 || id == 2 || id == 4 || id == 5;
    EXPECT_EQ(maps.ActionExist(id, Hash64("fire")), loaded) << id;
    EXPECT_EQ(maps.ReloadActionMap(other.c_str(), id, 0), loaded) << id;
    EXPECT_EQ(maps.ActionExist(id, Hash64("b")), loaded) << id;
  }
  EXPECT_EQ(maps.GetMapCount(), 4u);
}

// An action takes 4 bytes for the name length, the name with its zero, 8 for the hash and 4 for
// the combination count; a combination takes 4, and 8 more per button. With the 4 of the action
// count that makes 92 bytes here.
TEST_F(ActionMaps, PrivateDataRoundTrip) {
  ASSERT_TRUE(Load(Map("<ACTION name=\"brake\"><BUTTON><VALUE>KEYB_DOWN</VALUE></BUTTON>"
                       "<BUTTON><VALUE>JOY_BUTT_LT</VALUE><VALUE>JOY_BUTT_A</VALUE></BUTTON></ACTION>"
                       "<ACTION name=\"pause\"><BUTTON><VALUE>KEYB_TYPO</VALUE></BUTTON></ACTION>")));
  uint32_t size = 0;
  EXPECT_FALSE(maps.GetPrivateData(0, nullptr, nullptr));
  EXPECT_FALSE(maps.GetPrivateData(5, nullptr, &size));
  ASSERT_TRUE(maps.GetPrivateData(0, nullptr, &size));
  // 4 + brake (4 + 6 + 8 + 4 + (4 + 8) + (4 + 16)) + pause (4 + 6 + 8 + 4 + (4 + 8))
  EXPECT_EQ(size, 4u + 54u + 34u);
  std::vector<uint8_t> image(size + 1);
  uint32_t wrong = size + 1;
  EXPECT_FALSE(maps.GetPrivateData(0, image.data(), &wrong));
  ASSERT_TRUE(maps.GetPrivateData(0, image.data(), &size));
  EXPECT_EQ(image[0], 2);
  EXPECT_EQ(image[4], 6);  // "brake" and its zero
  EXPECT_STREQ(reinterpret_cast<const char*>(&image[8]), "brake");

  const std::vector<uint8_t> before = Image(0);
  EXPECT_TRUE(maps.SetPrivateData(0, image.data(), size));
  EXPECT_EQ(Image(0), before);
  // The unknown name comes back as the unbound entry instead of being left out, so pause keeps its
  // combination through the round trip.
  EXPECT_EQ(Action(0, "pause")->combinations[0][0], Entry("NULL"));
  // One byte too many.
  EXPECT_FALSE(maps.SetPrivateData(0, image.data(), size + 1));
  EXPECT_FALSE(maps.SetPrivateData(3, image.data(), size));
  EXPECT_FALSE(maps.SetPrivateData(0, nullptr, size));
}

// Offsets in the image of the map below: 0 count, 4 name length, 8 "brake",
// 14 hash, 22 combination count, 26 button count, 30 code, 34 kind.
TEST_F(ActionMaps, PrivateDataIsCheckedWholeBeforeItIsTaken) {
  ASSERT_TRUE(Load(Map("<ACTION name=\"brake\"><BUTTON><VALUE>KEYB_DOWN</VALUE></BUTTON></ACTION>"
                       "<ACTION name=\"gas\"><BUTTON><VALUE>KEYB_UP</VALUE></BUTTON></ACTION>")));
  const std::vector<uint8_t> original = Image(0);
  ASSERT_EQ(original.size(), 4u + 34u + 32u);
  // Writes the low byte first, as the image stores its numbers. At offset 8 the value 0x00617262
  // becomes the bytes b, r, a and zero, which ends the name early.
  auto put = [](std::vector<uint8_t>& image, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The huge counts would slip through a check that multiplies in 32 bits: 0x40000000 combinations
  // of 4 bytes and 0x20000000 buttons of 8 bytes both come to 2^32, which wraps to 0. Code 144 is
  // one past KEYB_MEDIASELECT at 143.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } refused[] = {
      {"action count", 0, 3},          {"name length beyond the image", 4, 0xFFFFFFF0u},
      {"name length zero", 4, 0},      {"name length without its zero", 4, 5},
      {"zero inside the name", 8, 0x00617262},  // "bra\0"
      {"combination count huge", 22, 0x40000000u}, {"button count huge", 26, 0x20000000u},
      {"unknown code", 30, 144},       {"unknown kind", 34, 3},
      {"second action's button unknown", 4 + 34 + 28, 9},  // gas: its kind
  };
  for (const Case& c : refused) {
    std::vector<uint8_t> image = original;
    put(image, c.at, c.value);
    EXPECT_FALSE(maps.SetPrivateData(0, image.data(), static_cast<uint32_t>(image.size()))) << c.what;
    EXPECT_EQ(Image(0), original) << c.what;  // nothing taken over
  }
  // A sound image is taken over whole: brake now on KEYB_SPACE.
  std::vector<uint8_t> image = original;
  // Offset 30 is brake's code and 56 is KEYB_SPACE; the kind at 34 stays keyboard, so the pair
  // names a known entry.
  put(image, 30, 56);
  ASSERT_TRUE(maps.SetPrivateData(0, image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_EQ(Action(0, "brake")->combinations[0][0], Entry("KEYB_SPACE"));
  // Every shorter image is refused.
  for (size_t n = 0; n < image.size(); ++n) EXPECT_FALSE(maps.SetPrivateData(0, image.data(), static_cast<uint32_t>(n)));
}

// The settings save keeps the image of a map the player rebound: "gas" with
// its two default keys rebound to the one key T. The next start loads the
// defaults again and hands the image back, which must bring T back; an
// image of other actions is refused.
TEST_F(ActionMaps, PrivateDataOfARebindingComesBackOverTheDefaults) {
  const std::string defaults = Map("<ACTION name=\"gas\"><BUTTON><VALUE>KEYB_UP</VALUE></BUTTON>"
                                   "<BUTTON><VALUE>KEYB_W</VALUE></BUTTON></ACTION>"
                                   "<ACTION name=\"brake\"><BUTTON><VALUE>KEYB_DOWN</VALUE></BUTTON></ACTION>");
  ASSERT_TRUE(Load(defaults));
  CGrowableArray<SInputButton> t(1);
  t[0].push_back(Entry("KEYB_T"));
  ASSERT_TRUE(maps.ChangeInputAction("game", Hash64("gas"), 0, t));
  const std::vector<uint8_t> rebound = Image(0);

  ASSERT_TRUE(maps.ReloadActionMap(files.Write("defaults.xml", defaults).c_str(), "game", 0));
  ASSERT_EQ(Action(0, "gas")->combinations.size(), 2u);
  // The image has one combination for gas where the map now has two; the number of combinations
  // may differ, as long as the actions are the same.
  ASSERT_TRUE(maps.SetPrivateData(0, rebound.data(), static_cast<uint32_t>(rebound.size())));
  ASSERT_EQ(Action(0, "gas")->combinations.size(), 1u);
  EXPECT_EQ(Action(0, "gas")->combinations[0][0], Entry("KEYB_T"));
  EXPECT_EQ(Image(0), rebound);

  // This map also has two actions and starts with gas, so neither the count nor the first name
  // gives it away; steer in place of brake must cause the refusal.
  ASSERT_TRUE(Load(Map("<ACTION name=\"gas\"><BUTTON><VALUE>KEYB_UP</VALUE></BUTTON></ACTION>"
                       "<ACTION name=\"steer\"><BUTTON><VALUE>KEYB_LEFT</VALUE></BUTTON></ACTION>"),
                   "other"));
  const int other = maps.FindActionMap("other", 0);
  const std::vector<uint8_t> before = Image(other);
  EXPECT_FALSE(maps.SetPrivateData(other, rebound.data(), static_cast<uint32_t>(rebound.size())));
  EXPECT_EQ(Image(other), before);
}

}  // namespace

namespace {

using namespace ORV;

TEST_F(ActionMaps, TheSameFileLoadedTwiceGivesTwoMapsFoundInLoadOrder) {
  const std::string text = Map("<ACTION name=\"a\"><BUTTON><VALUE>KEYB_A</VALUE></BUTTON></ACTION>");
  const std::string path = files.Write("twice.xml", text);
  ASSERT_TRUE(maps.LoadActionMap(path.c_str(), "twice", 0, 0));
  ASSERT_TRUE(maps.LoadActionMap(path.c_str(), "twice", 0, 0));
  // Both maps share name and slot, and the lookup gives the one loaded first; the second can still
  // be reached by its id 1.
  EXPECT_EQ(maps.FindActionMap("twice", 0), 0);
  EXPECT_TRUE(maps.ActionExist(1, Hash64("a")));
  // Reload by name reaches the first; the second keeps its actions.
  const std::string other = files.Write("other.xml", Map("<ACTION name=\"b\"><BUTTON><VALUE>KEYB_B</VALUE></BUTTON></ACTION>"));
  EXPECT_TRUE(maps.ReloadActionMap(other.c_str(), "twice", 0));
  EXPECT_TRUE(maps.ActionExist(0, Hash64("b")));
  EXPECT_TRUE(maps.ActionExist(1, Hash64("a")));
}

TEST(InputDeviceObjects, WithoutADeviceLayerTheyStayInactiveAndTerminateSafely) {
  CKeyboard* keyboard = GMemNew<CKeyboard>(gmem, __FILE__, __LINE__, __func__);
  CMouse* mouse = GMemNew<CMouse>(gmem, __FILE__, __LINE__, __func__);
  // The new object starts with one reference, which belongs to the test and is given back by
  // Release below; the object comes from gmem, so it is not deleted directly.
  EXPECT_EQ(keyboard->GetRefCounter(), 1);
  EXPECT_FALSE(keyboard->Initialize());
  EXPECT_FALSE(mouse->Initialize());
  // Terminate must succeed although Initialize failed, so a caller can clean up without
  // remembering how far it got.
  EXPECT_TRUE(keyboard->Terminate());
  EXPECT_TRUE(mouse->Terminate());
  EXPECT_FALSE(keyboard->IsActive());
  EXPECT_FALSE(mouse->IsActive());
  keyboard->Release();
  mouse->Release();
}

}  // namespace
