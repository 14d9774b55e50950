// The settings dialog's main window and its graphics and network pages,
// driven headless through the toolkit's host: keys, clicks, the language
// message and the files that confirming writes (or leaving does not).
#include <gtest/gtest.h>


#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "Setupbox/DefaultBrowser.h"
#include "Setupbox/LauncherDialog.h"
#include "Setupbox/ProfileIni.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/tests/DialogFixture.h"
#include "Setupbox/toolkit/WindowHost.h"
#include "pl/utf16.h"

namespace fs = std::filesystem;

namespace {

using namespace sbx;

// Drives the launcher dialog without a real window and judges it by what ends up on disk. A test
// writes Config.ini and Settings.dat into Folder() where it needs them, calls Open() to build the
// dialog and its host, acts through clicks, typed text or direct calls, then reads controls or
// files back. Files the pages should load must exist before Open(). Loops that reopen the dialog
// drop the host first, then the dialog. Messages raised on the way land in this global list, which
// the fixture empties before each test.
std::vector<std::string> g_launcherMessages;
// Ignores the first argument and copies the text into the list, so the pointer only has to stay
// valid during the call.
void CatchLauncherMessage(const char*, const char* text) { g_launcherMessages.push_back(text); }

// Reads in binary so that byte offsets and comparisons are exact. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Fixture behind the dialog tests. The case tables hand it to their lambdas, which is why its
// helpers are public.
class LauncherDialog : public DialogFixture {
 public:
  LauncherDialog() : DialogFixture("sbxdlg_") {}
  void SetUp() override {
    DialogFixture::SetUp();
    g_launcherMessages.clear();
    // Installed again for each test, after the list is emptied, so a message from an earlier test
    // cannot be counted in this one.
    SetupboxSetMessageHook(CatchLauncherMessage);
  }
  // A click at the middle of a control, in the main window's coordinates.
  void Click(CWnd* w) {
    // Both rectangles share one coordinate space, so subtracting the main window's corner gives
    // the point the host expects. A control from 100 to 140 in a window starting at 20 is clicked
    // at x = 120 - 20 = 100.
    Rect r = w->GetWindowRect();
    const Rect top = dialog->GetWindowRect();
    const int x = (r.left + r.right) / 2 - top.left, y = (r.top + r.bottom) / 2 - top.top;
    host->MouseDown(x, y);
    host->MouseUp(x, y);
    // Delivers what the click may have posted, so callers can check the outcome as soon as Click
    // returns.
    host->RunDue();
  }
  // Sets the focus directly, so it also reaches an edit box on a page that is not selected. Text
  // goes in one UTF-16 unit at a time, so a character outside the basic plane arrives as two Char
  // calls.
  void Type(CWnd* edit, const std::u16string& text) {
    host->SetFocus(edit);
    for (char16_t c : text) host->Char(c);
  }
  // Seeds values that differ from the defaults, so a test can tell a loaded value from a fresh
  // one. Keys left out of Config.ini, such as Voices, show what the pages fill in themselves.
  void SeedFiles() {
    fs::create_directories(Folder());
    std::ofstream(Folder() / "Config.ini") << "[Video Configuration]\nWidth=800\nHeight=600\n[Language]\nLanguageID=7\n";
    SGameSettings r;
    sbx::DefaultGameSettings(&r);
    r.Fog = 0;
    r.Reserved = 0;  // not what a fresh record holds
    sbx::SetCoded(&r.OnlineId, "rider");
    sbx::SetCoded(&r.OnlineEmail, "");
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(sbx::SaveGameSettings((Folder() / "Settings.dat").string(), r));
  }
  // Reads the record back from disk, not from the dialog's memory. The size check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  SGameSettings StoredRecord() {
    const std::string bytes = ReadWhole(Folder() / "Settings.dat");
    SGameSettings r{};
    EXPECT_EQ(bytes.size(), sizeof r);
    // Copies no more than the file holds, so a short file leaves the rest of the record zero
    // instead of reading past the buffer.
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
  }
};

