// The technical meeting on the project's sample tree and on small trees made
// by the tests: the dialogue, the changes it makes to the player's bike,
// the advices and the session time they cost.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db_sample_data.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/database/master/SDB_Key.h"
#include "libs/xmllib/XmlToBml.h"

namespace {

using VS = CDB_VehicleSettings;
using TM = CDB_TechnicalMeetingTree;

// Plays the technical meeting against a fake race that adds up the session time it is charged.
// SetUp chooses a track, a rider, a mode and the weather, then fetches the tree and the bike it
// works on. Answer runs the dialogue to a question or conclusion, and Proceed applies that
// conclusion, which may alter the bike, queue an advice and spend time. Since the tree remembers
// the last conclusion between meetings, the order of the steps inside a test matters. Small trees
// made from text cover refused changes, empty input and loops, and the last test checks the tip
// texts.
class CClockRace : public CFakeRace {
 public:
  // Sums the calls instead of keeping the last one, so the tests compare with a running total:
  // three changes of 300 seconds give 900.
  void AdvanceSessionTime(float seconds) override { advanced += seconds; }
  float GetRaceClock() const override { return 12.f; }
  float advanced = 0.f;
};

class TechnicalMeeting : public SampleData {
 protected:
  void SetUp() override {
    SampleData::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so without this check m_db
    // could be used although it was not set up.
    if (HasFatalFailure()) return;
    m_rm = m_db->m_poRaceMng;
    m_rm->SetTrack(m_db->m_poTracks->FindByKey("Valverde"));
    m_rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_db->SetGameMode(DB::QUICKRACE);
    m_rm->GetCurrentRace()->m_eWeather = DB::WEATHER_SUNNY;
    KD_SetRaceSide(&m_race);
    m_tree = TM::GetInstance();
    ASSERT_EQ(m_tree, m_db->m_poTechnicalMeeting);
    ASSERT_TRUE(m_tree->HasTree());
    m_bike = TM::CurrentBikeSettings();
    ASSERT_NE(m_bike, nullptr);
    // Both resets are needed: one clears the dialogue and what it remembers, the other puts the
    // bike back to its starting values, with DRY_MEDIUM on both wheels.
    m_tree->ResetState();
    m_tree->ResetBikeSettings();
    CDB_RaceAdviceMng::GetInstance()->Clear();
  }
  void TearDown() override {
    std::error_code ec;
    // With an error_code, remove_all reports a failure there instead of throwing, so the base
    // TearDown still runs.
    if (!m_scratch.empty()) std::filesystem::remove_all(m_scratch, ec);
    SampleData::TearDown();
  }

  // Reads a tree made from text in place of the sample one.
  bool LoadTree(const std::string& text) {
    if (m_scratch.empty()) {
      // The process id in the name keeps test processes running side by side out of each other's
      // directory. Later calls in the same test reuse it.
      m_scratch = std::filesystem::temp_directory_path() / ("qrbtm." + std::to_string(::getpid()));
      std::filesystem::create_directories(m_scratch);
    }
    std::string path = (m_scratch / "tree.xml").string();
    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before the conversion reads it.
    std::ofstream(path) << text;
    std::string why;
    EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &why)) << why;
    // The default file source is global. It is switched for this one load and put back before
    // returning, whether or not the load worked.
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    bool ok = m_tree->Load(path.c_str());
    SetDefaultFileSource(eFILESOURCE_ARCHIVE);
    return ok;
  }

  // The raw value, where 0 is neutral, as opposed to the display units of Shown.
  float Value(int setting) { return m_bike->Setting(setting).GetValue(); }
  // The display value, in the setting's own units.
  float Shown(int setting) {
    float v, lo, hi;
    m_bike->Setting(setting).GetDisplayValues(&v, &lo, &hi);
    return v;
  }
  // An advice of that key is queued.
  bool LastAdviceIs(const char* advice) {
    CDB_RaceAdviceMng* m = CDB_RaceAdviceMng::GetInstance();
    // Looks through the whole queue, so an advice from an earlier step of the same test counts as
    // well.
    for (uint32_t i = 0; i < m->GetCount(); ++i)
      if (m->GetAdvice(i)->m_oAdvice == SDB_Key(advice)) return true;
    return false;
  }
  // A new meeting from the first question along the given answers.
  void Answer(std::initializer_list<int> answers) {
    // Passing false keeps the memory of the last conclusion, on which the hidden first question
    // depends. ResetState would forget it.
    m_tree->ClearProgress(false);
    // Called for its side effect: it resolves the hidden first question, so the answers below
    // apply to the question the player sees.
    m_tree->GetQuestionText();
    for (int a : answers) m_tree->ChooseAnswer(a);
  }

  CDB_RaceMng* m_rm = nullptr;
  TM* m_tree = nullptr;
  VS* m_bike = nullptr;
  CClockRace m_race;
  std::filesystem::path m_scratch;
};

