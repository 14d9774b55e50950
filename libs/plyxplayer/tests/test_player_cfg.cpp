// The player options: "Data\ZOptions.xml" read into the mouse times, the
// pad pages and the dialog models, the dialog movies' fields, and the
// malformed files that must leave the defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/MwfTextWriter.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/ZPadDialogMng.h"
#include "libs/plyxplayer/ZPadLayoutMng.h"
#include "libs/plyxplayer/ZPadMessageMng.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

// The model names a .swf while the fixture saves the movie as .mwf, so loading it relies on the
// extension being swapped. MainText, Title and SubTitle are bare lower-case names; the movie's
// instances carry extra prefixes and other case, and must still match.
const char kModel[] =
    "<Model Name=\"Menu\\dialog_two.swf\" NButtons=\"2\" StartLabel=\"FRM_START\" ExitAnimation=\"1\" "
    "MainText=\"txt_message\" Title=\"txt_title\" SubTitle=\"txt_subtitle\" Attrib=\"4\" ButtonPrefix=\"btn_\"/>";

// The dialog is tied to its layout by number: Layout="3" repeats the ID of the one layout, and the
// test looks both up with 3. The second message has NPads 0, which must load as a real value.
const char kPadSection[] =
    "<DisconnectedPad>"
    "<Layouts><Layout ID=\"3\"><Area PosX=\"10\" PosY=\"20\" SizeX=\"300\" SizeY=\"80\"/></Layout></Layouts>"
    "<Dialogs><Dialog Name=\"Menu\\pad_msg.mwf\" Layout=\"3\" TxtItem=\"txt_pad\"/></Dialogs>"
    "<Messages><Message Name=\"PAD_DISCONNECTED\" NPads=\"1\"/><Message Name=\"PAD_NONE\" NPads=\"0\"/></Messages>"
    "</DisconnectedPad>";

// A dialog movie as artists name things: prefixed instance names, the
// buttons inside a sprite, the title field's box and default text.
std::vector<uint8_t> DialogMovie() {
  // The three text fields are defined first as characters 1 to 3, then the button sprite as 4, and
  // only then are they placed, because a placement refers to a character already defined.
  CMwfTimelineWriter main;
  const struct {
    uint16_t id;
    int32_t x0, y0, x1, y1;
    // A null key leaves the field without default text; the subtitle uses this and must read back
    // as an empty string.
    const char* key;
  } fields[] = {{1, 0, 0, 400, 60, "DLG_TITLE"}, {2, 0, 0, 380, 40, nullptr}, {3, 10, 20, 610, 220, "DLG_TEXT"}};
  for (const auto& f : fields) {
    SMwfEditText t;
    t.id = f.id;
    t.x0 = f.x0, t.y0 = f.y0, t.x1 = f.x1, t.y1 = f.y1;
    t.variable = "v";
    t.hasKey = f.key != nullptr;
    if (f.key) t.key = f.key;
    main.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(t));
  }
  // The buttons sit one level down, in their own timeline, so counting them requires descending
  // into the placed sprite. "o_BTN_1" and "btn_2" must both count for the prefix "btn_".
  CMwfTimelineWriter buttons;
  buttons.PlaceObject2(Named(PlaceNew(1, 1), "o_BTN_1"));
  buttons.PlaceObject2(Named(PlaceNew(2, 1), "btn_2"));
  buttons.ShowFrame();
  main.DefineSprite(4, buttons);
  main.PlaceObject2(Named(PlaceNew(1, 1), "o_t_TXT_Title"));
  main.PlaceObject2(Named(PlaceNew(2, 2), "t_txt_subtitle"));
  main.PlaceObject2(Named(PlaceNew(3, 3), "txt_message"));
  main.PlaceObject2(Named(PlaceNew(4, 4), "buttons"));
  main.ShowFrame();
  return CMwfWriter::Movie(SMwfHeader(), main);
}