// Runs each way of ending the dialog on freshly seeded files. Result 1 means confirmed and both
// files must change; result 2 means left and both must stay byte for byte the same, even after
// edits.
TEST_F(LauncherDialog, KeysAndButtonsEndTheDialog) {
  struct Case {
    const char* name;
    std::function<void(LauncherDialog&)> act;
    int result;
    bool written;
  };
  // The PLAY case edits nothing, so there the files must differ through what confirming itself
  // writes. The EXIT and Escape cases do edit first, to show that the edits are dropped.
  const Case cases[] = {
      {"Enter in the network page's id box",
       [](LauncherDialog& t) {
         t.dialog->SelectTab(CLauncherDialog::kPageNetwork);
         t.Type(&t.dialog->m_NetworkPage.m_Id, u"abc");
         // The focus is still in the edit box here, so Enter has to get from that control to the
         // dialog to end it.
         t.host->KeyDown(kVkReturn);
       },
       1, true},
      {"PLAY", [](LauncherDialog& t) { t.Click(t.dialog->GetButton(CLauncherDialog::kIdPlay)); }, 1, true},
      {"EXIT after edits",
       [](LauncherDialog& t) {
         t.Type(&t.dialog->m_NetworkPage.m_Password, u"typed");
         t.dialog->m_GraphicPage.m_Bloom.SetCheck(0);
         t.Click(t.dialog->GetButton(CLauncherDialog::kIdExit));
       },
       2, false},
      {"Escape after edits",
       [](LauncherDialog& t) {
         t.Type(&t.dialog->m_NetworkPage.m_Email, u"x@y");
         t.host->KeyDown(kVkEscape);
       },
       2, false},
      {"the window closed", [](LauncherDialog& t) { t.dialog->OnCancel(); }, 2, false},
      {"DEFAULT then EXIT",
       [](LauncherDialog& t) {
         t.Click(t.dialog->GetButton(CLauncherDialog::kIdDefault));
         EXPECT_FALSE(t.dialog->GetButton(CLauncherDialog::kIdDefault)->GetCheck()) << "DEFAULT stayed down";
         t.Click(t.dialog->GetButton(CLauncherDialog::kIdExit));
       },
       2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Folder());
    SeedFiles();
    // Taken before Open(), so a write at any moment from opening to closing would show up in the
    // comparison.
    const std::string ini = ReadWhole(Folder() / "Config.ini"), dat = ReadWhole(Folder() / "Settings.dat");
    Open();
    c.act(*this);
    ASSERT_TRUE(dialog->Ended());
    EXPECT_EQ(dialog->Result(), c.result);
    if (c.written) {
      EXPECT_NE(ReadWhole(Folder() / "Config.ini"), ini);
      EXPECT_NE(ReadWhole(Folder() / "Settings.dat"), dat);
    } else {
      EXPECT_EQ(ReadWhole(Folder() / "Config.ini"), ini);
      EXPECT_EQ(ReadWhole(Folder() / "Settings.dat"), dat);
    }
    EXPECT_TRUE(g_launcherMessages.empty()) << g_launcherMessages.front();
    // The host works on the dialog, so it goes first; the next case then opens a new pair on new
    // files.
    host.reset();
    dialog.reset();
  }
}

