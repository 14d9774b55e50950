// The race every machine of a session writes into the database when the
// race set-up is complete: the match's track, laps and weather, one rider
// per racer in the session's order (choices from peers checked), and a
// race kind whose parameters make the online race.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineRaceRecord.h"

using namespace ONLINE;

namespace {

// Checks how a match and its list of racers are written into the database's online race record,
// and what race parameters are then built from that record. The fixture works on the sample
// database, with short builders for matches and racers and one accessor for the record. Tests fill
// the same record repeatedly, so an accepted fill has to replace the players of the one before,
// while a refused fill has to leave them alone. Open or out-of-range choices are settled by fixed
// rules, without chance, so that machines given the same input agree.
class OnlineRaceRecord : public SampleData {
 protected:
  CDB_OLQuickRace& Record() { return *m_db->m_poRaceMng->m_poOLQuickRace; }
  // The braces fill VariableMatchData by position, so its members must stay in the order track,
  // weather, laps. Style and gear choice keep their defaults unless a test sets them.
  static MatchData Match(int32_t track, int32_t weather, int32_t laps) {
    MatchData m;
    m.m_oVariable = VariableMatchData{track, weather, laps};
    return m;
  }
  static SOnlineRacer Racer(uint64_t id, const char16_t* name, int32_t rider, bool local) {
    SOnlineRacer r;
    r.m_uPlayerId = id;
    r.m_oName = name;
    r.m_iRiderId = rider;
    r.m_bLocal = local;
    return r;
  }
};

TEST_F(OnlineRaceRecord, TheMatchAndItsRacersBecomeTheCurrentOnlineRace) {
  // Track 1 is used below instead of 0, so a fill that ignored the match's track would be noticed.
  ASSERT_GE(m_db->m_poTracks->GetCount(), 2u);
  // The two halves of the id differ, 2 above and 7 below, so the checks on m_auIds show that the
  // low 32 bits are stored first.
  const uint64_t guest = 0x0000000200000007ull;
  // The local racer comes second, which catches code that takes the first player for the local
  // one.
  const std::vector<SOnlineRacer> racers = {Racer(0x1111, u"Hostess", 2, false), Racer(guest, u"Guest", 5, true)};
  ASSERT_TRUE(FillOnlineRaceRecord(Match(1, DB::WEATHER_CLOUDY, 1), racers, m_db));

  EXPECT_EQ(DB::ONLINE_QUICKRACE, m_db->m_eGameMode);
  EXPECT_EQ(&Record(), m_db->m_poRaceMng->GetCurrentRace());
  EXPECT_EQ(m_db->m_poTracks->GetTrack(1), Record().CurrentTrack());
  EXPECT_EQ(DB::WEATHER_CLOUDY, Record().GetWeather());
  ASSERT_EQ(2, Record().GetPlayerCount());
  EXPECT_EQ(m_db->m_poPilots->GetItem(2), Record().GetPlayer(0)->m_poPilot);
  EXPECT_EQ(m_db->m_poPilots->GetItem(5), Record().GetPlayer(1)->m_poPilot);
  EXPECT_EQ(std::u16string(u"Guest"), Record().GetPlayerName(1));
  EXPECT_TRUE(Record().GetPlayer(1)->m_bLocal);
  EXPECT_EQ(7u, Record().GetPlayer(1)->m_auIds[0]);
  EXPECT_EQ(2u, Record().GetPlayer(1)->m_auIds[1]);

  // The race the game flow builds from it: online, one lap, the local
  // racer human on this machine, the other one remote.
  SKD_RaceParameters* p = Record().BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->m_uFlags & SKD_RaceParameters::ONLINE);
  EXPECT_EQ(1, p->m_iLaps);
  ASSERT_EQ(2, p->m_iRiderCount);
  EXPECT_TRUE(p->m_apoEntries[0]->m_uFlags & SKD_VehicleEntry::REMOTE);
  EXPECT_FALSE(p->m_apoEntries[1]->m_uFlags & SKD_VehicleEntry::REMOTE);
  // The entry points at the record's own player slot and not at a copy, so it relies on the record
  // staying in place.
  EXPECT_EQ(&Record().m_aoPlayers[1], p->m_apoEntries[1]->m_pOnlinePlayer);
  DeleteRaceParameters(p);
}