TEST_F(TechnicalMeeting, StandardChangeStepsTheBikeCostsTimeAndUndoesTwice) {
  float front = Shown(VS::BRAKE_BALANCE_FRONT), rear = Shown(VS::BRAKE_BALANCE_REAR);
  float step = m_bike->Setting(VS::BRAKE_BALANCE_FRONT).GetStep();
  Answer({1});  // first meeting: question 2, answer "brakes"
  ASSERT_TRUE(m_tree->IsAtConclusion());
  CDB_TextEntry text = m_tree->GetConclusionText();
  EXPECT_EQ(text.m_iEntry, DB::TextKey("TECHNICAL_MEETING_CONCLUSIONS"));
  EXPECT_EQ(text.m_uRow, 1);
  EXPECT_TRUE(m_tree->IsCostShown());
  TM::s_bSettingsChanged = 0;
  m_tree->Proceed();
  float changed = Shown(VS::BRAKE_BALANCE_FRONT);
  // One conclusion moves two settings in opposite directions: the front goes up by one step and
  // the rear down by one.
  EXPECT_FLOAT_EQ(changed, front + step);
  EXPECT_FLOAT_EQ(Shown(VS::BRAKE_BALANCE_REAR), rear - m_bike->Setting(VS::BRAKE_BALANCE_REAR).GetStep());
  EXPECT_EQ(TM::s_bSettingsChanged, 1);
  EXPECT_FLOAT_EQ(m_race.advanced, 300.f);
  EXPECT_TRUE(LastAdviceIs("Short Setting"));  // 5 minutes < 10

  Answer({0});  // after a change the hidden question answers 3: "undo"
  EXPECT_EQ(m_tree->GetAutomaticAnswer(), 3);
  m_tree->GetConclusionText();
  m_tree->Proceed();
  EXPECT_FLOAT_EQ(Shown(VS::BRAKE_BALANCE_FRONT), front);
  Answer({4});  // after an undo it answers 0: question 2, "undo" again
  EXPECT_EQ(m_tree->GetAutomaticAnswer(), 0);
  m_tree->GetConclusionText();
  m_tree->Proceed();
  // The second undo takes back the first, so the front balance went from front to front + step,
  // back to front, and to front + step again.
  EXPECT_FLOAT_EQ(Shown(VS::BRAKE_BALANCE_FRONT), changed);
  // The change kept the tyres; so did both undos.
  EXPECT_EQ(m_bike->m_oTyres.m_iFront, DB::DRY_MEDIUM);
  EXPECT_EQ(m_bike->m_oTyres.m_iRear, DB::DRY_MEDIUM);
  // The change and both undos cost five minutes each: 3 x 300 = 900.
  EXPECT_FLOAT_EQ(m_race.advanced, 900.f);
}

TEST_F(TechnicalMeeting, IdealSettingsThenUndoResetsToNeutral) {
  const CDB_Track* track = m_rm->m_poTrack;
  Answer({2});  // best for race
  m_tree->GetConclusionText();
  m_tree->Proceed();
  EXPECT_TRUE(m_tree->IsIdealApplied());
  float v, lo, hi;
  m_bike->Setting(VS::FRONT_SPRING_STIFFNESS).GetDisplayValues(&v, &lo, &hi);
  // One step of tolerance, because the applied value need not meet the track's ideal exactly.
  EXPECT_NEAR(v, track->GetIdealSetting(VS::FRONT_SPRING_STIFFNESS, false, false),
              m_bike->Setting(VS::FRONT_SPRING_STIFFNESS).GetStep());
  EXPECT_EQ(m_bike->m_oTyres.m_iFront, track->GetIdealTyre(false, false, false));
  EXPECT_TRUE(LastAdviceIs("Long Setting"));  // 30 minutes
  EXPECT_FLOAT_EQ(m_race.advanced, 1800.f);

  Answer({0});  // hidden answer 3, then undo
  m_tree->GetConclusionText();
  m_tree->Proceed();
  EXPECT_FALSE(m_tree->IsIdealApplied());
  // Undoing the ideal settings brings each setting to its neutral 0 and the tyres to DRY_MEDIUM,
  // at a cost of another five minutes.
  for (int s = 0; s < VS::SETTING_COUNT; ++s) EXPECT_EQ(Value(s), 0.f) << s;
  EXPECT_EQ(m_bike->m_oTyres.m_iFront, DB::DRY_MEDIUM);
  EXPECT_EQ(m_bike->m_oTyres.m_iRear, DB::DRY_MEDIUM);
  EXPECT_FLOAT_EQ(m_race.advanced, 1800.f + 300.f);
}

