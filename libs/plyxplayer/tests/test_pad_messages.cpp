// Pad messages: notice movies opened over the pages for requests that a
// page raises during its frames, moved between the areas of their layout,
// closed when the request stops, per-pad notices hiding screen-wide ones,
// and the per-pad text column.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/MwfTextWriter.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "libs/plyxplayer/ZVPadMessage.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/Memory.h"

using namespace plyxtest;

namespace {

// The page under the notices: its view raises the requests in each of its
// frames, as game code would.
class RequestingView : public CKD_ZView {
 public:
  // The factory passes the movie under construction, and the base view keeps the link between the
  // two.
  explicit RequestingView(CKD_ZFlashFile* movie) : CKD_ZView(movie) {}
  // The view was made with GMemNew on the same heap, so it must give itself back here; a plain
  // delete would not match the allocation.
  void Release() override { ORV::GMemDelete(ORV::gmem, this); }
  void Update(float) override {
    // Raise(nullptr) leaves this function empty, and calling an empty std::function throws, so a
    // page that asks for nothing needs the test.
    if (raise) raise();
  }
  std::function<void()> raise;
};

// Set by the factory while SetUp loads the page and used by Raise. The view belongs to its movie,
// so the pointer is good only until TearDown unloads it.
RequestingView* g_padPage = nullptr;
CKD_ZView* MakeRequestingView(CKD_ZFlashFile* movie, const char*) {
  return g_padPage = ORV::GMemNew<RequestingView>(ORV::gmem, "", 0, "", movie);
}

// Each test runs on a plain page movie plus an options file that describes one notice movie. The
// tests replace the page's callback, run frames, and then ask the input manager which notices are
// open.
class PadMessages : public PlyxFixture {
 protected:
  void SetUp() override {
    PlyxFixture::SetUp();
    // The XML mode is shared by the whole process, so it is saved here and put back in TearDown.
    // The extra bit must be set before LoadOptions reads the source text written below.
    m_mode = CKD_AbsXmlMng::Instance().m_uMode;
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    // The notice: one text field, named as the dialogs section says.
    CMwfTimelineWriter notice;
    SMwfEditText field;
    field.id = 1;
    field.x1 = 400, field.y1 = 60;
    field.variable = "v";
    notice.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(field));
    // Lower case here and upper case in the dialog's TxtItem: the first test finds the text entry
    // on this field, so the two must match without regard to case.
    notice.PlaceObject2(Named(PlaceNew(1, 1), "txt_pad"));
    MwfRecords::DoAction(notice, CMwfActionWriter().Code(0x07));
    notice.ShowFrame();
    // The path returned here becomes the Dialog's Name in the options, so the movie has to be
    // written first.
    const std::string movie = WriteMovie("pad_msg.mwf", notice);
    CMwfTimelineWriter page;
    MwfRecords::DoAction(page, CMwfActionWriter().Code(0x07));
    page.ShowFrame();
    m_page = WriteMovie("page.mwf", page);
    const std::string options = m_dir + "/ZOptions.xml";
    // Layout 3 has two areas, counted from 0 in the requests: area 0 at (10, 20) and area 1 at
    // (500, 40). The three messages differ in NPads: 1 for a pad's notice, 0 for the screen notice
    // and -1 for the alert.
    std::ofstream(options) << "<?xml version=\"1.0\"?>\n<PlyxConfig><DisconnectedPad>"
                           << "<Layouts><Layout ID=\"3\"><Area PosX=\"10\" PosY=\"20\" SizeX=\"300\" SizeY=\"80\"/>"
                           << "<Area PosX=\"500\" PosY=\"40\" SizeX=\"300\" SizeY=\"80\"/></Layout></Layouts>"
                           << "<Dialogs><Dialog Name=\"" << movie << "\" Layout=\"3\" TxtItem=\"TXT_PAD\"/></Dialogs>"
                           << "<Messages><Message Name=\"PAD_GONE\" NPads=\"1\"/><Message Name=\"PAD_NONE\" "
                           << "NPads=\"0\"/><Message Name=\"PAD_ALERT\" NPads=\"-1\"/></Messages>"
                           << "</DisconnectedPad></PlyxConfig>\n";
    m_files.push_back(options);
    CKD_ZPlayerCfg::Reset();
    ASSERT_TRUE(CKD_ZPlayerCfg::LoadOptions(options.c_str()));
    m_input.reset(new CKD_ZInputMng(&Player()));
    // The player gets a bare pointer while the fixture owns the manager, so TearDown must clear it
    // before m_input is destroyed.
    Player().SetInputMng(m_input.get());
    ASSERT_NE(0, Player().Load(m_page.c_str(), 0, &MakeRequestingView, 0, 0));
    Frame();
  }
  void TearDown() override {
    // The unloaded movies go through one more frame and synchronisation while the input manager is
    // still attached; only then is it taken away.
    Player().UnloadAll();
    Frame();
    Player().SetInputMng(nullptr);
    // The switches are static and outlive the manager, so one left off would reach the next test.
    CKD_ZInputMng::SetPadMessageSwitch(0, true);
    CKD_ZInputMng::SetPadMessageSwitch(1, true);
    CKD_ZPlayerCfg::Reset();
    CKD_AbsXmlMng::Instance().m_uMode = m_mode;
    PlyxFixture::TearDown();
  }
  void Frame() {
    Player().Frame(1.0f / 30.0f);
    Player().PostFrame();
    Sync();
  }
  // The requests the page raises from now on, then two frames.
  void Raise(std::function<void()> requests) {
    // The function stays in place and runs on each later update until the next Raise, so whatever
    // it captures by reference must live that long.
    g_padPage->raise = std::move(requests);
    Frame();
    Frame();
  }
  CKD_ZVPadMessage* Notice(int id) {
    // The manager answers 0 for a notice that is not open. The cast also gives null when the movie
    // has another kind of view.
    CKD_ZFlashFile* movie = id ? Player().GetFlashFile(id) : nullptr;
    return movie ? dynamic_cast<CKD_ZVPadMessage*>(movie->GetView()) : nullptr;
  }

