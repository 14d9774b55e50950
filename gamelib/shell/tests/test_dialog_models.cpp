// The game's own player options and dialog movies, read as the running
// program reads them, the dialog models the dialog states see through the
// menu player's link, and the game flow's questions measured against them
// and against the game's texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "gamelib/files/MixArchive.h"
#include "gamelib/shell/adapters/CKD_MenuPlayerLink.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/flow/CQRB09Flow.h"
#include "gamelib/shell/dialogs/CZDialog.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZtdWriter.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"

namespace {

// The dialog states among a state's descendants, the group states' included.
void CollectDialogs(const CFSMStateList* list, std::vector<CZDialog*>* out) {
  const CFSMStateList::StateList* children = list->GetChildren();
  for (auto* node = children ? children->m_poFirst : nullptr; node; node = node->m_poNext) {
    CFSMState* child = node->m_oPayload;
    if (auto* dialog = dynamic_cast<CZDialog*>(child)) out->push_back(dialog);
    CollectDialogs(child, out);
  }
}

std::vector<CZDialog*> DialogsBeneath(const CFSMStateList* root) {
  std::vector<CZDialog*> dialogs;
  CollectDialogs(root, &dialogs);
  return dialogs;
}

class DialogModels : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORV_TEST_BIN");
    const char* source = std::getenv("ORV_SOURCE_DIR");
    ASSERT_NE(bin, nullptr) << "ORV_TEST_BIN is set by CTest";
    ASSERT_NE(source, nullptr) << "ORV_SOURCE_DIR is set by CTest";
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    m_mode = CKD_AbsXmlMng::Instance().m_uMode;
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    // The dialog movies are the built ones, under the game's names.
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(bin);
    m_options = std::string(source) + "/data/Data/ZOptions.xml";
    CKD_ZPlayerCfg::Reset();
  }
  void TearDown() override {
    CKD_ZPlayerCfg::Reset();
    if (!m_previous.empty()) std::filesystem::current_path(m_previous);
    CKD_AbsXmlMng::Instance().m_uMode = m_mode;
    // Archives the flow opened beside the program were opened through this
    // file system: they close before it goes.
    CMixerRTLib::ResetCache();
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
  }

  ORV::CPCFileSystem m_fs;
  uint32_t m_mode = 0;
  std::filesystem::path m_previous;
  std::string m_options;
};

TEST_F(DialogModels, TheGameOptionsDescribeItsDialogMovies) {
  ASSERT_TRUE(CKD_ZPlayerCfg::LoadOptions(m_options.c_str()));
  CKD_MenuPlayerLink link(nullptr);
  const struct {
    const char* movie;
    int buttons;
    int placed;
  } expected[] = {{"Menu\\dialog_1btn.mwf", 1, 1}, {"Menu\\dialog_2btn.mwf", 2, 2}, {"Menu\\dialog_3btn.mwf", 3, 3},
                  {"Menu\\dialog_4btn.mwf", 4, 4}, {"Menu\\dialog_5btn.mwf", 5, 5}};
  const int count = static_cast<int>(std::size(expected));
  ASSERT_EQ(link.GetDialogModelCount(), count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(expected[i].movie);
    const SKD_DialogModel* m = link.GetDialogModel(i);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->m_szName, expected[i].movie);
    EXPECT_EQ(m->m_iButtons, expected[i].buttons);
    EXPECT_EQ(CKD_ZPlayerCfg::GetDialog(i)->placedButtons, expected[i].placed);
    EXPECT_STREQ(m->m_szButtonPrefix, "BTN_");
    EXPECT_STREQ(m->m_szMainText, "TXT_message");
    // The boxes and fonts the movie gives its three fields.
    EXPECT_FLOAT_EQ(m->m_oTitleBox.m_fWidth, 760.0f);
    EXPECT_FLOAT_EQ(m->m_oTitleBox.m_fHeight, 50.0f);
    EXPECT_STREQ(m->m_oTitleBox.m_szFont, "MenuTitle");
    EXPECT_FLOAT_EQ(m->m_oSubTitleBox.m_fHeight, 36.0f);
    EXPECT_FLOAT_EQ(m->m_oMessageBox.m_fWidth, 720.0f);
    EXPECT_FLOAT_EQ(m->m_oMessageBox.m_fHeight, 150.0f);
    EXPECT_STREQ(m->m_oMessageBox.m_szFont, "MenuText");
    EXPECT_EQ(CKD_ZPlayerCfg::FindDialog(expected[i].movie), i);
  }
  EXPECT_EQ(link.GetDialogModel(count), nullptr);
  EXPECT_EQ(link.GetDialogModel(-1), nullptr);
}

// Every question of the game's flow, as the whole graph builds it, has a
// dialog movie with room for its buttons: a dialog without one opens no
// page and the flow waits there for ever (a damaged save at start-up did).
TEST_F(DialogModels, EveryDialogOfTheFlowHasAMovieWithRoomForItsButtons) {
  ASSERT_TRUE(CKD_ZPlayerCfg::LoadOptions(m_options.c_str()));
  CKD_MenuPlayerLink link(nullptr);
  ORV::CQRB09Flow flow;
  flow.BuildStateGraph();
  const std::vector<CZDialog*> dialogs = DialogsBeneath(&flow);
  ASSERT_GT(dialogs.size(), 20u);
  for (CZDialog* dialog : dialogs) {
    bool fits = false;
    for (int i = 0; i < link.GetDialogModelCount() && !fits; ++i) {
      const SKD_DialogModel* model = link.GetDialogModel(i);
      fits = model->m_iKind == dialog->m_iModelKind && model->m_iButtons >= dialog->CountButtons();
    }
    EXPECT_TRUE(fits) << dialog->GetName() << ": " << dialog->CountButtons() << " buttons, kind "
                      << dialog->m_iModelKind;
  }
}

