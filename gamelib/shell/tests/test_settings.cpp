// Game settings: defaults from the settings store and the mixer, the volume
// and language application, controller scripts, the save walk and damaged
// saves, the input-device switcher and the mixer's two setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "gamelib/shell/input/CKD_InputDeviceSwitcher.h"
#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/input/GameActions.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/ShellTestEnv.h"
#include "orv/Hash.h"

namespace {

// Runs the settings against recording fakes: the launcher fake supplies the stored values, the
// sound fake a mixer, the input fake the private binding data, and one shared log keeps the calls
// in order. A test usually sets the fakes, builds the settings, clears the log, makes a call and
// compares the log or the getters. Save walks go through an image in memory that the same or a
// second settings object reads back. The input-device switcher is a singleton that outlives a
// test, so its device is put back before each one.
class Settings : public shelltest::ShellEnv {
 protected:
  void SetUp() override {
    shelltest::ShellEnv::SetUp();
    CKD_InputDeviceSwitcher::GetInstance().SwapDevice(0);
    // Cleared last, so that nothing the setup did counts among a test's expected calls.
    fakes.log.calls.clear();
  }
  // The constructor reads the fakes as they stand at that moment, so a test changes them first and
  // then builds new settings.
  std::unique_ptr<CVOSSettings> Make() { return std::make_unique<CVOSSettings>(); }
  // GetSize fixes the length of the image and Save has to fill it exactly; a different written
  // count would mean that the two disagree about the layout.
  std::vector<uint8_t> Save(CVOSSettings& s) {
    std::vector<uint8_t> image(s.GetSize(0));
    uint32_t written = 0;
    EXPECT_TRUE(s.Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
    EXPECT_EQ(written, image.size());
    return image;
  }
  // Every configuration's game map has private data to save.
  void GiveBindings() {
    // Sizes run from 16 to 20 bytes and fill values from 0xA0 to 0xA4, so a binding restored to
    // the wrong configuration differs in both length and content.
    for (int i = 0; i <= 4; ++i)
      fakes.input.privateData[shelltest::FakeInput::Key("GameActionMap", i)] =
          std::vector<uint8_t>(16 + i, static_cast<uint8_t>(0xA0 + i));
  }
};

TEST_F(Settings, DefaultsComeFromTheSettingsStoreAndTheMixer) {
  // Languages 0, 1 and 4 are taken as stored, 7 falls back to 0, and the last row's 3 is ignored
  // because the store has no language. Sample counts 2, 4 and 6 become levels 1, 2 and 3, while 8
  // and 0 both give level 0.
  struct Case {
    bool hasLanguage;
    uint32_t language, multisample;
    uint8_t wantLanguage;
    int32_t wantLevel;
  } cases[] = {{true, 0, 2, 0, 1}, {true, 1, 4, 1, 2}, {true, 4, 6, 4, 3}, {true, 7, 8, 0, 0}, {false, 3, 0, 0, 0}};
  for (const Case& c : cases) {
    fakes.launcher.hasLanguage = c.hasLanguage;
    fakes.launcher.language = c.language;
    fakes.launcher.multisample = c.multisample;
    auto s = Make();
    EXPECT_EQ(s->GetCurrent().m_uLanguage, c.wantLanguage) << c.language;
    EXPECT_EQ(s->GetApplied().m_uLanguage, c.wantLanguage);
    EXPECT_EQ(s->GetMultiSampleLevel(), c.wantLevel) << c.multisample;
    // With no stored record the graphics switches all start on.
    for (int g = 0; g < CVOSSettings::kGraphicsSwitches; ++g) EXPECT_TRUE(s->GetGraphicsSwitch(g));
  }

  // The record's zero words clear their switches; no wet effects, no wet detail.
  fakes.launcher.hasRecord = true;
  // Starts from an empty record, so that the three words set below are the ones that keep a switch
  // on.
  fakes.launcher.record = SGameSettings{};
  fakes.launcher.record.Fog = 1;
  fakes.launcher.record.Bloom = 1;
  fakes.launcher.record.MotionBlur = 1;
  auto s = Make();
  // The three words set above come out as switches 0, 3 and 6; the other five read as off.
  const bool want[8] = {true, false, false, true, false, false, true, false};
  for (int g = 0; g < 8; ++g) EXPECT_EQ(s->GetGraphicsSwitch(g), want[g]) << g;

  // Volumes in tenths of the mixer's references, the speakers from the store
  // (the references set past the call log).
  fakes.sound.mixer.CKD_Mixer::SetMasterVolumeRef(0, 0.8f);
  // Naming CKD_Mixer in the call picks that class's own setter without virtual dispatch, which is
  // how it stays out of the log.
  fakes.sound.mixer.CKD_Mixer::SetMasterVolumeRef(1, 0.5f);
  fakes.sound.mixer.CKD_Mixer::SetMasterVolumeRef(4, 0.3f);
  s = Make();
  // References 0.8, 0.5 and 0.3 of categories 0, 1 and 4 read back as 8, 5 and 3 tenths. Volumes 2
  // and 3 are pinned at 5 and 0 as well, though this test sets no reference for categories 2 and
  // 3.
  const uint8_t volumes[5] = {8, 5, 5, 0, 3};
  for (int v = 0; v < 5; ++v) EXPECT_EQ(s->GetVolume(v), volumes[v]) << v;
  EXPECT_EQ(s->GetSpeakerConfiguration(), 2);
  EXPECT_EQ(s->GetCurrent().m_iOption15, 7);
  // The applied offsets start at -1 while the current block holds 0, so the two blocks are not
  // equal at first. A commit copies the 0 over, which the commit test below checks.
  EXPECT_EQ(s->GetApplied().m_iScreenOffsetX, -1);
  EXPECT_EQ(s->GetApplied().m_iScreenOffsetY, -1);
  fakes.launcher.hasSpeakers = false;
  // A store without speakers gives configuration 1, which differs from the 0 expected below when
  // there is no mixer at all.
  EXPECT_EQ(Make()->GetSpeakerConfiguration(), 1);

  // Without an audio manager the volumes and speakers stay zero.
  fakes.sound.hasMixer = false;
  s = Make();
  for (int v = 0; v < 5; ++v) EXPECT_EQ(s->GetVolume(v), 0);
  EXPECT_EQ(s->GetSpeakerConfiguration(), 0);
}

TEST_F(Settings, ApplySettingsSetsReferencesThenGainsOnceAndASecondCallChangesNothing) {
  auto s = Make();
  s->SetVolume(1, 7);
  fakes.log.calls.clear();
  s->ApplySettings();
  // Seven tenths become 0.70. Categories 1, 4, 3 and 5 get their four references first and their
  // four gains after that, and category 2 follows with a pair of its own. The comparison is of the
  // whole list, so a changed order fails too.
  const std::vector<std::string> want = {"Mixer.SetMasterVolumeRef 1 0.70", "Mixer.SetMasterVolumeRef 4 0.70",
                                         "Mixer.SetMasterVolumeRef 3 0.70", "Mixer.SetMasterVolumeRef 5 0.70",
                                         "Mixer.SetMasterVolume 1 0.70",    "Mixer.SetMasterVolume 4 0.70",
                                         "Mixer.SetMasterVolume 3 0.70",    "Mixer.SetMasterVolume 5 0.70",
                                         "Mixer.SetMasterVolumeRef 2 0.70", "Mixer.SetMasterVolume 2 0.70"};
  std::vector<std::string> mixerCalls;
  // The log is shared by the fakes, so the mixer's calls are picked out before the lists are
  // compared.
  for (const std::string& c : fakes.log.calls)
    if (c.rfind("Mixer.", 0) == 0) mixerCalls.push_back(c);
  EXPECT_EQ(mixerCalls, want);
  // Checks the effect as well as the calls: gain and reference of categories 1 to 5 both end at
  // 0.7.
  for (int c = 1; c <= 5; ++c) {
    EXPECT_FLOAT_EQ(fakes.sound.mixer.GetCategory(c)->m_fVolume, 0.7f);
    EXPECT_FLOAT_EQ(fakes.sound.mixer.GetCategory(c)->m_fReference, 0.7f);
  }
  EXPECT_EQ(fakes.sound.mixer.GetSpeakerConfiguration(), 2);
  fakes.log.calls.clear();
  // The volumes still match what was applied last, so a repeat makes no mixer call.
  s->ApplySettings();
  EXPECT_EQ(fakes.log.Count("Mixer."), 0);
}

TEST_F(Settings, LanguageSelectsItsRecordOfTheLanguageFile) {
  // Values 0 to 4 each select a folder of their own; 7 is outside them and selects the same folder
  // as 0.
  struct Case {
    int32_t language;
    const char* folder;
  } cases[] = {{0, "ENG"}, {1, "ITA"}, {2, "FRA"}, {3, "GER"}, {4, "SPA"}, {7, "ENG"}};
  for (const Case& c : cases) {
    // Emptied for each case, so that the folder left by the previous one cannot pass for this
    // one's result.
    SetLanguageFolder("");
    fakes.launcher.language = static_cast<uint32_t>(c.language);
    // Building the settings is enough to set the folder; no setter is called here.
    auto s = Make();
    EXPECT_EQ(LanguageFolder(), c.folder) << c.language;
  }

  // A change applies the language once: folder, page texts, the RAM drive's texts.
  auto s = Make();
  // The construction applied a language already, so its calls are dropped before the change is
  // counted.
  fakes.log.calls.clear();
  s->SetLanguage(2);
  EXPECT_EQ(LanguageFolder(), "FRA");
  EXPECT_TRUE(s->HasLanguageChanged());
  EXPECT_EQ(fakes.log.calls, (std::vector<std::string>{"Menu.RefreshPageTexts", "RamDrive.DropCategory 3"}));
  // Language 2 is current by now, so the log stays at the two calls of the first change.
  s->SetLanguage(2);
  EXPECT_EQ(fakes.log.calls.size(), 2u);
  // The report count keeps running across tests, so the difference is checked and not the value.
  const unsigned reports = Shell::GetReportCount();
  s->SetLanguage(12);  // reported, read as English
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
  EXPECT_EQ(s->GetCurrent().m_uLanguage, 0);
  EXPECT_EQ(LanguageFolder(), "ENG");

  // A file without the record, or no file, leaves the folder alone.
  Write("Data/loc_e.dat", shelltest::LanguageFile(2));
  fakes.launcher.language = 1;
  // No language selects this name, so it survives only if the settings did not write the folder.
  SetLanguageFolder("KEEP");
  Make();
  EXPECT_EQ(LanguageFolder(), "KEEP");
  std::remove("Data/loc_e.dat");
  Make();
  EXPECT_EQ(LanguageFolder(), "KEEP");
}

// The application applies the settings before its menu player starts: the
// language still takes effect, with no page to refresh yet.
TEST_F(Settings, LanguageAppliesBeforeTheMenuPlayerStarts) {
  // Copies the present neighbours and takes out just the menu player. The RAM drive stays, and its
  // call is still expected below.
  Shell::SNeighbours set = Shell::Neighbours();
  set.menuPlayer = nullptr;
  Shell::CScopedNeighbours scope(set);
  ASSERT_EQ(Shell::Neighbours().menuPlayer, nullptr);
  auto s = Make();
  fakes.log.calls.clear();
  s->SetLanguage(2);
  EXPECT_EQ(LanguageFolder(), "FRA");
  EXPECT_EQ(fakes.log.calls, (std::vector<std::string>{"RamDrive.DropCategory 3"}));
}

TEST_F(Settings, ControllerScriptsLoadInOrderAndRumbleFollowsEachConfiguration) {
  auto s = Make();
  // Marks one configuration for each check: pad 1 gets another script and pad 3 loses its rumble,
  // so a value taken from the wrong configuration shows up. The digit counts from zero: 2 loads
  // JoyGameScript3, and the untouched pads load JoyGameScript1.
  s->GetCurrent().m_oControllers.GetConfig(1)->m_uScriptDigit = 2;
  s->GetCurrent().m_oControllers.GetConfig(3)->m_bRumbleOff = true;
  fakes.log.calls.clear();
  s->LoadControllerScripts(3);
  std::vector<std::string> want;
  // For each pad the menu script loads before the game script. Configuration 4 is the keyboard and
  // has a game script only, so it is added after the loop.
  for (int pad = 0; pad < 4; ++pad) {
    want.push_back("Input.LoadActionMap Data\\JoyMenuScript.tml PLYX_MENU_SCRIPT " + std::to_string(pad) + " " +
                   std::to_string(pad));
    want.push_back(std::string("Input.LoadActionMap Data\\JoyGameScript") + (pad == 1 ? "3" : "1") +
                   ".tml GameActionMap " + std::to_string(pad) + " " + std::to_string(pad));
  }
  want.push_back("Input.LoadActionMap Data\\JoyKeyboardScript.tml GameActionMap 4 4");
  // The two swaps end on device 4, so loading the scripts leaves the keyboard as the active
  // device. A test that wants a pad has to swap after the load.
  want.push_back("Input.SwapDevice GameActionMap 0 0");
  want.push_back("Input.SwapDevice GameActionMap 0 4");
  want.push_back("Input.LoadActionMap Data\\OrbitScript.tml OrbitScript 0 0");
  EXPECT_EQ(fakes.log.calls, want);
  // Loading also writes the map name and index into each configuration, the same pair the fake's
  // private data is keyed by.
  for (uint8_t i = 0; i <= 4; ++i) {
    EXPECT_STREQ(s->GetCurrent().m_oControllers.GetConfig(i)->m_szActionMap, "GameActionMap");
    EXPECT_EQ(s->GetCurrent().m_oControllers.GetConfig(i)->m_iActionMapIndex, i);
  }
  EXPECT_EQ(CKD_InputDeviceSwitcher::GetInstance().GetDevice(), 4);

  fakes.log.calls.clear();
  // The last number in the log is the inverse of m_bRumbleOff: pad 3 has the flag set and gets 0,
  // the others get 1.
  for (uint8_t i = 0; i <= 4; ++i) s->SetRumble(i);
  EXPECT_EQ(fakes.log.calls,
            (std::vector<std::string>{"Input.EnableMotors 0 1", "Input.EnableMotors 1 1", "Input.EnableMotors 2 1",
                                      "Input.EnableMotors 3 0", "Input.EnableMotors 4 1"}));

  // A digit no script has reads script 1; the name never leaves the folder.
  char name[64];
  CVOSSettings::GameScriptName(200, name, sizeof name);
  EXPECT_STREQ(name, "Data\\JoyGameScript1.tml");

  fakes.log.calls.clear();
  // The list opens and closes with a swap to the active device, so configuration i is reloaded at
  // entry i + 1: pad 1 at entry 2 with its own script 3, and the keyboard at entry 5.
  CKD_InputDeviceSwitcher::GetInstance().ReloadGameScripts();
  EXPECT_EQ(fakes.log.calls.front(), "Input.SwapDevice GameActionMap 0 4");
  EXPECT_EQ(fakes.log.calls[2], "Input.ReloadActionMap Data\\JoyGameScript3.tml GameActionMap 1");
  EXPECT_EQ(fakes.log.calls[5], "Input.ReloadActionMap Data\\JoyKeyboardScript.tml GameActionMap 4");
  EXPECT_EQ(fakes.log.calls.back(), "Input.SwapDevice GameActionMap 0 4");
}

TEST_F(Settings, SaveWalkRoundTripRestoresOptionsVolumesAndBindings) {
  auto a = Make();
  a->LoadControllerScripts(3);
  GiveBindings();
  // The edit is made on a copy, so that SetCurrent still has the old block to compare with when it
  // decides on the changed flag.
  CVOSSettings::SGameSettings block = a->GetCurrent();
  block.m_uOption1 = 3;
  block.m_uOption4 = 4;
  block.m_uOption5 = 5;
  block.m_uOption6 = 6;
  // Neither offset fits in one byte, and the negative one shows that the sign survives the save.
  block.m_iScreenOffsetX = -700;
  block.m_iScreenOffsetY = 800;
  block.m_abOptions10[4] = true;
  block.m_iOption15 = 15;
  block.m_iOption16 = -16;
  block.m_bOption17 = false;
  block.m_oControllers.GetConfig(2)->m_uScriptDigit = 1;
  block.m_oControllers.GetConfig(2)->m_bRumbleOff = true;
  block.m_oControllers.GetConfig(2)->m_uFlags = 0x12345678;
  a->SetCurrent(block);
  EXPECT_TRUE(a->GetCurrent().m_bChanged);
  // Gives 2 to 6, which are distinct and within 0 to 10, so swapped volumes would show and none is
  // clamped.
  for (int v = 0; v < 5; ++v) a->SetVolume(v, static_cast<uint8_t>(v + 2));
  // Loading the scripts in the second object selects device 4, so a 1 found after the load can
  // only come from the image.
  CKD_InputDeviceSwitcher::GetInstance().SwapDevice(1);
  const std::vector<uint8_t> image = Save(*a);
  const auto bindings = fakes.input.privateData;

  // Emptied after the copy was taken, so the bindings compared at the end must have been written
  // back by the load.
  fakes.input.privateData.clear();
  auto b = Make();
  b->LoadControllerScripts(3);
  // Drops the calls of construction and script loading, so that the mixer calls counted at the end
  // belong to the load.
  fakes.log.calls.clear();
  uint32_t consumed = 0;
  ASSERT_TRUE(b->Load(0, image.data(), static_cast<uint32_t>(image.size()), &consumed));
  EXPECT_EQ(consumed, image.size());
  const CVOSSettings::SGameSettings& got = b->GetCurrent();
  EXPECT_EQ(got.m_uOption1, 3);
  EXPECT_EQ(got.m_uOption4, 4);
  EXPECT_EQ(got.m_uOption5, 5);
  EXPECT_EQ(got.m_uOption6, 6);
  EXPECT_EQ(got.m_iScreenOffsetX, -700);
  EXPECT_EQ(got.m_iScreenOffsetY, 800);
  EXPECT_TRUE(got.m_abOptions10[4]);
  EXPECT_EQ(got.m_iOption15, 15);
  EXPECT_EQ(got.m_iOption16, -16);
  EXPECT_FALSE(got.m_bOption17);
  EXPECT_EQ(got.m_oControllers.GetConfig(2)->m_uScriptDigit, 1);
  EXPECT_TRUE(got.m_oControllers.GetConfig(2)->m_bRumbleOff);
  EXPECT_EQ(got.m_oControllers.GetConfig(2)->m_uFlags, 0x12345678u);
  for (int v = 0; v < 5; ++v) EXPECT_EQ(b->GetVolume(v), v + 2);
  EXPECT_EQ(fakes.input.privateData, bindings);
  EXPECT_EQ(CKD_InputDeviceSwitcher::GetInstance().GetDevice(), 1);
  // The load commits: the applied block is the loaded one and nothing is pending.
  EXPECT_FALSE(got.m_bChanged);
  EXPECT_EQ(b->GetApplied().m_iOption15, 15);
  EXPECT_GT(fakes.log.Count("Mixer.SetMasterVolume"), 0);
}

TEST_F(Settings, ActiveDeviceReadBackBecomesTheKeyboardWhenItsPadIsGone) {
  auto a = Make();
  a->LoadControllerScripts(3);
  GiveBindings();
  // A saved pad is kept when its number is below the count of connected pads: 1 with two connected
  // stays 1, while 3 with two connected and 0 with none become 4. A saved 4 stays 4.
  struct Case {
    int32_t saved, connected, want;
  } cases[] = {{3, 2, 4}, {1, 2, 1}, {0, 0, 4}, {3, 4, 3}, {4, 1, 4}};
  for (const Case& c : cases) {
    CKD_InputDeviceSwitcher::GetInstance().SwapDevice(c.saved);
    // All four pads are present during the save, so the reduced count is seen by the load alone.
    fakes.input.connectedPads = 4;
    const std::vector<uint8_t> image = Save(*a);
    fakes.input.connectedPads = c.connected;
    ASSERT_TRUE(a->Load(0, image.data(), static_cast<uint32_t>(image.size()), nullptr));
    EXPECT_EQ(CKD_InputDeviceSwitcher::GetInstance().GetDevice(), c.want) << c.saved << " " << c.connected;
  }
}

TEST_F(Settings, DamagedSavesFailWholeOrAreClamped) {
  auto a = Make();
  a->LoadControllerScripts(3);
  GiveBindings();
  // The run 3 4 5 6 7 also serves as the pattern that finds the volume bytes in the image, so the
  // test needs no fixed offset.
  const uint8_t marks[5] = {3, 4, 5, 6, 7};
  for (int v = 0; v < 5; ++v) a->SetVolume(v, marks[v]);
  std::vector<uint8_t> image = Save(*a);
  // The first configuration's binding size opens the controller container.
  ASSERT_EQ(image[4], 16);

  // A binding size above the buffer is a damaged save: nothing changes.
  std::vector<uint8_t> big = image;
  // The size is stored low byte first: 1 + 0 * 256 + 1 * 65536 = 65537. Its low 16 bits are just
  // 1, so a reader that cut the value to 16 bits would take it for a small valid size.
  big[4] = 0x01;
  big[5] = 0x00;
  big[6] = 0x01;  // 65537
  auto b = Make();
  b->LoadControllerScripts(3);
  // The image holds 3 for this volume, so a 9 after the refused load shows that nothing was copied
  // from it.
  b->SetVolume(0, 9);
  fakes.log.calls.clear();
  EXPECT_FALSE(b->Load(0, big.data(), static_cast<uint32_t>(big.size()), nullptr));
  EXPECT_EQ(b->GetVolume(0), 9);
  for (const std::string& call : fakes.log.calls) EXPECT_EQ(call.find("65537"), std::string::npos) << call;

  // Volumes out of 0 to 10 tenths come back as 10.
  auto at = std::search(image.begin(), image.end(), marks, marks + 5);
  ASSERT_NE(at, image.end());
  // The search returns the first of the five bytes, so these are volumes 0 and 3. The 11 is the
  // smallest value out of range, and volume 4 keeps its 7, so clamping touches only the bad ones.
  at[0] = 200;
  at[3] = 11;
  ASSERT_TRUE(b->Load(0, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  EXPECT_EQ(b->GetVolume(0), 10);
  EXPECT_EQ(b->GetVolume(3), 10);
  EXPECT_EQ(b->GetVolume(4), 7);

  // A cut image fails whole.
  EXPECT_FALSE(b->Load(0, image.data(), static_cast<uint32_t>(image.size() / 2), nullptr));
  EXPECT_EQ(b->GetVolume(0), 10);
}

TEST_F(Settings, SettingsWithoutBindingsStillSaveAndLoad) {
  // No action map has private data (the maps are not loaded): the bindings
  // are stored empty, the options still round-trip.
  auto a = Make();
  a->SetVolume(0, 4);
  const std::vector<uint8_t> image = Save(*a);
  // Byte 4 is where the first binding size begins; it is 16 in the test above and 0 here.
  EXPECT_EQ(image[4], 0);
  auto b = Make();
  ASSERT_TRUE(b->Load(0, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  EXPECT_EQ(b->GetVolume(0), 4);
  EXPECT_EQ(b->GetCurrent().m_oControllers.GetConfig(0)->m_uBindingSize, 0u);
}

TEST_F(Settings, SetCurrentMarksChangesAndCommitMakesThemApplied) {
  auto s = Make();
  s->LoadControllerScripts(3);
  GiveBindings();
  Save(*s);  // makes the binding buffers
  CVOSSettings::SGameSettings block = s->GetCurrent();
  block.m_uOption4 = 9;
  s->SetCurrent(block);
  EXPECT_TRUE(s->GetCurrent().m_bChanged);
  EXPECT_EQ(s->GetApplied().m_uOption4, 0);
  s->Commit();
  EXPECT_FALSE(s->GetCurrent().m_bChanged);
  EXPECT_EQ(s->GetApplied().m_uOption4, 9);
  EXPECT_EQ(s->GetApplied().m_iScreenOffsetX, 0);
  // The applied copy has the fields, never the binding buffers.
  EXPECT_NE(s->GetCurrent().m_oControllers.GetConfig(0)->m_pBindingData, nullptr);
  // A null pointer here means the two blocks do not refer to the same buffer.
  EXPECT_EQ(s->GetApplied().m_oControllers.GetConfig(0)->m_pBindingData, nullptr);
  EXPECT_STREQ(s->GetApplied().m_oControllers.GetConfig(0)->m_szActionMap, "GameActionMap");
  // The same block again is no change.
  CVOSSettings::SGameSettings same = s->GetCurrent();
  // The flag comes from comparing contents and not from the call itself, so an equal block leaves
  // it off.
  s->SetCurrent(same);
  EXPECT_FALSE(s->GetCurrent().m_bChanged);
}

TEST_F(Settings, ConfigurationsByIndexAndGameActionHashes) {
  auto s = Make();
  EXPECT_NE(s->GetCurrent().m_oControllers.GetConfig(4), nullptr);
  // Valid indexes are 0 to 4. One past the end gives null and is not clamped, so a caller with an
  // unchecked index has to test the result.
  EXPECT_EQ(s->GetCurrent().m_oControllers.GetConfig(5), nullptr);
  EXPECT_EQ(s->GetCurrent().m_oControllers.GetConfig(255), nullptr);

  std::set<uint64_t> hashes;
  // A set drops duplicates, so its size of 21 shows that no two actions share a hash. The names
  // end at index 20.
  for (int i = 0; i < Shell::kGameActionCount; ++i) hashes.insert(Shell::GetGameActionHash(i));
  EXPECT_EQ(hashes.size(), 21u);
  EXPECT_STREQ(Shell::GetGameActionName(0), "ACCELERATE");
  EXPECT_STREQ(Shell::GetGameActionName(20), "ALT_DRIVER_DOWN");
  EXPECT_EQ(Shell::GetGameActionHash(0), ORV::Hash64("ACCELERATE"));
  EXPECT_EQ(Shell::GetGameActionName(21), nullptr);

  // The fake keys its values by device and hash, so action 14 on the same device, which has no
  // entry, reads 0.
  fakes.input.actions[{2, Shell::GetGameActionHash(15)}] = 99;
  EXPECT_EQ(CVOSSettings::GetInputActionValue(2, Shell::GetGameActionHash(15)), 99);
  EXPECT_EQ(CVOSSettings::GetInputActionValue(2, Shell::GetGameActionHash(14)), 0);
}

}  // namespace