  std::unique_ptr<CKD_ZInputMng> m_input;
  std::string m_page;
  uint32_t m_mode = 0;
};

TEST_F(PadMessages, APadNoticeOpensMovesAndClosesWithItsRequest) {
  // Pad slot 1, layout 3, area 0, text column 2. The slot and the column differ on purpose in the
  // checks: the slot finds the movie, the column picks the text.
  Raise([this] { m_input->RequestPadMessage(1, 3, 0, 2); });
  const int id = m_input->GetPadMessageMovie(1);
  CKD_ZVPadMessage* view = Notice(id);
  ASSERT_NE(nullptr, view);
  // Pad 2's column of the per-pad message, in the named field.
  EXPECT_EQ(CKD_ZID::Compute("PAD_GONE"), view->GetText().GetKey());
  EXPECT_EQ(2, view->GetText().GetColumn());
  CKD_ZDisplayList* list = Player().GetFlashFile(id)->GetDisplayList();
  CKD_ZPlacedObj* field = list->FindByName("txt_pad");
  ASSERT_NE(nullptr, field);
  EXPECT_EQ(&view->GetText(), field->GetTextEntry());
  EXPECT_FLOAT_EQ(10.0f, list->GetPosition().x);
  EXPECT_FALSE(list->DrawsBackground());

  // Another area moves the open notice; it is not opened again.
  Raise([this] { m_input->RequestPadMessage(1, 3, 1, 2); });
  EXPECT_EQ(id, m_input->GetPadMessageMovie(1));
  EXPECT_FLOAT_EQ(500.0f, list->GetPosition().x);
  EXPECT_FLOAT_EQ(40.0f, list->GetPosition().y);

  // A frame without the request closes it.
  Raise(nullptr);
  // Both the manager's slot and the player's list must have let the movie go. The pointers view
  // and list are stale from here on.
  EXPECT_EQ(0, m_input->GetPadMessageMovie(1));
  EXPECT_EQ(nullptr, Player().GetFlashFile(id));
}