TEST_F(OnlineRaceRecord, RiderChoicesFromPeersAreCheckedAlikeOnEveryMachine) {
  // Used as an index, the count is the first value past the list.
  const int32_t riders = static_cast<int32_t>(m_db->m_poPilots->GetCount());
  ASSERT_GE(riders, 4);
  struct Case {
    // Choices are settled in session order, each racer seeing what earlier ones took. With -1,
    // riders, 1 the first racer gets 0 and the second gets 1, so the third finds its valid choice
    // 1 taken and ends with 2. A later valid choice is not reserved in advance.
    std::vector<int32_t> chosen;
    std::vector<int32_t> riding;
  } cases[] = {
      {{3, 1}, {3, 1}},
      {{3, 3}, {3, 0}},              // taken: the first free one
      {{0, 0, 0}, {0, 1, 2}},
      {{-1, riders, 1}, {0, 1, 2}},  // no rider of the list: the first free one
      {{riders + 100, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<SOnlineRacer> racers;
    for (size_t i = 0; i < c.chosen.size(); ++i) racers.push_back(Racer(100 + i, u"R", c.chosen[i], i == 0));
    ASSERT_TRUE(FillOnlineRaceRecord(Match(0, 0, 2), racers, m_db));
    ASSERT_EQ(static_cast<int32_t>(c.riding.size()), Record().GetPlayerCount());
    for (size_t i = 0; i < c.riding.size(); ++i)
      EXPECT_EQ(m_db->m_poPilots->GetItem(static_cast<uint32_t>(c.riding[i])),
                Record().GetPlayer(static_cast<int32_t>(i))->m_poPilot)
          << "racer " << i << " of case " << (&c - cases);
  }
}

TEST_F(OnlineRaceRecord, OpenOrRandomWeatherRacesInTheSunAndOpenLapsKeepTheRecords) {
  // Weather 4 and -1 both become sunny. The 3 laps expected for -1 are the count the first row
  // left in the record, so the order of the rows matters.
  struct Case {
    int32_t weather;
    int32_t laps;
    int32_t expectedWeather;
    int32_t expectedLaps;
  } cases[] = {
      {DB::WEATHER_RAINY, 3, DB::WEATHER_RAINY, 3},
      {4, -1, DB::WEATHER_SUNNY, 3},
      {-1, 1, DB::WEATHER_SUNNY, 1},
  };
  const std::vector<SOnlineRacer> racers = {Racer(1, u"A", 0, true), Racer(2, u"B", 1, false)};
  for (const Case& c : cases) {
    ASSERT_TRUE(FillOnlineRaceRecord(Match(0, c.weather, c.laps), racers, m_db));
    EXPECT_EQ(c.expectedWeather, Record().GetWeather()) << c.weather;
    EXPECT_EQ(c.expectedLaps, Record().m_iLaps) << c.laps;
  }
}

TEST_F(OnlineRaceRecord, TheMatchStyleAndGearChoiceReachTheLocalRider) {
  const CDB_Options* options = CDB_Options::Instance();
  ASSERT_NE(options, nullptr);
  // Lies outside 0 and 1, the values expectedAutomatic otherwise holds.
  constexpr int kPreset = -1;  // the preset's own gearbox
  struct Case {
    int32_t style;
    // The sense is reversed between match and rider: 0 expects the automatic gearbox and 1 the
    // manual one. The value 5 counts as manual too, and -1 leaves the choice to the preset.
    int32_t manualGears;
    int32_t expectedStyle;
    int expectedAutomatic;
  } cases[] = {
      {DB::REALISM_SIMULATION, -1, DB::REALISM_SIMULATION, kPreset},
      {DB::REALISM_SIMULATION, 0, DB::REALISM_SIMULATION, 1},
      {DB::REALISM_BASIC, 1, DB::REALISM_BASIC, 0},
      {-1, -1, DB::REALISM_BASIC, kPreset},   // open: the first preset
      {DB::REALISM_CUSTOM, 0, DB::REALISM_BASIC, 1},  // each machine's own set
      {99, 5, DB::REALISM_BASIC, 0},
  };
  const std::vector<SOnlineRacer> racers = {Racer(1, u"A", 0, true), Racer(2, u"B", 1, false)};
  for (const Case& c : cases) {
    MatchData match = Match(0, 0, 1);
    match.m_iStyle = c.style;
    match.m_iOptionMT = c.manualGears;
    ASSERT_TRUE(FillOnlineRaceRecord(match, racers, m_db));
    EXPECT_EQ(c.expectedStyle, Record().m_iGameStyle) << (&c - cases);
    // The preset is looked up by the expected style, not the requested one, because an open style
    // of -1 would index before the array.
    const bool automatic = c.expectedAutomatic == kPreset ? options->m_aoPresets[c.expectedStyle].AutomaticDrive
                                                          : c.expectedAutomatic != 0;
    SKD_RaceParameters* p = Record().BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(2, p->m_iRiderCount);
    // Entry 0 is racer A, the local one, whose aids the match's gear choice must reach.
    EXPECT_EQ(automatic, p->m_apoEntries[0]->m_oAids.m_bAutomaticDrive != 0) << (&c - cases);
    // The parameters are built anew for each case and belong to the caller, who has to release
    // them.
    DeleteRaceParameters(p);
  }
}

TEST_F(OnlineRaceRecord, ARaceThatCannotBeMadeLeavesTheRecordAsItWas) {
  const std::vector<SOnlineRacer> two = {Racer(1, u"A", 0, true), Racer(2, u"B", 1, false)};
  // A valid race goes in first, so that there are two players and track 0 to compare with after
  // each refusal.
  ASSERT_TRUE(FillOnlineRaceRecord(Match(0, 0, 2), two, m_db));
  std::vector<SOnlineRacer> thirteen;
  // Rider -1 is no reason for refusal in itself, since it is normally replaced by a free rider;
  // the number of racers is what is tested.
  for (uint64_t i = 0; i < 13; ++i) thirteen.push_back(Racer(10 + i, u"R", -1, i == 0));
  const int32_t tracks = static_cast<int32_t>(m_db->m_poTracks->GetCount());
  struct Case {
    MatchData match;
    std::vector<SOnlineRacer> racers;
  } cases[] = {
      {Match(-1, 0, 2), two},     // an open track
      {Match(tracks, 0, 2), two},  // past the list
      {Match(0, 0, 2), {}},
      {Match(0, 0, 2), thirteen},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(FillOnlineRaceRecord(c.match, c.racers, m_db)) << (&c - cases);
    // The player count would expose the empty and thirteen-racer cases, while the two bad tracks,
    // which bring the same two racers, would show in the current track.
    EXPECT_EQ(2, Record().GetPlayerCount());
    EXPECT_EQ(m_db->m_poTracks->GetTrack(0), Record().CurrentTrack());
  }
  // The match and racers are the ones accepted above, so only the null database can cause this
  // refusal.
  EXPECT_FALSE(FillOnlineRaceRecord(Match(0, 0, 2), two, nullptr));
}

}  // namespace