TEST_F(TechnicalMeeting, HiddenFirstQuestionFollowsSessionAndWeather) {
  struct Case {
    int32_t session;
    int32_t weather;
    uint16_t rowShown;
    int32_t answers;
  } cases[] = {
      {DB::WARM_UP, DB::WEATHER_RAINY, 2, 2},       // wet: answer 2
      {DB::SUPERPOLE_1, DB::WEATHER_CLOUDY, 1, 2},  // dry: answer 1
      {DB::FREE_PRACTICE_1, DB::WEATHER_RAINY, 0, 5},  // other sessions: answer 0
  };
  for (const Case& c : cases) {
    // Without the reset the question reached in the previous case would still stand, and the new
    // session and weather would not be looked at.
    m_tree->ResetState();
    m_db->m_eRaceSession = c.session;
    m_rm->GetCurrentRace()->m_eWeather = c.weather;
    EXPECT_EQ(m_tree->GetQuestionText().m_uRow, c.rowShown) << c.session;
    EXPECT_EQ(m_tree->GetAnswerCount(), c.answers) << c.session;
  }
}

TEST_F(TechnicalMeeting, GoBackWalksTheHistory) {
  Answer({0});  // question 2 → question 6
  EXPECT_EQ(m_tree->GetQuestionText().m_uRow, 4);
  EXPECT_EQ(m_tree->GetHistorySize(), 1u);
  EXPECT_EQ(m_tree->GoBack().m_uRow, 0);  // one entry: the start again
  EXPECT_EQ(m_tree->GetHistorySize(), 0u);
  // This is a position counted from 0, not an ID: question 2 is at position 1. The hidden question
  // at position 0 is not entered in the history.
  EXPECT_EQ(m_tree->GetCurrentQuestion(), 1);
  m_db->m_eRaceSession = DB::WARM_UP;
  m_rm->GetCurrentRace()->m_eWeather = DB::WEATHER_RAINY;
  m_tree->ResetState();
  Answer({1, 0});  // wet question → question 2 → question 6
  EXPECT_EQ(m_tree->GetHistorySize(), 2u);
  EXPECT_EQ(m_tree->GoBack().m_uRow, 0);  // back to question 2, no hidden resolution
  EXPECT_EQ(m_tree->GetHistorySize(), 1u);
}

TEST_F(TechnicalMeeting, LastAgainShowsThePreviousTextAndDisarmsIt) {
  Answer({1});
  m_tree->GetConclusionText();
  m_tree->Proceed();
  float once = Shown(VS::BRAKE_BALANCE_FRONT);
  Answer({1});  // after a change: "the same again"
  CDB_TextEntry again = m_tree->GetConclusionText();
  // The text is borrowed from the conclusion being repeated, but no cost is shown and Proceed
  // leaves the brakes alone.
  EXPECT_EQ(again.m_uRow, 1);  // conclusion 101's text
  EXPECT_FALSE(m_tree->IsCostShown());
  m_tree->Proceed();
  EXPECT_FLOAT_EQ(Shown(VS::BRAKE_BALANCE_FRONT), once);
  // Conclusion 101 itself no longer changes anything.
  m_tree->ResetState();
  // The same path as at the start of the test leads to conclusion 101 again. ResetState clears the
  // dialogue but does not arm the conclusion anew, so the balance stays at one step.
  Answer({1});
  m_tree->GetConclusionText();
  m_tree->Proceed();
  EXPECT_FLOAT_EQ(Shown(VS::BRAKE_BALANCE_FRONT), once);
}

