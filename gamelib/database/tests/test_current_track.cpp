// The coming race's track: the race manager's, or at the end of a
// championship weekend the championship's next event's.
#include <gtest/gtest.h>

#include "db_weekend_support.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/master/CurrentTrack.h"

namespace {

// Checks which track counts as the coming one by setting game mode, session, current weekend,
// event index and one-shot flag, then asking for the track. The next event's track is expected
// just when all of these agree; otherwise the race manager's own track is the answer. The tests
// write the shared database and race manager directly, so each case sets all five values again and
// does not depend on the case before it.
class CurrentTrack : public WeekEnd {};

TEST_F(CurrentTrack, TheEndOfAChampionshipWeekendShowsTheNextEvent) {
  CDB_Championship* championship = m_rm->m_poChampionship;
  ASSERT_NE(championship, nullptr);
  const CDB_ChampionshipEventList* events = m_db->m_poChampionshipEvents;
  ASSERT_NE(events, nullptr);
  ASSERT_GE(events->GetCount(), 3u);
  const uint8_t last = static_cast<uint8_t>(events->GetCount() - 1);
  CDB_Track* current = m_rm->m_poTrack;
  ASSERT_NE(current, nullptr);
  // The cases that show the next track stand at event 1, so the expected one belongs to event 2.
  // It must differ from the current track, or a wrong choice would go unnoticed.
  CDB_Track* next = events->GetItem(2)->m_poTrack;
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next, current);

  struct SCase {
    int32_t mode;
    bool championshipWeekend;
    uint8_t flag, event;
    int32_t session;
    bool showsNext;
  };
  // The first two rows meet every condition. Each later row breaks at least one: last event, flag
  // set, session not over, plain weekend, or another game mode.
  const SCase kCases[] = {
      {DB::WEEKEND, true, 0, 1, DB::SESSION_END, true},
      {DB::CHAMPIONSHIP, true, 0, 1, DB::SESSION_END, true},
      {DB::WEEKEND, true, 0, last, DB::SESSION_END, false},
      {DB::WEEKEND, true, 1, 1, DB::SESSION_END, false},
      {DB::WEEKEND, true, 0, 1, DB::RACE_2, false},
      {DB::WEEKEND, false, 0, 1, DB::SESSION_END, false},
      {DB::WEEKEND, false, 0, 1, DB::FREE_PRACTICE_1, false},
      {1, true, 0, 1, DB::SESSION_END, false},
      {2, true, 0, 1, DB::SESSION_END, false},
      {DB::ONLINE_CHAMPIONSHIP, true, 0, 1, DB::SESSION_END, false},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.championshipWeekend << " " << int(c.flag) << " "
                                    << int(c.event) << " " << c.session);
    m_db->m_eGameMode = c.mode;
    m_db->m_eRaceSession = c.session;
    if (c.championshipWeekend)
      m_rm->UseChampionshipWeekend();
    else
      m_rm->SetCurrentWeekend(m_rm->m_poWeekEnd);
    championship->m_uOneShotFlag = c.flag;
    championship->m_uEventIndex = c.event;
    EXPECT_EQ(GetCurrentTrack(), c.showsNext ? next : current);
    EXPECT_EQ(championship->m_uOneShotFlag, c.flag);  // read, never cleared here
  }
  // The last event has no next; without a calendar there is none either.
  championship->m_uEventIndex = last;
  EXPECT_EQ(GetNextChampionshipTrack(championship), nullptr);
  championship->m_uEventIndex = 0;
  // The function returns the event itself, not its track: index 0 gives item 1.
  EXPECT_EQ(GetNextChampionshipTrack(championship), events->GetItem(1));
  // With event 0 of at least three, these settings would show the next track, so the missing
  // calendar alone causes the fallback to the current one.
  m_db->m_eGameMode = DB::WEEKEND;
  m_db->m_eRaceSession = DB::SESSION_END;
  m_rm->UseChampionshipWeekend();
  CDB_ChampionshipEventList* saved = m_db->m_poChampionshipEvents;
  m_db->m_poChampionshipEvents = nullptr;
  EXPECT_EQ(GetNextChampionshipTrack(championship), nullptr);
  EXPECT_EQ(GetCurrentTrack(), current);
  // The calendar still belongs to the database, so the pointer goes back before the fixture is
  // torn down.
  m_db->m_poChampionshipEvents = saved;
  m_rm->SetCurrentWeekend(m_rm->m_poWeekEnd);
  championship->m_uEventIndex = 0;
}

}  // namespace
