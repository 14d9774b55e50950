// The game's own player options and dialog movies, read as the running
// program reads them, and the dialog models the dialog states see through
// the menu player's link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "gamelib/shell/CKD_MenuPlayerLink.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"

namespace {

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
  ASSERT_EQ(link.GetDialogModelCount(), 2);
  const struct {
    const char* movie;
    int buttons;
    int placed;
  } expected[] = {{"Menu\\dialog_1btn.mwf", 1, 1}, {"Menu\\dialog_2btn.mwf", 2, 2}};
  for (int i = 0; i < 2; ++i) {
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
  EXPECT_EQ(link.GetDialogModel(2), nullptr);
  EXPECT_EQ(link.GetDialogModel(-1), nullptr);
}

}  // namespace
