// Race advices: pushes and their repeat policies, timers, selection,
// removal, sorting, the saved queue; loading-screen choices.
#include <gtest/gtest.h>

#include <vector>

#include "db_test_support.h"
#include "gamelib/database/master/CDB_LoadingSet.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceCategoryList.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"

namespace {

// Pushes advices from a small category file into the race advice manager's queue and checks what
// stays, in which order, and what a save carries over. The queue belongs to a manager shared
// through GetInstance, so the Advices fixture empties it before and after each test. Categories
// come from the XML below, whose four Bike Status advices differ in how long they live and in what
// a repeated push does to older copies. The loading-screen test at the end needs no database: it
// loads its own set and asks it for movies.
const char* kAdvices =
    "<AdvicesDB><CategoryList>"
    "<Category key=\"Bike Status\"><Text entry=\"CAT_BIKE\"/><Frequency>0</Frequency><Probability>100</Probability>"
    "<AdviceList>"
    "<Advice key=\"Destroyed\"><Text entry=\"A_DESTROYED\"/><NumberOfTexts>3</NumberOfTexts>"
    "<Duration>ONE_SHOW</Duration><AddAdviceOperation>delete_old</AddAdviceOperation></Advice>"
    "<Advice key=\"Damaged\"><Text entry=\"A_DAMAGED\"/><NumberOfTexts>1</NumberOfTexts>"
    "<Duration>ONE_SESSION</Duration><AddAdviceOperation>FLAG_READED_OLD</AddAdviceOperation></Advice>"
    "<Advice key=\"Flash\"><Text entry=\"A_FLASH\"/><NumberOfTexts>1</NumberOfTexts>"
    "<Duration>ONE_SHOW</Duration><AddAdviceOperation>FLAG_READED_OLD</AddAdviceOperation></Advice>"
    "<Advice key=\"Any\"><Text entry=\"A_ANY\"/><Description entry=\"A_ANY_D\" row=\"0\"/>"
    "<NumberOfTexts>4</NumberOfTexts><Duration>ENTIRE_WEEKEND</Duration>"
    "<AddAdviceOperation>ALLOWED</AddAdviceOperation></Advice>"
    "</AdviceList></Category>"
    "<Category key=\"Hints\"><Text entry=\"CAT_HINTS\"/><Frequency>2</Frequency><Probability>0</Probability>"
    "<AdviceList><Advice key=\"H\"><Text entry=\"A_H\"/><NumberOfTexts>1</NumberOfTexts></Advice></AdviceList>"
    "</Category></CategoryList></AdvicesDB>";

class Advices : public DbScratch {
 protected:
  // The order matters: the database must exist before its category list can be filled, and pushes
  // look their advice up in that list. The fixed seed makes the random draws repeat from run to
  // run.
  void SetUp() override {
    DbScratch::SetUp();
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    ASSERT_NE(m_db->m_poAdviceCategories, nullptr);
    ASSERT_TRUE(m_db->m_poAdviceCategories->Load(WriteXml("advices", kAdvices).c_str()));
    m_mng = CDB_RaceAdviceMng::GetInstance();
    ASSERT_NE(m_mng, nullptr);
    m_mng->Clear();
    m_mng->SetSeed(12345);
  }
  void TearDown() override {
    // The manager is still null when SetUp stopped at an earlier check, as TearDown runs even
    // then.
    if (m_mng) m_mng->Clear();
    CDB_QRBDatabase::Destroy();
    DbScratch::TearDown();
  }
  // Pushes from the Bike Status category only. A row of -1 leaves the choice of text to the
  // manager.
  CDB_RaceAdvice* Push(const char* advice, int32_t row = 0, float time = 0.0f) {
    return m_mng->PushAdvice(time, SDB_Key("Bike Status"), SDB_Key(advice), row);
  }
  CDB_QRBDatabase* m_db = nullptr;
  CDB_RaceAdviceMng* m_mng = nullptr;
};

TEST_F(Advices, RepeatPoliciesAndRows) {
  // An unknown category or an unknown advice queues nothing and answers null.
  EXPECT_EQ(m_mng->PushAdvice(SDB_Key("Nope"), SDB_Key("Any"), 0), nullptr);
  EXPECT_EQ(Push("Unknown"), nullptr);
  ASSERT_NE(Push("Destroyed"), nullptr);
  CDB_RaceAdvice* second = Push("Destroyed", 5);  // a row beyond the texts shows text 0
  ASSERT_NE(second, nullptr);
  // The delete_old policy removed the first Destroyed, so two pushes leave one entry.
  EXPECT_EQ(m_mng->GetCount(), 1u);
  EXPECT_EQ(second->m_oDescription.m_uRow, 0);
  EXPECT_EQ(second->m_oTitle.m_iEntry, SDB_Key("A_DESTROYED").m_iKey);
  EXPECT_EQ(second->m_oCategoryText.m_iEntry, SDB_Key("CAT_BIKE").m_iKey);

  CDB_RaceAdvice* damaged = Push("Damaged");
  CDB_RaceAdvice* flash = Push("Flash");
  Push("Damaged");
  Push("Flash");
  // FLAG_READED_OLD marks older copies read and drops the ONE_SHOW ones.
  EXPECT_EQ(m_mng->GetCount(), 4u);
  // The four entries are Destroyed, the old Damaged now marked read, the new Damaged and the new
  // Flash.
  EXPECT_EQ(damaged->m_iRead, 1);
  for (uint32_t i = 0; i < m_mng->GetCount(); ++i) EXPECT_NE(m_mng->GetAdvice(i), flash);

  m_db->SetGameMode(DB::WEEKEND);
  // The session is set by hand because a push stamps the advice with the current one, checked
  // below.
  m_db->m_eRaceSession = DB::QUALIFYING_1;
  CDB_RaceAdvice* any = Push("Any", -1);
  ASSERT_NE(any, nullptr);
  // Any has 4 texts, so a drawn row lies between 0 and 3.
  EXPECT_LT(any->m_oDescription.m_uRow, 4);
  EXPECT_EQ(any->m_iSession, DB::QUALIFYING_1);
  Push("Any", 2);
  EXPECT_EQ(m_mng->GetCount(), 6u);  // ALLOWED keeps both

  // A session start drops the ONE_SESSION advices only.
  m_mng->RemoveByShowMode(DB::ONE_SESSION);
  for (uint32_t i = 0; i < m_mng->GetCount(); ++i) EXPECT_NE(m_mng->GetAdvice(i)->m_iShowMode, DB::ONE_SESSION);
  // Both copies of Damaged are gone, the read one included: 6 - 2 leaves Destroyed, Flash and the
  // two Any.
  EXPECT_EQ(m_mng->GetCount(), 4u);
  m_mng->RemoveAdvice(any);
  EXPECT_EQ(m_mng->GetCount(), 3u);
  // Leaving every mode empties the queue.
  m_db->ClearGameMode();
  EXPECT_EQ(m_mng->GetCount(), 0u);
}

TEST_F(Advices, FullQueueDropsTheOldest) {
  for (int i = 0; i < 300; ++i) ASSERT_NE(Push("Any", 0, static_cast<float>(i)), nullptr);
  EXPECT_EQ(m_mng->GetCount(), CDB_RaceAdviceMng::kMaxQueued);
  // The queue holds 255 entries, so 300 pushes drop the first 45, and the oldest one left is the
  // push with time 45.
  EXPECT_EQ(m_mng->GetAdvice(0)->m_fTime, 45.0f);
  EXPECT_EQ(m_mng->GetAdvice(254)->m_fTime, 299.0f);
}

TEST_F(Advices, SelectionTakesTheIndexAsAByte) {
  for (int i = 0; i < 50; ++i) Push("Any", 0, static_cast<float>(i));
  // Cut to a byte, 300 becomes 300 - 256 = 44, which is a valid entry among the 50.
  m_mng->SelectAdvice(300);
  EXPECT_EQ(m_mng->GetSelected(), m_mng->GetAdvice(44));
  // 60 fits in a byte but lies past the 50 entries, so nothing is selected.
  m_mng->SelectAdvice(60);
  EXPECT_EQ(m_mng->GetSelected(), nullptr);
  m_mng->SelectAdvice(3);
  CDB_RaceAdvice* selected = m_mng->GetSelected();
  m_mng->RemoveAdvice(selected);
  // Removing the selected advice clears the selection; it does not slide on to the entry that
  // takes its place.
  EXPECT_EQ(m_mng->GetSelected(), nullptr);
}

TEST_F(Advices, SortIsStable) {
  struct P {
    const char* advice;
    int32_t session;
    float time;
  } pushes[] = {{"Any", 4, 5.0f}, {"Any", 3, 9.0f}, {"Any", 4, 1.0f}, {"Any", 3, 9.0f}, {"Any", 4, 5.0f}};
  std::vector<CDB_RaceAdvice*> pushed;
  for (const P& p : pushes) {
    pushed.push_back(Push(p.advice, 0, p.time));
    // The session a push stamped is overwritten, so the entries get the sort keys of the table
    // without changing the game's session.
    pushed.back()->m_iSession = p.session;
  }
  // 7 is not a known sort order, so the queue must stay as pushed.
  m_mng->SortQueue(7);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(m_mng->GetAdvice(i), pushed[i]);
  m_mng->SortQueue(0);
  // Order 0 sorts by session, then by time. Session 3 comes first with pushes 1 and 3, tied at 9.0
  // and kept in push order; session 4 follows with push 2 at 1.0, then 0 and 4, tied at 5.0.
  const int order[] = {1, 3, 2, 0, 4};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(m_mng->GetAdvice(i), pushed[order[i]]) << i;
}

TEST_F(Advices, TimersDrawOnlyTimedCategories) {
  m_mng->UpdateTimers(1.0f);
  EXPECT_EQ(m_mng->GetTimer(0), 0.0f);  // frequency 0: never timed
  // Timers run in milliseconds and Frequency is in minutes, so 2 gives 120000. The first update
  // only starts the timer and takes nothing off it.
  EXPECT_EQ(m_mng->GetTimer(1), 2 * 60000.0f);
  m_mng->UpdateTimers(1000.0f);
  // The second update takes its 1000 ms off, leaving 119000. The timer has not run out, so no
  // advice is queued.
  EXPECT_EQ(m_mng->GetTimer(1), 2 * 60000.0f - 1000.0f);
  EXPECT_EQ(m_mng->GetCount(), 0u);
}

TEST_F(Advices, QueueCarriedThroughAWeekendSave) {
  m_db->SetGameMode(DB::WEEKEND);
  // Read mark, row and time are set away from their defaults, so the checks after the load show
  // that they travelled in the image.
  Push("Any", 3, 12.5f)->m_iRead = 1;
  Push("Damaged", 0, 20.0f);
  std::vector<uint8_t> image(m_mng->GetSize(1));
  ASSERT_TRUE(m_mng->Save(1, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  // The queue takes no room in a save of type 0; only the type 1 image carries it here.
  EXPECT_EQ(m_mng->GetSize(0), 0u);
  m_mng->Clear();
  // This entry is not in the image. The count of 2 after the load shows that loading replaces the
  // queue instead of adding to it.
  Push("Destroyed");
  ASSERT_TRUE(m_mng->Load(1, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  ASSERT_EQ(m_mng->GetCount(), 2u);
  EXPECT_EQ(m_mng->GetAdvice(0)->m_fTime, 12.5f);
  EXPECT_EQ(m_mng->GetAdvice(0)->m_iRead, 1);
  EXPECT_EQ(m_mng->GetAdvice(0)->m_oDescription.m_uRow, 3);
  EXPECT_EQ(m_mng->GetAdvice(0)->m_iSession, 1);
  EXPECT_EQ(m_mng->GetAdvice(1)->m_iShowMode, DB::ONE_SESSION);
  // A truncated image leaves the queue as it was.
  EXPECT_FALSE(m_mng->Load(1, image.data(), static_cast<uint32_t>(image.size() - 4), nullptr));
  EXPECT_EQ(m_mng->GetCount(), 2u);
  EXPECT_EQ(m_mng->GetAdvice(1)->m_fTime, 20.0f);
}

class Loadings : public DbScratch {};

TEST_F(Loadings, Choices) {
  CDB_LoadingSet set;
  ASSERT_TRUE(set.Load(WriteXml("l",
                                "<L><LoadingClass type=\"RaceEnter\">"
                                "<Loading><Movie>m_track</Movie><Track key=\"t1\"/></Loading>"
                                "<Loading><Movie>m_both</Movie><Race key=\"r1\"/><Track key=\"t1\"/></Loading>"
                                "<Loading><Race key=\"r2\"/></Loading>"
                                "</LoadingClass><LoadingClass type=\"ChallengeRaceEnter\">"
                                "<Loading><Movie>m_ch</Movie><Challenge key=\"c1\"/></Loading></LoadingClass>"
                                "<LoadingClass type=\"WeekendModeExit\"><Loading><Movie>m_we</Movie></Loading>"
                                "</LoadingClass><LoadingClass type=\"Logo\"><Loading><Movie>logo</Movie></Loading>"
                                "</LoadingClass></L>")
                           .c_str()));
  // Race r1 on track t1 fits two entries, and the one naming both wins over the one naming only
  // the track. With r9 only the track entry fits. Race r2 finds an entry that has no movie, which
  // gives a single space, the same answer as no match at all. A challenge key is looked up in the
  // challenge class, whatever the race and track say.
  struct Case {
    int32_t mode;
    const char *challenge, *race, *track, *movie;
  } cases[] = {
      {DB::QUICKRACE, "", "r1", "t1", "m_both"}, {DB::QUICKRACE, "", "r9", "t1", "m_track"},
      {DB::QUICKRACE, "", "r2", "t9", " "},      {DB::QUICKRACE, "", "r9", "t9", " "},
      {DB::CHALLENGE, "c1", "r1", "t1", "m_ch"}, {DB::TUTORIAL, "c2", "r1", "t1", " "},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(set.ChooseEnterMovie(c.mode, SDB_Key(c.challenge), SDB_Key(c.race), SDB_Key(c.track)), c.movie)
        << c.race << c.track;
  EXPECT_STREQ(set.ChooseExitMovie(DB::WEEKEND, true, SDB_Key(), SDB_Key()), "m_we");
  EXPECT_STREQ(set.ChooseExitMovie(DB::WEEKEND, false, SDB_Key(), SDB_Key("r1")), "");
  EXPECT_STREQ(set.m_oLogo.GetFirstMovie(), "logo");
  // The file has no class for this list, so it stays empty and its first movie is null.
  EXPECT_EQ(set.m_oLight.GetFirstMovie(), nullptr);
}

}  // namespace