// The fixture changes state shared by the whole process: the working directory, the XML mode, the
// current file system and the static player options. TearDown puts back or clears these, so tests
// using it cannot run side by side in one process.
class PlayerCfg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    // The old mode is saved before the flag is added, so TearDown restores exactly what was there.
    m_mode = CKD_AbsXmlMng::Instance().m_uMode;
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/plyx_cfg_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    // Taken before the directory changes; the options and movies are then opened by relative paths
    // inside the temporary directory.
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    std::filesystem::create_directory("Data");
    std::filesystem::create_directory("Menu");
    ASSERT_TRUE(CMwfWriter::Save("Menu/dialog_two.mwf", DialogMovie()));
    CKD_ZPlayerCfg::Reset();
  }
  void TearDown() override {
    CKD_ZPlayerCfg::Reset();
    // Leave the temporary directory before deleting it, so the process isn't left in a directory
    // that no longer exists.
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
    CKD_AbsXmlMng::Instance().m_uMode = m_mode;
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
  }
  static bool Load(const std::string& body) {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before LoadOptions opens it.
    std::ofstream("Data/ZOptions.xml") << "<?xml version=\"1.0\"?>\n" << body;
    return CKD_ZPlayerCfg::LoadOptions("Data\\ZOptions.xml");
  }
  // After a failed load the pad tables must be null, not merely empty, and the dialog count zero.
  static void ExpectDefaults() {
    EXPECT_EQ(CKD_ZPlayerCfg::GetDialogCount(), 0);
    EXPECT_FLOAT_EQ(CKD_ZPlayerCfg::GetFadeInTime(), CKD_ZPlayerCfg::kDefaultFadeIn);
    EXPECT_FLOAT_EQ(CKD_ZPlayerCfg::GetFadeOutTime(), CKD_ZPlayerCfg::kDefaultFadeOut);
    EXPECT_FLOAT_EQ(CKD_ZPlayerCfg::GetStandbyTime(), CKD_ZPlayerCfg::kDefaultStandby);
    EXPECT_EQ(CKD_ZPlayerCfg::GetPadLayouts(), nullptr);
    EXPECT_EQ(CKD_ZPlayerCfg::GetPadDialogs(), nullptr);
    EXPECT_EQ(CKD_ZPlayerCfg::GetPadMessages(), nullptr);
  }

  ORV::CPCFileSystem m_fs;
  uint32_t m_mode = 0;
  std::string m_dir;
  std::filesystem::path m_previous;
};

TEST_F(PlayerCfg, CompleteOptionsFillEveryTable) {
  ReportLog log;
  ASSERT_TRUE(Load(std::string("<PlyxConfig>") +
                   // Sections are read from the last: the first "Mouse" in
                   // the file is the one that stays.
                   "<Mouse><FadeIn Time=\"0.25\"/><Standby Time=\"30\"/></Mouse>"
                   "<Mouse><FadeIn Time=\"9\"/><FadeOut Time=\"0.5\"/></Mouse>" +
                   kPadSection + "<PageAnimation/><Dialog>" + kModel +
                   "<Model Name=\"Menu\\dialog_one.mwf\" NButtons=\"1\" StartLabel=\"\" ExitAnimation=\"0\" "
                   "MainText=\"m\" Title=\"t\" SubTitle=\"s\" Attrib=\"0\" ButtonPrefix=\"b\"/>"
                   "</Dialog></PlyxConfig>"));
  // The second Mouse is read first and sets fade in 9 and fade out 0.5; the first then overwrites
  // fade in with 0.25 and adds standby 30. Fade out keeps 0.5 because the first section doesn't
  // mention it.
  EXPECT_FLOAT_EQ(CKD_ZPlayerCfg::GetFadeInTime(), 0.25f);
  EXPECT_FLOAT_EQ(CKD_ZPlayerCfg::GetFadeOutTime(), 0.5f);
  EXPECT_FLOAT_EQ(CKD_ZPlayerCfg::GetStandbyTime(), 30.0f);

  ASSERT_NE(CKD_ZPlayerCfg::GetPadLayouts(), nullptr);
  const CKD_ZPadLayoutMng::SLayout* layout = CKD_ZPlayerCfg::GetPadLayouts()->GetLayout(3);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->areas.size(), 1u);
  EXPECT_FLOAT_EQ(layout->areas[0].width, 300.0f);
  ASSERT_NE(CKD_ZPlayerCfg::GetPadDialogs()->GetDialog(3), nullptr);
  EXPECT_STREQ(CKD_ZPlayerCfg::GetPadDialogs()->GetDialog(3)->GetTextField(), "txt_pad");
  EXPECT_EQ(CKD_ZPlayerCfg::GetPadMessages()->Count(), 2);
  // Messages are fetched by position: index 1 is PAD_NONE, whose NPads is 0.
  EXPECT_EQ(CKD_ZPlayerCfg::GetPadMessages()->GetMessage(1)->pads, 0);

  // The models in file order, with what their movies hold.
  ASSERT_EQ(CKD_ZPlayerCfg::GetDialogCount(), 2);
  const SKD_ZDialogModel* m = CKD_ZPlayerCfg::GetDialog(0);
  EXPECT_STREQ(m->name, "Menu\\dialog_two.swf");
  EXPECT_EQ(m->buttons, 2);
  EXPECT_STREQ(m->startLabel, "FRM_START");
  EXPECT_EQ(m->exitAnimation, 1);
  EXPECT_EQ(m->attrib, 4);
  EXPECT_STREQ(m->buttonPrefix, "btn_");
  // This count comes from the movie, whereas buttons above comes from the NButtons attribute.
  EXPECT_EQ(m->placedButtons, 2);
  EXPECT_EQ(m->titleField.character, 1);
  EXPECT_FLOAT_EQ(m->titleField.width, 400.0f);
  EXPECT_FLOAT_EQ(m->titleField.height, 60.0f);
  EXPECT_STREQ(m->titleField.defaultText, "DLG_TITLE");
  EXPECT_EQ(m->subTitleField.character, 2);
  EXPECT_STREQ(m->subTitleField.defaultText, "");
  // The size is the difference of the box's edges, not its far corner: 610 - 10 = 600 wide and 220
  // - 20 = 200 high.
  EXPECT_FLOAT_EQ(m->mainField.width, 600.0f);
  EXPECT_FLOAT_EQ(m->mainField.height, 200.0f);
  EXPECT_STREQ(m->mainField.defaultText, "DLG_TEXT");
  // The second model's movie is missing: reported, the model stays.
  EXPECT_TRUE(log.Contains("Unable to read the dialog movie?"));
  EXPECT_EQ(CKD_ZPlayerCfg::GetDialog(1)->placedButtons, 0);

  // The lookup ignores case, slash direction and extension: the stored name is
  // "Menu\dialog_two.swf". The rest must match in full, so "dialog_on" doesn't find "dialog_one".
  EXPECT_EQ(CKD_ZPlayerCfg::FindDialog("menu/DIALOG_TWO.mwf"), 0);
  EXPECT_EQ(CKD_ZPlayerCfg::FindDialog("Menu\\dialog_one.mwf"), 1);
  EXPECT_EQ(CKD_ZPlayerCfg::FindDialog("Menu\\dialog_on.mwf"), -1);
}