TEST_F(TechnicalMeeting, SilentConclusionRestartsTheDialogue) {
  Answer({2});
  m_tree->GetConclusionText();
  m_tree->Proceed();  // ideal settings: the hidden question then answers 3
  Answer({2});        // "perfect": a conclusion without text
  // ChooseAnswer restarts the dialogue by itself when the conclusion has no text; only its type is
  // remembered, and that steers the next hidden question.
  EXPECT_FALSE(m_tree->IsAtConclusion());
  EXPECT_EQ(m_tree->GetLastConclusionType(), TM::NONE_PERFECT);
  EXPECT_EQ(m_tree->GetCurrentQuestion(), 0);
  EXPECT_EQ(m_tree->GetHistorySize(), 0u);
  EXPECT_EQ(m_tree->GetQuestionText().m_uRow, 1);  // dry after "perfect": answer 1
}

TEST_F(TechnicalMeeting, OnlineModesSpendNoSessionTime) {
  // Only this field changes, so the race, rider and bike chosen in SetUp stay. The change is still
  // applied; just the clock is left alone.
  m_db->m_eGameMode = DB::ONLINE_QUICKRACE;
  Answer({1});
  m_tree->GetConclusionText();
  m_tree->Proceed();
  EXPECT_EQ(TM::s_bSettingsChanged, 1);
  EXPECT_FLOAT_EQ(m_race.advanced, 0.f);
}

// Answers 0 to 2 lead to one edge case each: 7 asks for a preload that does not fit, 8 leaves out
// TireFront, 9 names an unknown compound. TIRE_TYPE_INVALID means the wheel keeps its tyre. The
// fourth answer has no target.
const char kSmallTree[] = R"(<TechnicalMeeting>
  <Question ID="1" Entry="Q" Row="1">
    <Answer Conclusion="7"/><Answer Conclusion="8"/><Answer Conclusion="9"/><Answer/>
  </Question>
  <Conclusion ID="7" Entry="C" Row="1"><Settings BrakesFront="1" PreloadFront="10000" TireFront="TIRE_TYPE_INVALID" TireRear="TIRE_TYPE_WET"/></Conclusion>
  <Conclusion ID="8" Entry="C" Row="2" Cost="0"><Settings TireRear="TIRE_TYPE_INVALID"/></Conclusion>
  <Conclusion ID="9" Entry="C" Row="3" Cost="3"><Settings TireFront="NO_SUCH_TYRE" TireRear="TIRE_TYPE_INVALID"/></Conclusion>
</TechnicalMeeting>)";

TEST_F(TechnicalMeeting, RefusedChangeChangesNothingAndSelectsTheHint) {
  ASSERT_TRUE(LoadTree(kSmallTree));
  float before = Value(VS::BRAKE_BALANCE_FRONT);
  Answer({0});
  m_tree->GetConclusionText();
  // Set to 1 beforehand, so the 0 below shows that a refused Proceed clears the flag.
  TM::s_bSettingsChanged = 1;
  m_tree->Proceed();
  // The preload alone is out of range, yet neither the brake step nor the wet rear tyre is
  // applied: a conclusion takes effect as a whole or not at all.
  EXPECT_EQ(Value(VS::BRAKE_BALANCE_FRONT), before);  // refused whole
  EXPECT_EQ(m_bike->m_oTyres.m_iRear, DB::DRY_MEDIUM);
  EXPECT_EQ(TM::s_bSettingsChanged, 0);
  CDB_RaceAdvice* selected = CDB_RaceAdviceMng::GetInstance()->GetSelected();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->m_oAdvice, SDB_Key("No More Modification"));
  EXPECT_FLOAT_EQ(m_race.advanced, 0.f);
}