// Edits only the e-mail address and checks that everything else survives the round trip: seeded
// values stay, missing keys get the page's default and the new address is stored coded.
TEST_F(LauncherDialog, ConfirmKeepsStoredValuesAndTheEditedRecord) {
  SeedFiles();
  Open();
  dialog->SelectTab(CLauncherDialog::kPageNetwork);
  Type(&dialog->m_NetworkPage.m_Email, u"rider@example.org");
  host->KeyDown(kVkReturn);
  ASSERT_EQ(dialog->Result(), 1);
  const std::string ini = (Folder() / "Config.ini").string();
  EXPECT_EQ(sbx::IniGetInt(ini, "Video Configuration", "Width", 0), 800);
  EXPECT_EQ(sbx::IniGetInt(ini, "Language", "LanguageID", 0), 7);
  EXPECT_EQ(sbx::IniGetInt(ini, "Audio Configuration", "Voices", 0), 64);  // the page's own default
  const SGameSettings r = StoredRecord();
  // Zero can only come from the seeded file, since a fresh record has Fog on; Bloom was not seeded
  // and keeps its default of 1.
  EXPECT_EQ(r.Fog, 0u);
  EXPECT_EQ(r.Bloom, 1u);
  EXPECT_EQ(r.Reserved, 0u);
  EXPECT_EQ(sbx::PlainText(r.OnlineId), "rider");
  EXPECT_EQ(sbx::PlainText(r.OnlineEmail), "rider@example.org");
  EXPECT_EQ(r.OnlineEmail.m_bCoded, 1);
  // Masking with perms::all leaves just the read, write and execute bits. The result must be 0600,
  // so the account fields are not readable by other users.
  EXPECT_EQ((fs::status(Folder() / "Settings.dat").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
}

// A record that cannot be written is said so; the dialog still confirms
// with the edited record, as with a Config.ini that cannot be written.
TEST_F(LauncherDialog, UnwritableSettingsAreReportedAndTheDialogConfirms) {
  Open();
  // A non-empty directory under the record's name can be neither opened for writing nor replaced
  // by a file, and unlike permission bits this also holds for root. It is made after Open(), so
  // loading does not meet it.
  fs::create_directories(Folder() / "Settings.dat" / "in the way");
  dialog->m_GraphicPage.m_Fog.SetCheck(0);
  dialog->Confirm();
  EXPECT_EQ(dialog->Result(), 1);
  ASSERT_EQ(g_launcherMessages.size(), 1u);
  EXPECT_EQ(g_launcherMessages[0], "Cannot save Config.ini");
  // The edit survives in memory although nothing reached the disk, so a caller still gets the
  // player's choice.
  EXPECT_EQ(dialog->GetSettingsRecord()->Fog, 0u);
  EXPECT_TRUE(fs::is_directory(Folder() / "Settings.dat" / "in the way"));
}

// A graphics adapter that cannot be used stops the preparation, while missing sound only warns and
// lets it go on.
TEST_F(LauncherDialog, PreparationFailuresAndWarnings) {
  const struct {
    bool usable, sound;
    bool prepared;
    const char* message;  // empty: none
  } cases[] = {
      {true, true, true, ""},
      {false, true, false,
       "QRB™09 requires a graphic card that supports Shader Model 3.0 (Pixel Shader and Vertex Shader 3.0)."},
      // Our sentence, then the sound system's own reason.
      {true, false, true,
       "No sound output could be started on this system: the game runs without sound this time.\n"
       "(ALSA: cannot find card '0')"},
  };
  for (const auto& c : cases) {
    g_launcherMessages.clear();
    // The dialog is given a pointer to this machine description, so the flags are set before it is
    // built and prepared.
    machine.usableAdapter = c.usable;
    machine.sound = c.sound;
    CLauncherDialog d(&machine);
    EXPECT_EQ(d.Prepare(), c.prepared) << c.message;
    // Tests the first character, since an empty string marks a case without a message.
    if (*c.message) {
      ASSERT_EQ(g_launcherMessages.size(), 1u) << c.message;
      EXPECT_EQ(g_launcherMessages[0], c.message);
    } else {
      EXPECT_TRUE(g_launcherMessages.empty());
    }
    // The probe must exist exactly when preparation succeeded, which includes the run without
    // sound.
    EXPECT_EQ(d.GetDevprobe() != nullptr, c.prepared);
  }
}

TEST_F(LauncherDialog, TabsShowOnePageAndHoldTheirButtonPushed) {
  Open();
  // Indexed by page number, so tabs[3] is the button that must bring up page 3, the graphics page.
  const int tabs[] = {CLauncherDialog::kIdTabLanguage, CLauncherDialog::kIdTabVideo, CLauncherDialog::kIdTabAudio,
                      CLauncherDialog::kIdTabGraphics, CLauncherDialog::kIdTabNetwork};
  EXPECT_EQ(dialog->GetPageFrame().GetCurrentPage(), CLauncherDialog::kPageLanguage);
  // Jumps between pages out of order and clicks page 0 twice, because a click on the tab already
  // open must leave its page shown and its button pushed.
  for (int page : {3, 1, 4, 2, 0, 0}) {
    Click(dialog->GetButton(tabs[page]));
    EXPECT_EQ(dialog->GetPageFrame().GetCurrentPage(), page);
    for (int i = 0; i < CLauncherDialog::kPageCount; ++i) {
      EXPECT_EQ(dialog->GetPage(i)->IsShown(), i == page) << page << " " << i;
      CxSkinButton* b = dialog->GetButton(tabs[i]);
      EXPECT_EQ(b->IsPushed(), i == page);
      // A tab left is drawn raised again: no check state holds it down.
      EXPECT_FALSE(b->GetCheck()) << page << " " << i;
      EXPECT_EQ(b->m_TextColor, i == page ? Rgb(130, 7, 7) : Rgb(255, 255, 255));
    }
  }
  // The page sits in the page area below the tabs.
  EXPECT_GE(dialog->GetPage(0)->GetRect().top, 145);
}

TEST_F(LauncherDialog, LanguageMessageRetextsTheWholeDialog) {
  Open();
  // Collects the title at index 0, then the button texts, the page titles and two control labels.
  // The order is fixed, so two snapshots compare entry by entry; index 1 is button 1003, the exit
  // button.
  auto texts = [&] {
    std::vector<std::u16string> all{dialog->GetWindowText()};
    for (int id : {1003, 1049, 1001, 1064, 1058, 1050, 1048, 1051, 1052})
      all.push_back(dialog->GetButton(id)->GetWindowText());
    for (int i = 0; i < CLauncherDialog::kPageCount; ++i) all.push_back(dialog->GetPage(i)->GetWindowText());
    all.push_back(dialog->m_GraphicPage.m_Fog.GetWindowText());
    all.push_back(dialog->m_NetworkPage.m_PasswordLabel.GetWindowText());
    return all;
  };
  // SendMessage takes effect before it returns, so the texts can be read at once. The posted
  // message below waits until RunDue delivers it.
  dialog->SendMessage(kMsgLanguageChange, 9);
  const auto english = texts();
  EXPECT_EQ(english[1], u"E&xit");
  dialog->PostMessage(kMsgLanguageChange, 12);
  host->RunDue();
  const auto french = texts();
  EXPECT_EQ(french[1], u"&Quitter");
  CKD_Localizator* tables = dialog->GetLocalizator();
  EXPECT_EQ(french[0], tables->GetString("MAINDLG_CAPTION"));
  // Every text but the title (the same in both) changed.
  size_t changed = 0;
  // Adds 1 for each differing entry. Starting at 1 leaves out the title, so the total has to be
  // size - 1.
  for (size_t i = 1; i < english.size(); ++i) changed += english[i] != french[i];
  EXPECT_EQ(changed, english.size() - 1);
  // A language the tables lack: said so, and French stays.
  dialog->SendMessage(kMsgLanguageChange, 99);
  ASSERT_EQ(g_launcherMessages.size(), 1u);
  EXPECT_EQ(g_launcherMessages[0], "Wrong language ID!!!");
  // Comparing the whole snapshot shows that the refused language left no control half changed.
  EXPECT_EQ(texts(), french);
}

TEST_F(LauncherDialog, GraphicsSwitchesReadAnyNonZeroAndSaveOneOrZero) {
  // The store refuses such words in a file; the page still reads them
  // from the record as checked.
  Open();
  // A reference into the dialog's own record: writes go straight to what the page reads and what
  // Confirm saves. It is not usable after dialog.reset().
  SGameSettings& r = *dialog->GetSettingsRecord();
  r.Fog = 2;
  r.DepthOfField = 0xFFFFFFFF;
  r.Bloom = 0;
  r.Reserved = 7;
  CGraphicSettingsDlg& g = dialog->m_GraphicPage;
  // Open() has already filled the page, so the record must be read again for the changed words to
  // show.
  ASSERT_TRUE(g.LoadFromSettingsRecord());
  EXPECT_EQ(g.m_Fog.GetCheck(), 1);
  EXPECT_EQ(g.m_DepthOfField.GetCheck(), 1);
  EXPECT_EQ(g.m_Bloom.GetCheck(), 0);
  // Click works by position, so the page has to be showing for its check box to receive it.
  dialog->SelectTab(CLauncherDialog::kPageGraphics);
  Click(&g.m_Particles);  // on, now off
  EXPECT_EQ(g.m_Particles.GetCheck(), 0);
  dialog->Confirm();
  SGameSettings s = StoredRecord();
  // The 2 became a checked box, and a checked box is saved as 1. The original word is not kept,
  // unlike Reserved, which has no switch and passes through as 7.
  EXPECT_EQ(s.Fog, 1u);
  EXPECT_EQ(s.DepthOfField, 1u);
  EXPECT_EQ(s.Bloom, 0u);
  EXPECT_EQ(s.Particles, 0u);
  EXPECT_EQ(s.Reserved, 7u);
  // DEFAULT turns all eight on; the reserved word still stays.
  host.reset();
  dialog.reset();
  Open();
  dialog->GetSettingsRecord()->Reserved = 7;
  // The first half saved Bloom and Particles as 0 and this dialog loaded them, so the defaults
  // have something to turn back on.
  dialog->RestoreDefaults();
  dialog->Confirm();
  s = StoredRecord();
  for (uint32_t v : {s.Fog, s.DepthOfField, s.WetEffects, s.Bloom, s.DynamicShadows, s.Particles, s.MotionBlur,
                     s.HiResTextures})
    EXPECT_EQ(v, 1u);
  EXPECT_EQ(s.Reserved, 7u);
}

// An account text holds at most 50 bytes of UTF-8, cut at a whole character. Each of the 25
// accented letters that fit takes 2 bytes, 25 * 2 = 50. In the last case "a" and 49 letters fill
// all 50, so the four-byte character is dropped whole.
TEST_F(LauncherDialog, AccountFieldsAreCodedWithinTheirBytes) {
  const struct {
    std::u16string typed;
    std::string stored;
  } cases[] = {
      {u"abc", "abc"},
      {u"", ""},
      {std::u16string(60, u'p'), std::string(50, 'p')},
      // 26 two-byte letters: 25 fit, the 26th is not cut in half.
      {std::u16string(26, u'\u00e9'), [] {
         std::string s;
         for (int i = 0; i < 25; ++i) s += "\xC3\xA9";
         return s;
       }()},
      {u"a" + std::u16string(49, u'b') + u"\U0001F600", "a" + std::string(49, 'b')},  // a pair not split
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CNetworkSettingsDlg::StoredText(c.typed), c.stored);
  }
  // "abc" as stored: complemented, 0xFF to the end, flag 1; an empty box
  // stores 51 bytes 0xFF; a field whose first byte is 0 is left alone.
  fs::create_directories(Folder());
  SGameSettings r;
  sbx::DefaultGameSettings(&r);
  // Saved without coding the account fields, so the load below meets a field whose flag is 0.
  ASSERT_TRUE(sbx::SaveGameSettings((Folder() / "Settings.dat").string(), r));
  Open();
  EXPECT_EQ(dialog->m_NetworkPage.m_Id.GetWindowText(), u"");
  EXPECT_EQ(dialog->GetSettingsRecord()->OnlineId.m_bCoded, 0);  // untouched
  Type(&dialog->m_NetworkPage.m_Id, u"abc");
  dialog->Confirm();
  const std::string bytes = ReadWhole(Folder() / "Settings.dat");
  ASSERT_EQ(bytes.size(), 192u);
  // Each byte is inverted: 'a' is 0x61 and becomes 0x9E, 0x62 becomes 0x9D and 0x63 becomes 0x9C.
  EXPECT_EQ(bytes.substr(36, 3), "\x9E\x9D\x9C");
  // The id field starts at byte 36 and has 51 text bytes: 3 letters and 48 inverted zeros, ending
  // at 86. Its flag is byte 87, and the e-mail field follows at 88 with its own flag at 139.
  EXPECT_EQ(bytes.substr(39, 48), std::string(48, '\xFF'));
  EXPECT_EQ(bytes[87], '\x01');
  EXPECT_EQ(bytes.substr(88, 51), std::string(51, '\xFF'));
  EXPECT_EQ(bytes[139], '\x01');
  // Loaded again: decoded in place, the boxes show the texts.
  host.reset();
  dialog.reset();
  Open();
  EXPECT_EQ(dialog->m_NetworkPage.m_Id.GetWindowText(), u"abc");
  EXPECT_EQ(dialog->m_NetworkPage.m_Email.GetWindowText(), u"");
  // Decoding on load clears the flag in the dialog's copy, so the flag tells which form the field
  // is in; confirming codes it again.
  EXPECT_EQ(dialog->GetSettingsRecord()->OnlineEmail.m_bCoded, 0);
  EXPECT_EQ(dialog->m_NetworkPage.m_Password.GetPasswordChar(), u'*');
  // DEFAULT then OK clears the account.
  dialog->RestoreDefaults();
  dialog->Confirm();
  EXPECT_EQ(sbx::PlainText(StoredRecord().OnlineId), "");
}

// Loads odd or partial audio settings, checks what the lists select, then confirms and checks that
// the cleaned values are what gets stored.
TEST_F(LauncherDialog, AudioPageReadsItsKeysAsThePlayerWouldExpect) {
  const struct {
    const char* ini;  // the Audio Configuration lines
    const char16_t* voices;
    const char16_t* speakers;
    int device;
    bool mute;
  } cases[] = {
      {"Voices=32\nSpeakers=stereo\n", u"32", u"Stereo", 0, false},
      {"Voices=48\nSpeakers=Quad\nDeviceID=1\n", u"16", u"5.1", 1, false},
      {"DeviceID=7\nMute=1\n", u"64", u"Stereo", 2, true},
      {"DeviceID=-255\n", u"64", u"Stereo", 1, false},  // its lower 8 bits: 1
  };
  // Given out of order on purpose: the list sorts them, so a device index refers to the sorted
  // position, not to this one.
  machine.outputNames = {"Speakers B", "Primary Sound Driver", "Speakers A"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    std::ofstream(Folder() / "Config.ini") << "[Audio Configuration]\n" << c.ini;
    Open();
    CAudioSettingsDlg& a = dialog->m_AudioPage;
    ASSERT_EQ(a.m_Devices.GetCount(), 3);
    EXPECT_EQ(a.m_Devices.GetLBText(0), u"Primary Sound Driver");  // sorted
    EXPECT_EQ(a.m_Devices.GetLBText(2), u"Speakers B");
    EXPECT_EQ(a.m_Speakers.GetLBText(0), u"5.1");
    EXPECT_EQ(a.m_Voices.GetLBText(a.m_Voices.GetCurSel()), c.voices);
    EXPECT_EQ(a.m_Speakers.GetLBText(a.m_Speakers.GetCurSel()), c.speakers);
    EXPECT_EQ(a.m_Devices.GetCurSel(), c.device);
    EXPECT_EQ(a.m_Mute.GetCheck(), c.mute ? 1 : 0);
    // Muting disables the voices list, but the speakers list stays enabled in every case.
    EXPECT_EQ(a.m_Voices.IsWindowEnabled(), !c.mute);
    EXPECT_TRUE(a.m_Speakers.IsWindowEnabled());
    EXPECT_FALSE(a.m_Devices.IsShown());
    if (c.mute) {  // one click on the box turns sound on and every list with it
      dialog->SelectTab(CLauncherDialog::kPageAudio);
      Click(&a.m_Mute);
      EXPECT_EQ(a.m_Mute.GetCheck(), 0);
      EXPECT_TRUE(a.m_Voices.IsWindowEnabled());
      EXPECT_TRUE(a.m_Devices.IsWindowEnabled());
    }
    dialog->Confirm();
    const std::string ini = (Folder() / "Config.ini").string();
    // The file gets the list's own spelling, so "stereo" is stored as "Stereo". The device
    // likewise comes back as the selected index, 2 for a stored 7.
    EXPECT_EQ(pl::FromUtf8(sbx::IniGetString(ini, "Audio Configuration", "Speakers", "").c_str()), c.speakers);
    EXPECT_EQ(sbx::IniGetInt(ini, "Audio Configuration", "DeviceID", -1), c.device);
    host.reset();
    dialog.reset();
  }
}

// Without an output the box shows muted for this run, but the stored choice
// stays the player's: a later run with a sound card has sound again.
TEST_F(LauncherDialog, AudioWithoutAnOutputIsMutedForThatRunOnly) {
  // Set before Open(), so the page finds no output to list when it loads.
  machine.sound = false;
  fs::create_directories(Folder());
  std::ofstream(Folder() / "Config.ini") << "[Audio Configuration]\nMute=0\nDeviceID=3\n";
  Open();
  CAudioSettingsDlg& a = dialog->m_AudioPage;
  EXPECT_EQ(a.m_Devices.GetCount(), 0);
  EXPECT_EQ(a.m_Mute.GetCheck(), 1);
  dialog->SelectTab(CLauncherDialog::kPageAudio);
  Click(&a.m_Mute);
  EXPECT_EQ(a.m_Mute.GetCheck(), 1);  // checked again at once
  dialog->Confirm();
  const std::string ini = (Folder() / "Config.ini").string();
  // The box shows muted, yet the stored 0 is written back. DeviceID stays 3 as well, although the
  // empty list has no such entry, and Voices gets its default.
  EXPECT_EQ(sbx::IniGetInt(ini, "Audio Configuration", "Mute", -1), 0);
  EXPECT_EQ(sbx::IniGetInt(ini, "Audio Configuration", "DeviceID", -1), 3);
  EXPECT_EQ(sbx::IniGetInt(ini, "Audio Configuration", "Voices", -1), 64);
  host.reset();
  dialog.reset();

  // The next start has a sound card: the box is clear and sound is on.
  machine.sound = true;
  Open();
  EXPECT_EQ(dialog->m_AudioPage.m_Mute.GetCheck(), 0);
  host.reset();
  dialog.reset();

  // A player who muted keeps it through a run without an output.
  std::ofstream(Folder() / "Config.ini") << "[Audio Configuration]\nMute=1\n";
  // Opening the file for output has truncated it, so Mute=1 is the only setting left from here on.
  machine.sound = false;
  Open();
  EXPECT_EQ(dialog->m_AudioPage.m_Mute.GetCheck(), 1);
  dialog->Confirm();
  // Together with the first run this shows that the stored value is what is saved: 0 stays 0 and 1
  // stays 1, though the box looks the same in both.
  EXPECT_EQ(sbx::IniGetInt(ini, "Audio Configuration", "Mute", -1), 1);
}

// An id the page offers selects its radio button and language. A missing key, 0 or the unoffered
// 21 falls back to position 0, which is English, id 9.
TEST_F(LauncherDialog, LanguagePageAppliesTheStoredLanguage) {
  const struct {
    const char* ini;
    int position;
    uint32_t id;
  } cases[] = {{"[Language]\nLanguageID=16\n", 1, 16}, {"[Language]\nLanguageID=0\n", 0, 9}, {"", 0, 9},
               {"[Language]\nLanguageID=21\n", 0, 9}, {"[Language]\nLanguageID=12\n", 4, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    std::ofstream(Folder() / "Config.ini") << c.ini;
    Open();
    CLanguageSettingsDlg& l = dialog->m_LanguagePage;
    // Checks every button, so a second one left checked would fail as well.
    for (int i = 0; i < CLanguageSettingsDlg::kLanguageCount; ++i) EXPECT_EQ(l.m_Radio[i].GetCheck(), i == c.position);
    EXPECT_EQ(dialog->GetLocalizator()->GetLanguage(), c.id);
    EXPECT_EQ(l.GetSelectedLanguageId(), int32_t(c.id));
    host.reset();
    dialog.reset();
  }
}

TEST_F(LauncherDialog, LanguageFlagsSwitchTheDialogAndStandThreeToARow) {
  Open();
  CLanguageSettingsDlg& l = dialog->m_LanguagePage;
  // Three columns 236 apart, then a second row 122 lower that starts at the left again. The fourth
  // flag, i = 3, therefore sits at left 0 + 152 = 152 and top 45 + 122 = 167.
  const int xs[] = {0, 236, 472, 0, 236};
  for (int i = 0; i < CLanguageSettingsDlg::kLanguageCount; ++i) {
    EXPECT_EQ(l.m_Flag[i].GetRect().left, xs[i] + 152) << i;
    EXPECT_EQ(l.m_Radio[i].GetRect().left, xs[i] + 30) << i;
    EXPECT_EQ(l.m_Flag[i].GetRect().top, 45 + (i >= 3 ? 122 : 0)) << i;
  }
  // The language page is the one shown after Open(), so no tab has to be selected before clicking.
  // A flag must act just as its radio button does.
  Click(&l.m_Flag[2]);  // German
  for (int i = 0; i < CLanguageSettingsDlg::kLanguageCount; ++i) EXPECT_EQ(l.m_Radio[i].GetCheck(), i == 2);
  EXPECT_EQ(dialog->GetLocalizator()->GetLanguage(), 7u);
  EXPECT_EQ(l.m_Radio[2].GetWindowText(), dialog->GetLocalizator()->GetString("LANG_7"));
  Click(&l.m_Radio[1]);  // Italian, by its radio button
  EXPECT_EQ(dialog->GetLocalizator()->GetLanguage(), 16u);
  EXPECT_EQ(l.m_Radio[2].GetCheck(), 0);
  // DEFAULT announces English again; nothing checked saves English.
  dialog->RestoreDefaults();
  EXPECT_EQ(dialog->GetLocalizator()->GetLanguage(), 9u);
  // Clears the buttons directly, without a click, to reach a state with no language chosen.
  for (auto& r : l.m_Radio) r.SetCheck(0);
  dialog->Confirm();
  EXPECT_EQ(sbx::IniGetInt((Folder() / "Config.ini").string(), "Language", "LanguageID", -1), 9);
}

// Class 1 is 4:3, class 0 the wide shapes 16:10 and 16:9, and class 2 the rest. 1366x768 is about
// 1.779 against 1.778 for 16:9, so the match has to allow a small difference. A height of 0 must
// give class 2 and not divide by zero.
TEST(VideoPage, AspectRatioClasses) {
  const struct {
    int w, h, cls;
  } cases[] = {{1024, 768, 1}, {640, 480, 1}, {1280, 800, 0}, {1920, 1080, 0}, {1366, 768, 0},
               {1280, 1024, 2}, {1440, 960, 2}, {2560, 1080, 2}, {100, 0, 2}};
  for (const auto& c : cases) EXPECT_EQ(CVideoSettingsDlg::ClassifyAspectRatio(c.w, c.h), c.cls) << c.w << "x" << c.h;
}

// Stands for the desktop's current mode. It is global because the page takes the address of a
// plain function, which cannot carry a test's data.
pl::gfx::DisplayMode g_testDesktop;
bool TestDesktopMode(pl::gfx::DisplayMode* m) {
  *m = g_testDesktop;
  return true;
}

// Checks which sizes the page offers, which one it selects and which refresh rates go with it, for
// full screen and windowed settings.
TEST_F(LauncherDialog, VideoPageBuildsItsResolutionList) {
  using pl::gfx::ModeLayout;
  auto mode = [](uint32_t w, uint32_t h, uint32_t hz) { return pl::gfx::DisplayMode{w, h, hz, ModeLayout::XRGB8888}; };
  struct Case {
    const char* name;
    std::vector<pl::gfx::DisplayMode> modes;
    const char* ini;
    uint32_t desktopW, desktopH;
    std::vector<std::u16string> lines;
    std::u16string selected;
    std::vector<std::u16string> rates;
    std::u16string rate;
  };
  // Stored 1000x700 lies 24 and 68 from 1024x768, a distance of 72, against 223 for 800x600 and
  // 281 for 1280x720. Of its rates, 75 exceeds the stored 72, so 60 is chosen. Windowed mode adds
  // sizes that fit the desktop: at 1280x800, 1152x864 is too tall and stays out. A size the
  // adapter does not list takes the desktop's rate, 59.
  const Case cases[] = {
      {"size and shape filter",
       {mode(1280, 1024, 60), mode(1440, 960, 60), mode(1680, 1050, 60), mode(1280, 800, 60), mode(1366, 768, 60),
        mode(1920, 1080, 60), mode(2048, 1536, 60), mode(600, 400, 60)},
       "", 0, 0, {u"1280x800", u"1366x768", u"1680x1050", u"1920x1080"}, u"1280x800", {u"60 Hz"}, u"60 Hz"},
      {"rates merged in their order",
       {mode(1024, 768, 60), mode(1024, 768, 75), mode(1024, 768, 60)}, "", 0, 0, {u"1024x768"}, u"1024x768",
       {u"60 Hz", u"75 Hz"}, u"60 Hz"},
      {"nearest by truncated distance, rate at most the stored one",
       {mode(1280, 720, 60), mode(800, 600, 60), mode(1024, 768, 60), mode(1024, 768, 75)},
       "Width=1000\nHeight=700\nRefreshRate=72\n", 0, 0, {u"800x600", u"1024x768", u"1280x720"}, u"1024x768",
       {u"60 Hz", u"75 Hz"}, u"60 Hz"},
      {"windowed extras on a large desktop", {mode(1280, 720, 75)}, "Windowed=1\nRefreshRate=75\n", 1280, 1024,
       {u"848x480", u"1152x864", u"1280x720", u"1280x960"}, u"1152x864", {u"59 Hz"}, u"59 Hz"},
      {"windowed extras on a small desktop", {mode(1024, 768, 60)}, "Windowed=1\n", 1024, 768,
       {u"848x480", u"1024x768"}, u"1024x768", {u"60 Hz"}, u"60 Hz"},
      {"a rate of 0", {mode(1024, 768, 0)}, "", 0, 0, {u"1024x768"}, u"1024x768", {u"Default"}, u"Default"},
      {"a stored size the adapter lists stands, in a window too",
       {mode(1280, 800, 60), mode(800, 600, 60), mode(640, 480, 60)}, "Windowed=1\nWidth=640\nHeight=480\n", 1280,
       800, {u"640x480", u"800x600", u"848x480", u"1280x720", u"1280x800"}, u"640x480", {u"60 Hz"}, u"60 Hz"},
      {"a stored size the adapter lacks goes to the nearest", {mode(1280, 800, 60)},
       "Windowed=1\nWidth=640\nHeight=480\n", 1280, 800, {u"848x480", u"1280x720", u"1280x800"}, u"848x480",
       {u"59 Hz"}, u"59 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    std::ofstream(Folder() / "Config.ini") << "[Video Configuration]\n" << c.ini;
    machine.modes = c.modes;
    g_testDesktop = {c.desktopW, c.desktopH, 59, ModeLayout::XRGB8888};
    Open();
    CVideoSettingsDlg& v = dialog->m_VideoPage;
    // Open() has already loaded the page with its usual desktop query, so the replacement needs a
    // second load to count. That load must rebuild the lists, since left-over entries would break
    // the exact comparison.
    v.m_DesktopMode = &TestDesktopMode;
    v.LoadFromConfigFile();
    std::vector<std::u16string> lines, rates;
    for (int i = 0; i < v.m_ResolutionList.GetCount(); ++i) lines.push_back(v.m_ResolutionList.GetLBText(i));
    for (int i = 0; i < v.m_RefreshList.GetCount(); ++i) rates.push_back(v.m_RefreshList.GetLBText(i));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(v.m_ResolutionList.GetLBText(v.m_ResolutionList.GetCurSel()), c.selected);
    EXPECT_EQ(rates, c.rates);
    EXPECT_EQ(v.m_RefreshList.GetLBText(v.m_RefreshList.GetCurSel()), c.rate);
    host.reset();
    dialog.reset();
  }
}

// Confirms without touching the page and compares the saved keys. With one mode the size becomes
// that mode's; with no modes the stored 1234x567 at 99 is kept, as there is nothing to choose
// from.
TEST_F(LauncherDialog, VideoPageSavesItsChoicesAndKeepsSizesWithoutModes) {
  const struct {
    const char* ini;
    std::vector<pl::gfx::DisplayMode> modes;
    const char* expected;  // the keys after PLAY, in a fixed order
  } cases[] = {
      {"MultisampleQuality=4\nDeviceID=300\nVSync=0\n", {{800, 600, 60, pl::gfx::ModeLayout::XRGB8888}},
       "0 1 0 0 4 800 600 60"},
      {"MultisampleQuality=0\nWidth=1234\nHeight=567\nRefreshRate=99\n", {}, "0 1 0 1 0 1234 567 99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    std::ofstream(Folder() / "Config.ini") << "[Video Configuration]\n" << c.ini;
    machine.modes = c.modes;
    Open();
    CVideoSettingsDlg& v = dialog->m_VideoPage;
    // Only the first case contains "=4", its multisample quality, so this tells whether
    // antialiasing should be on and its list enabled.
    const bool antialias = std::string(c.ini).find("=4") != std::string::npos;
    EXPECT_EQ(v.m_Antialias.GetCheck(), antialias ? 1 : 0);
    EXPECT_EQ(v.m_MultisampleList.IsWindowEnabled(), antialias);
    dialog->Confirm();
    const std::string ini = (Folder() / "Config.ini").string();
    std::string got;
    // Joins the values with single spaces in this order. The default of -1 makes a key that was
    // not written stand out.
    for (const char* key : {"DeviceID", "WideScreen", "Windowed", "VSync", "MultisampleQuality", "Width", "Height",
                            "RefreshRate"})
      got += (got.empty() ? "" : " ") + std::to_string(sbx::IniGetInt(ini, "Video Configuration", key, -1));
    EXPECT_EQ(got, c.expected);
    host.reset();
    dialog.reset();
  }
}

// A command line given to FindDefaultBrowser is reduced to its program. Without quotes it ends at
// the first space, leading spaces skipped; with quotes it runs to the closing quote and keeps
// both. An unclosed quote keeps the whole text, and an empty pair gives nothing.
TEST(DefaultBrowser, CommandLinesGiveTheProgramPath) {
  const struct {
    const char* given;
    const char* path;
  } cases[] = {
      {"/usr/bin/firefox %u", "/usr/bin/firefox"},
      {"\"/opt/web browser/run\" \"%1\"", "\"/opt/web browser/run\""},
      {"  /usr/bin/open", "/usr/bin/open"},
      {"\"/unclosed path/x", "\"/unclosed path/x\""},
      {"\"\"", ""},
  };
  for (const auto& c : cases) {
    std::string s = c.given;
    EXPECT_EQ(FindDefaultBrowser(s), c.path) << c.given;
  }
  std::string longPath(400, 'a');
  EXPECT_EQ(FindDefaultBrowser(longPath).size(), kBrowserPathMax);
}

// A stand-in opener first on the path records the arguments it is given.
TEST_F(LauncherDialog, PatchStartsTheOpenerWithTheAddressAlone) {
  SavedEnv path("PATH");
  const fs::path bin = root / "bin", out = root / "opened.txt";
  fs::create_directories(bin);
  {
    // The inner block closes the script before it is started; Linux refuses to execute a file that
    // is still open for writing.
    std::ofstream script(bin / "xdg-open");
    // Writes the argument count and then each argument, every one followed by a bar. The output
    // goes to a temporary name and is then moved, so once the final file exists it is complete.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string()
           << ".tmp' '" << out.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The new folder comes first so that this xdg-open wins; the system folders stay because the
  // script itself needs mv.
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  std::string found;
  EXPECT_EQ(FindDefaultBrowser(found), (bin / "xdg-open").string());
  Open();
  Click(dialog->GetButton(CLauncherDialog::kIdPatch));
  EXPECT_FALSE(dialog->Ended());
  // The opener runs as a separate process, so the result is polled every 10 ms for up to 10
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(out));
  // The leading 1 proves that the address arrived as one single argument with nothing beside it.
  EXPECT_EQ(ReadWhole(out), std::string("1|") + CLauncherDialog::kUpdateAddress + "|");
  // Without an opener nothing is started.
  setenv("PATH", (root / "none").c_str(), 1);
  // Text left in the string would be taken as a command line; empty, it makes the function search
  // the path again.
  found.clear();
  EXPECT_EQ(FindDefaultBrowser(found), "");
  EXPECT_FALSE(dialog->OpenUpdatePage());
}

// ShowConfigurationDialog itself, headless: confirm writes the pages'
// values, exit writes nothing.
TEST_F(LauncherDialog, UnattendedRunsConfirmOrLeave) {
  SavedEnv driver("SDL_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const struct {
    const char* choice;  // null: unset (no window on the dummy driver)
    int result;
    bool written;
  } cases[] = {{"exit", SETUPBOX_EXIT, false}, {"confirm", SETUPBOX_CONFIRMED, true}, {nullptr, SETUPBOX_CONFIRMED, true}};
  for (const auto& c : cases) {
    fs::remove_all(Folder());
    // The runs share one process, so the state is reset to keep one case's settings out of the
    // next.
    sbx::ResetState();
    if (c.choice) setenv("QRB09_SETUP_DIALOG", c.choice, 1);
    else unsetenv("QRB09_SETUP_DIALOG");
    EXPECT_EQ(ShowConfigurationDialog(), c.result);
    // The folder was removed above, so a file that exists now was written by this very run.
    EXPECT_EQ(fs::exists(Folder() / "Config.ini"), c.written);
    EXPECT_EQ(fs::exists(Folder() / "Settings.dat"), c.written);
    if (c.written) {
      const std::string ini = (Folder() / "Config.ini").string();
      EXPECT_EQ(sbx::IniGetString(ini, "Audio Configuration", "Speakers", ""), "Stereo");
      EXPECT_EQ(sbx::IniGetInt(ini, "Video Configuration", "Width", 0), 1024);  // the page's default
      // The record handed to the game must carry the confirmed values too, not just the file.
      EXPECT_EQ(GetGameSettingsStruct()->HiResTextures, 1u);
    }
  }
  unsetenv("QRB09_SETUP_DIALOG");
}

}  // namespace