TEST_F(PlayerCfg, MalformedOptionsLeaveDefaultsAndEmptyTables) {
  // With "x.mwf" appended, the name in the file is 205 characters long.
  const std::string longName(200, 'n');
  const struct {
    const char* why;
    std::string body;
    // Null when only the failure and the defaults are checked, not a report text.
    const char* report;
  } cases[] = {
      {"not XML", "<PlyxConfig><Mouse>", nullptr},
      {"unknown mouse child", "<PlyxConfig><Mouse><Blink Time=\"1\"/></Mouse></PlyxConfig>",
       "Tag not recognized inside PlyxConfig.xml"},
      {"a failure stays one after PageAnimation",
       std::string("<PlyxConfig><Dialog>") + kModel +
           "</Dialog><PageAnimation/><Mouse><FadeIn Time=\"x\"/></Mouse></PlyxConfig>",
       "Cannot find field!"},
      {"a name longer than its field",
       "<PlyxConfig><Dialog><Model Name=\"" + longName + "x.mwf\" NButtons=\"1\" StartLabel=\"\" ExitAnimation=\"0\" "
       "MainText=\"m\" Title=\"t\" SubTitle=\"s\" Attrib=\"0\" ButtonPrefix=\"b\"/></Dialog></PlyxConfig>",
       "String too long!"},
      {"a model without its title",
       "<PlyxConfig><Dialog><Model Name=\"a.mwf\" NButtons=\"1\" StartLabel=\"\" ExitAnimation=\"0\" "
       "MainText=\"m\" SubTitle=\"s\" Attrib=\"0\" ButtonPrefix=\"b\"/></Dialog></PlyxConfig>",
       "Cannot find field!"},
      {"a button count that is no number",
       "<PlyxConfig><Dialog><Model Name=\"a.mwf\" NButtons=\"two\" StartLabel=\"\" ExitAnimation=\"0\" "
       "MainText=\"m\" Title=\"t\" SubTitle=\"s\" Attrib=\"0\" ButtonPrefix=\"b\"/></Dialog></PlyxConfig>",
       "Cannot find field!"},
      {"a dialog section without models", "<PlyxConfig><Dialog/></PlyxConfig>", nullptr},
      {"layouts without a layout", "<PlyxConfig><DisconnectedPad><Layouts/></DisconnectedPad></PlyxConfig>",
       "<Layouts> tag with not layouts defined!"},
      {"dialogs without a dialog", "<PlyxConfig><DisconnectedPad><Dialogs/></DisconnectedPad></PlyxConfig>",
       "<Dialogs> tag with not dialog defined!"},
      {"an unknown pad section", "<PlyxConfig><DisconnectedPad><Pads/></DisconnectedPad></PlyxConfig>",
       "Tag not recognized!"},
      {"an area without its size",
       "<PlyxConfig><DisconnectedPad><Layouts><Layout ID=\"1\"><Area PosX=\"1\" PosY=\"1\"/></Layout></Layouts>"
       "</DisconnectedPad></PlyxConfig>",
       "Cannot find field!"},
  };
  // In the PageAnimation case the Mouse section, last in the file, is read first and fails; the
  // valid Dialog section read afterwards must neither turn the result into success nor leave its
  // model behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A new log for each case, since several expect the same text and an earlier report must not
    // satisfy a later check.
    ReportLog log;
    EXPECT_FALSE(Load(c.body));
    ExpectDefaults();
    if (c.report) {
      EXPECT_TRUE(log.Contains(c.report));
    }
  }
  // And a file that is not there at all.
  CKD_ZPlayerCfg::Reset();
  EXPECT_FALSE(CKD_ZPlayerCfg::LoadOptions("Data\\Missing.xml"));
  ExpectDefaults();
}