TEST_F(TechnicalMeeting, TyresAndAdvicesOfSmallTrees) {
  ASSERT_TRUE(LoadTree(kSmallTree));
  // An absent TireFront reads as DRY_SOFT; cost 0 and no option: long.
  Answer({1});
  m_tree->GetConclusionText();
  m_tree->Proceed();
  EXPECT_EQ(m_bike->m_oTyres.m_iFront, DB::DRY_SOFT);
  EXPECT_EQ(m_bike->m_oTyres.m_iRear, DB::DRY_MEDIUM);
  EXPECT_TRUE(LastAdviceIs("Long Setting"));
  // An unknown compound name keeps the compound.
  Answer({2});
  m_tree->GetConclusionText();
  m_tree->Proceed();
  // DRY_SOFT is left over from conclusion 8, so this check depends on the steps above having run
  // first.
  EXPECT_EQ(m_bike->m_oTyres.m_iFront, DB::DRY_SOFT);
  // An answer leading nowhere leaves the dialogue where it is.
  m_tree->ChooseAnswer(3);
  m_tree->ChooseAnswer(99);
  EXPECT_EQ(m_tree->GetCurrentQuestion(), 0);
}

TEST_F(TechnicalMeeting, UnreadableOrEmptyTreesFailSafely) {
  for (const char* text : {"<TechnicalMeeting/>", "<TechnicalMeeting><Question ID=\"1\"/></TechnicalMeeting>",
                           "<Other><Conclusion ID=\"1\" Entry=\"C\"/></Other>"}) {
    // The result of the load is not checked; what counts is that the calls below return empty
    // entries, with m_iEntry 0, and leave the bike unchanged.
    LoadTree(text);
    EXPECT_EQ(m_tree->GetQuestionText().m_iEntry, 0) << text;
    EXPECT_EQ(m_tree->GetAnswerCount(), 0) << text;
    EXPECT_EQ(m_tree->GetConclusionText().m_iEntry, 0) << text;
    m_tree->ChooseAnswer(0);
    EXPECT_EQ(m_tree->GoBack().m_iEntry, 0) << text;
    float before = Value(VS::RAKE);
    m_tree->Proceed();
    EXPECT_EQ(Value(VS::RAKE), before) << text;
  }
  SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
  EXPECT_FALSE(m_tree->Load("/nonexistent/tree.xml"));
  SetDefaultFileSource(eFILESOURCE_ARCHIVE);
  // A failed load leaves the manager without a tree, and asking for an answer then gives an empty
  // entry.
  EXPECT_FALSE(m_tree->HasTree());
  EXPECT_EQ(m_tree->GetAnswerText(0).m_iEntry, 0);
}

TEST_F(TechnicalMeeting, HistoryOfALoopingTreeStaysBounded) {
  ASSERT_TRUE(LoadTree(R"(<TechnicalMeeting>
    <Question ID="1" Row="1"><Answer Question="2"/></Question>
    <Question ID="2" Row="2"><Answer Question="1"/></Question>
    <Conclusion ID="1"/></TechnicalMeeting>)"));
  // Each answer jumps to the other question, so after an even number, 100, the dialogue is back at
  // question 1, position 0, and the last question left was question 2.
  for (int i = 0; i < 100; ++i) m_tree->ChooseAnswer(0);
  EXPECT_EQ(m_tree->GetHistorySize(), TM::kMaxHistory);
  EXPECT_EQ(m_tree->GetCurrentQuestion(), 0);
  EXPECT_EQ(m_tree->GoBack().m_uRow, 2);  // the newest entry: question 2
}

TEST(BikeSettingsTips, TopicsAndButtons) {
  CDB_BikeSettingsTips tips;
  // A new object starts on topic 6, for which GetTipText returns null below; 5 still has texts.
  EXPECT_EQ(tips.m_iTopic, 6);
  EXPECT_EQ(tips.GetTipText(5, 9)->m_iEntry, DB::TextKey("MENUTIP_TIRES"));
  EXPECT_EQ(tips.GetTipText(5, 9)->m_uRow, 9);
  // The number in the name is the second argument plus one, in two digits: 9 gives TIP10 and 0
  // gives TIP01. Index 10 gives null.
  EXPECT_EQ(tips.GetTipButtonText(0, 9)->m_iEntry, DB::TextKey("TECHNICAL_MEETING_INFO_TIP10_BUTTONNAME"));
  EXPECT_EQ(tips.GetTipButtonText(2, 0)->m_iEntry, DB::TextKey("TECHNICAL_MEETING_INFO_TIP01_BUTTONNAME"));
  EXPECT_EQ(tips.GetTipText(6, 0), nullptr);
  EXPECT_EQ(tips.GetTipButtonText(0, 10), nullptr);
}

}  // namespace
