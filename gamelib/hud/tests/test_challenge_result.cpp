// The challenge result page over the game's built movie, driven through
// the menu input: the page drawn once open, won and lost looks, the result
// and failure texts, and where confirm, back and the retry question's yes
// lead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/hud/pages/CKD_ZVEndRaceChallenge.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"

namespace {

class ChallengeResult : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    ASSERT_NE(CDB_RaceMng::Instance(), nullptr);
    m_input.SetSource(&pads);
    m_player->SetInputMng(&m_input);
    m_input.OnEvent(nullptr, 0, 0);
  }
  void TearDown() override {
    if (m_player) m_player->SetInputMng(nullptr);
    CDB_QRBDatabase::Destroy();
    RacePageFixture::TearDown();
  }
  void Press(int action) {
    pads.Set(0, action, 127);
    Step();
    pads.Set(0, action, 0);
    for (int i = 0; i < 3; ++i) Step();
  }

  CDB_QRBDatabase* m_db = nullptr;
  plyxtest::FakeMenuInput pads;
  CKD_ZInputMng m_input;
};

TEST_F(ChallengeResult, WonAndLostRunsShowTheirLookAndLeadWhereTheirButtonsSay) {
  const struct {
    const char* what;
    int32_t mode, medal;
    int32_t reason;  // the race's end code, shown only when lost
    const char* resultKey;
    uint16_t resultColumn;
    bool won;
    const char* onConfirm;  // what the flow hears for confirm
    const char* onBack;     // and for back
  } cases[] = {
      {"lost challenge", DB::CHALLENGE, -1, 0, "CHALLENGE_RESULT", 0, false, "PCBTN_CONFIRM", "PCBTN_BACK"},
      {"fell", DB::CHALLENGE, -1, 3, "CHALLENGE_RESULT", 0, false, "PCBTN_CONFIRM", "PCBTN_BACK"},
      {"gold", DB::CHALLENGE, 2, 0, "CHALLENGE_RESULT", 3, true, "EXIT_CHALLENGE", "RETRY_CHALL_DLG"},
      {"lost lesson", DB::TUTORIAL, -1, 11, "TUTORIAL_RESULTS", 1, false, "PCBTN_CONFIRM", "PCBTN_BACK"},
      {"passed lesson", DB::TUTORIAL, 0, 0, "CHALLENGE_RESULT", 1, true, "EXIT_CHALLENGE", "RETRY_CHALL_DLG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_db->SetGameMode(c.mode);
    CDB_ChallengeRace* race = CDB_RaceMng::Instance()->GetChallengeRace();
    ASSERT_NE(race, nullptr);
    race->m_iLastMedal = c.medal;
    race->m_iFailureReason = c.reason;
    for (int button : {CKD_ZInputMng::kOk, CKD_ZInputMng::kCancel}) {
      flow.raised.clear();
      const int id = Open("Menu\\ch_result_challenge.mwf");
      auto* page = ViewOf<CKD_ZVEndRaceChallenge>(id);
      ASSERT_NE(page, nullptr);
      Step();
      // Hidden while the camera turned to the track, drawn once open.
      EXPECT_TRUE(page->GetFlashFile()->GetDisplayList()->IsVisible());
      EXPECT_EQ(page->IsWon(), c.won);
      EXPECT_TRUE(HasKey(page->ResultText(), c.resultKey, c.resultColumn));
      ASSERT_NE(page->ResultText().GetPlacedObj(), nullptr);
      ASSERT_NE(page->WinClip().GetPlacedObj(), nullptr);
      EXPECT_EQ(page->WinClip().IsActiveWish(), c.won);
      EXPECT_EQ(page->LoseClip().IsActiveWish(), !c.won);
      EXPECT_EQ(page->FailureText().IsVisibleWish(), !c.won);
      EXPECT_TRUE(HasKey(page->FailureText(), c.won ? "EMPTY_STRING" : "CHALLENGE_FAILURE_REASONS",
                         c.won ? 0 : c.reason));
      if (c.mode == DB::TUTORIAL) {
        EXPECT_TRUE(HasKey(page->TitleText(), "TUTORIAL_RESULTS", 0));
      }
      // The bar says where its buttons lead: confirm tries again after a
      // loss and carries on after a win, back tries again after a win.
      EXPECT_TRUE(HasKey(page->PcButton(CVOS_ZView::kConfirm).Label(), "CHALLENGE_RESULT_PAGE", c.won ? 1 : 0));
      if (c.won) {
        EXPECT_TRUE(HasKey(page->PcButton(CVOS_ZView::kBack).Label(), "CHALLENGE_RESULT_PAGE", 0));
      }
      Press(button);
      const std::string heard = button == CKD_ZInputMng::kOk ? c.onConfirm : c.onBack;
      EXPECT_EQ(flow.Count(heard), 1) << heard;
      if (c.won) {
        EXPECT_EQ(flow.Count("PCBTN_CONFIRM") + flow.Count("PCBTN_BACK"), 0);
      }
      m_player->Unload(id);
      Step();
    }
  }
}

// The bar's buttons sit side by side: Left and Right move the focus
// between them and confirm presses the focused one, from the first frame
// the page is open.
TEST_F(ChallengeResult, LeftAndRightMoveBetweenTheBarsButtons) {
  const struct {
    const char* what;
    int32_t medal;
    std::vector<int> moves;
    const char* heard;
  } cases[] = {
      {"won, as opened", 0, {}, "EXIT_CHALLENGE"},
      {"won, left", 0, {CKD_ZInputMng::kPovLeft}, "RETRY_CHALL_DLG"},
      {"won, left then right", 0, {CKD_ZInputMng::kPovLeft, CKD_ZInputMng::kPovRight}, "EXIT_CHALLENGE"},
      {"lost, as opened", -1, {}, "PCBTN_CONFIRM"},
      {"lost, left", -1, {CKD_ZInputMng::kPovLeft}, "PCBTN_BACK"},
      {"lost, left then right", -1, {CKD_ZInputMng::kPovLeft, CKD_ZInputMng::kPovRight}, "PCBTN_CONFIRM"},
  };
  m_db->SetGameMode(DB::CHALLENGE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDB_RaceMng::Instance()->GetChallengeRace()->m_iLastMedal = c.medal;
    flow.raised.clear();
    // Opened as the race flow opens it: input off until the movie's own
    // label turns it on, the keys pressed on the first frame drawn.
    const int id = m_player->Load("Menu\\ch_result_challenge.mwf", 0, nullptr, 0, 0);
    ASSERT_NE(id, 0);
    m_player->GetFlashFile(id)->SetInputEnabled(false);
    Step();
    ASSERT_NE(ViewOf<CKD_ZVEndRaceChallenge>(id), nullptr);
    ASSERT_TRUE(m_player->GetFlashFile(id)->GetDisplayList()->IsVisible());
    for (int move : c.moves) Press(move);
    Press(CKD_ZInputMng::kOk);
    EXPECT_EQ(flow.Count(c.heard), 1) << c.heard;
    EXPECT_EQ(flow.Count("EXIT_CHALLENGE") + flow.Count("RETRY_CHALL_DLG") + flow.Count("PCBTN_CONFIRM") +
                  flow.Count("PCBTN_BACK"),
              1);
    m_player->Unload(id);
    Step();
  }
}

TEST_F(ChallengeResult, YesToTheRetryQuestionRunsTheChallengeAgain) {
  m_db->SetGameMode(DB::CHALLENGE);
  CDB_RaceMng::Instance()->GetChallengeRace()->m_iLastMedal = 1;
  const int id = Open("Menu\\ch_result_challenge.mwf");
  ASSERT_NE(ViewOf<CKD_ZVEndRaceChallenge>(id), nullptr);
  CKD_ZTransitionMng* transitions = m_player->GetFlashFile(id)->GetTransitionMng();
  transitions->AddTransition("TAB_CONF_NO", 40, nullptr);
  Step();
  transitions->AddTransition("TAB_CONF_YES", 40, nullptr);
  Step();
  Step();
  EXPECT_EQ(flow.Count("RETRY_CHALLENGE"), 1);
  EXPECT_EQ(flow.Count("TAB_CONF_YES"), 0);
  EXPECT_EQ(flow.Count("TAB_CONF_NO"), 1);
}

}  // namespace