TEST_F(PlayerCfg, OtherRootIsReportedAndReadOnModelsBeyondTwentyRefused) {
  ReportLog log;
  std::string models;
  // Three more than the limit: of d0 to d22, the first twenty stay and d20 to d22 are refused.
  for (int i = 0; i < CKD_ZPlayerCfg::kMaxDialogModels + 3; ++i)
    models += "<Model Name=\"Menu\\d" + std::to_string(i) +
              ".mwf\" NButtons=\"1\" StartLabel=\"\" ExitAnimation=\"0\" MainText=\"m\" Title=\"t\" SubTitle=\"s\" "
              "Attrib=\"0\" ButtonPrefix=\"b\"/>";
  // The load still succeeds: a different root tag, surplus models and movies that don't exist are
  // not failures.
  ASSERT_TRUE(Load("<Options><Dialog>" + models + "</Dialog></Options>"));
  EXPECT_TRUE(log.Contains("Are you sure that the root tag is a PlyxConfig tag?"));
  EXPECT_TRUE(log.Contains("Too much dialog"));
  ASSERT_EQ(CKD_ZPlayerCfg::GetDialogCount(), CKD_ZPlayerCfg::kMaxDialogModels);
  EXPECT_STREQ(CKD_ZPlayerCfg::GetDialog(19)->name, "Menu\\d19.mwf");
  // One past the last model gives null, so callers can test the pointer.
  EXPECT_EQ(CKD_ZPlayerCfg::GetDialog(20), nullptr);
}

TEST_F(PlayerCfg, DialogMovieCutAnywhereIsReadWithinItsBytes) {
  const std::vector<uint8_t> movie = DialogMovie();
  // The names are filled in by hand because ProcessMWFDialogData matches the movie's instances
  // against those in the model it is given.
  SKD_ZDialogModel model;
  std::strcpy(model.mainText, "txt_message");
  std::strcpy(model.title, "txt_title");
  std::strcpy(model.subTitle, "txt_subtitle");
  std::strcpy(model.buttonPrefix, "btn_");
  ReportLog quiet;
  // The bound includes the full size, so the last pass reads the whole movie and the checks after
  // the loop see its complete result.
  for (size_t cut = 0; cut <= movie.size(); ++cut) {
    // Each cut in a buffer of its own size, so a read past it is caught.
    std::vector<uint8_t> bytes(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(cut));
    const bool read = CKD_ZPlayerCfg::ProcessMWFDialogData(&model, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Once the header is whole, a cut body still counts as read, with whatever was found before
    // the cut.
    EXPECT_EQ(read, cut >= kMwfHeaderSize) << cut;
    // The same model is passed on each turn, so the button count must start afresh per call;
    // adding up would soon exceed 2.
    EXPECT_LE(model.placedButtons, 2);
  }
  EXPECT_EQ(model.placedButtons, 2);
  EXPECT_STREQ(model.mainField.defaultText, "DLG_TEXT");
}

}  // namespace