TEST_F(PadMessages, PadNoticesHideScreenNoticesAndAlertsHideTheRest) {
  // The first three flags are what the page asks for, switchOff is the state of switch 1, and the
  // last three are what must be open afterwards.
  const struct {
    const char* name;
    bool pad, alert, notice;
    bool switchOff;
    bool padOpen, alertOpen, noticeOpen;
  } cases[] = {
      {"pad and screen in one frame", true, false, true, false, true, false, false},
      {"alert over notice", false, true, true, false, false, true, false},
      {"notice alone", false, false, true, false, false, false, true},
      {"switch off closes pad notices and hides the screen", true, true, true, true, false, false, false},
      {"nothing asked", false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // Set again for every row before its frames, so the row after the "switch off" one starts with
    // the switch on.
    CKD_ZInputMng::SetPadMessageSwitch(1, !c.switchOff);
    Raise([this, &c] {
      if (c.pad) m_input->RequestPadMessage(0, 3, 0);
      if (c.alert) m_input->RequestScreenMessage(CKD_ZInputMng::kScreenAlert, 3, 0);
      if (c.notice) m_input->RequestScreenMessage(CKD_ZInputMng::kScreenNotice, 3, 1);
    });
    EXPECT_EQ(c.padOpen, m_input->GetPadMessageMovie(0) != 0) << c.name;
    EXPECT_EQ(c.alertOpen, m_input->GetScreenMessageMovie(CKD_ZInputMng::kScreenAlert) != 0) << c.name;
    EXPECT_EQ(c.noticeOpen, m_input->GetScreenMessageMovie(CKD_ZInputMng::kScreenNotice) != 0) << c.name;
    // Notice gives null for id 0, so the text is checked only in rows where the notice is open.
    if (CKD_ZVPadMessage* notice = Notice(m_input->GetScreenMessageMovie(CKD_ZInputMng::kScreenNotice))) {
      EXPECT_EQ(CKD_ZID::Compute("PAD_NONE"), notice->GetText().GetKey()) << c.name;
      EXPECT_EQ(-1, notice->GetPad()) << c.name;
    }
    if (CKD_ZVPadMessage* alert = Notice(m_input->GetScreenMessageMovie(CKD_ZInputMng::kScreenAlert))) {
      EXPECT_EQ(CKD_ZID::Compute("PAD_ALERT"), alert->GetText().GetKey()) << c.name;
    }
  }
  CKD_ZInputMng::SetPadMessageSwitch(1, true);
  // Drops the function that refers to a row of cases before that array goes out of scope.
  Raise(nullptr);
}

TEST_F(PadMessages, UnknownDialogsAndLayoutsOpenOrMoveNothing) {
  ReportLog reports;
  Raise([this] { m_input->RequestPadMessage(0, 99, 0); });
  EXPECT_EQ(0, m_input->GetPadMessageMovie(0));
  // An area the layout lacks leaves the notice where it was, reported.
  Raise([this] { m_input->RequestPadMessage(0, 3, 0); });
  const int id = m_input->GetPadMessageMovie(0);
  ASSERT_NE(0, id);
  // Clears what the unknown layout may have reported, so the text found below comes from the
  // missing area.
  reports.Clear();
  Raise([this] { m_input->RequestPadMessage(0, 3, 7); });
  EXPECT_EQ(id, m_input->GetPadMessageMovie(0));
  EXPECT_FLOAT_EQ(10.0f, Player().GetFlashFile(id)->GetDisplayList()->GetPosition().x);
  EXPECT_TRUE(reports.Contains("position not present"));
  Raise(nullptr);
}

}  // namespace