// Every question of the game's flow says something: each text it names is
// in the game's dictionaries (a missing one shows as "#UNDEF#").
TEST_F(DialogModels, EveryQuestionOfTheFlowHasItsTexts) {
  const std::string source = std::getenv("ORV_SOURCE_DIR");
  std::vector<CKD_ZTextDictionary*> dictionaries;
  for (const char* name : {"Common", "CommonMenu", "CommonExtra", "CommonExtraMenu", "Credits"}) {
    std::ifstream in(source + "/data/Menu/Text/" + name + ".txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CZtdWriter writer;
    std::string error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.AddSource(text, &error) && writer.Build(&bytes, &error)) << name << ": " << error;
    dictionaries.push_back(CKD_ZTextDictionary::FromBytes(nullptr, false, name, bytes.data(), bytes.size()));
    ASSERT_NE(dictionaries.back(), nullptr) << name;
  }
  auto known = [&](const CKD_ZTextEntry& entry) {
    if (entry.IsEmpty() || entry.IsLiteral()) return true;
    for (CKD_ZTextDictionary* dictionary : dictionaries)
      if (dictionary->HasString(entry.GetKey(), entry.GetColumn())) return true;
    return false;
  };
  // Every question the flow can ask, named by the states above it.
  ORV::CQRB09Flow flow;
  flow.BuildStateGraph();
  std::vector<std::pair<std::string, CZDialog*>> questions;
  auto collect = [&](auto& self, const CFSMStateList* list, const std::string& path) -> void {
    const CFSMStateList::StateList* children = list->GetChildren();
    for (auto* node = children ? children->m_poFirst : nullptr; node; node = node->m_poNext) {
      CFSMState* child = node->m_oPayload;
      const std::string where = path + "/" + child->GetName();
      if (auto* dialog = dynamic_cast<CZDialog*>(child)) questions.emplace_back(where, dialog);
      self(self, child, where);
    }
  };
  collect(collect, &flow, "");
  EXPECT_GT(questions.size(), 40u);
  for (const auto& [where, dialog] : questions) {
    EXPECT_TRUE(known(*dialog->GetMessage())) << where << ": message " << dialog->GetMessage()->GetKey();
    EXPECT_TRUE(known(*dialog->GetTitle())) << where << ": title " << dialog->GetTitle()->GetKey();
    for (int b = 0; b < CZDialog::kButtons; ++b)
      EXPECT_TRUE(known(*dialog->GetButtonText(b)))
          << where << ": button " << b + 1 << " " << dialog->GetButtonText(b)->GetKey() << " column "
          << dialog->GetButtonText(b)->GetColumn();
  }
  // The texts the pause dialogs take when they open (the pause's title, the
  // replay pause's, the rumble question's and the leave warnings).
  const struct {
    const char* key;
    uint16_t column;
  } opening[] = {{"PAUSE", 0},         {"PAUSE", 1},           {"RESUME_RACE", 1},      {"BACK_TO_RESULTS", 0},
                 {"CONTROLLER_OP", 2}, {"WARNING_EXITRACE", 0}, {"WARNING_EXITRACE", 1}, {"WARNING_EXITRACE", 2}};
  for (const auto& t : opening) {
    CKD_ZTextEntry entry;
    entry.SetId(t.key, t.column);
    EXPECT_TRUE(known(entry)) << t.key << " " << t.column;
  }
  for (CKD_ZTextDictionary* dictionary : dictionaries) dictionary->Free();
}

// A page the flow opens behind the menu background, or opens with its
// input off, waits for its movie to turn the input on with the
// "FRM_NAV_EN" frame label. A page without the label showed and took no
// key, no click and no Escape: the challenge pages, every pit box and the
// race engineer's pages were dead ends.
TEST_F(DialogModels, EveryPageOpenedWithItsInputOffTurnsItOn) {
  const std::string source = std::getenv("ORV_SOURCE_DIR");
  // The week-end intro takes no input: it leaves when its film ends.
  const std::set<std::string> leavesByItself = {"skip_screen"};
  ORV::CQRB09Flow flow;
  flow.BuildStateGraph();
  std::set<std::string> pages;
  auto collect = [&](auto& self, const CFSMStateList* list) -> void {
    const CFSMStateList::StateList* children = list->GetChildren();
    for (auto* node = children ? children->m_poFirst : nullptr; node; node = node->m_poNext) {
      // The starting grid's state turns the input on by its own means.
      auto* page = dynamic_cast<CKD_GDController::COpenPlyx*>(node->m_oPayload);
      const bool inputOff =
          page && (typeid(*page) == typeid(CKD_GDController::COpenPlyxBgn) || !page->m_bInputEnabled);
      if (inputOff && *page->GetPageName()) pages.insert(page->GetPageName());
      self(self, node->m_oPayload);
    }
  };
  collect(collect, &flow);
  EXPECT_GT(pages.size(), 20u);
  for (const std::string& page : pages) {
    std::string stem = page.substr(page.find_last_of('\\') + 1);
    stem = stem.substr(0, stem.find('.'));
    if (leavesByItself.count(stem)) continue;
    std::ifstream in(source + "/data/Menu/Pages/" + stem + ".mws", std::ios::binary);
    ASSERT_TRUE(in) << page;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nlabel FRM_NAV_EN"), std::string::npos) << page;
  }
}

}  // namespace
