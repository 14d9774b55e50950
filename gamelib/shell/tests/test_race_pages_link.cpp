// The race pages' link hands the online pages the online race's manager
// while an online race is installed, and nothing for an offline race or
// once the race is taken away; it names each entry's database rider.
#include <gtest/gtest.h>

#include <memory>

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/tests/FakeRaceSession.h"
#include "gamelib/shell/adapters/CKD_FrontServicesLink.h"
#include "gamelib/shell/adapters/CKD_RacePagesLink.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/pages/CKD_RacePageRaceLink.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZtdWriter.h"

namespace {

class RacePagesLinkOnline : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSimulationFrequency(60.0f);
    m_session = std::make_unique<nettest::FakeRaceSession>(m_hub, kIds[0], true);
    m_hub.peers = {m_session.get()};
    SetNetRaceSession(m_session.get());
  }
  void TearDown() override {
    CKD_RacePagesLink::Uninstall();
    SetNetRaceSession(nullptr);
  }

  // An online race of two riders, the first of them local.
  std::unique_ptr<CRaceOnline> MakeOnlineRace() {
    auto* params = DB::New<SKD_RaceParameters>();
    params->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
    params->m_iLaps = 1;
    params->m_iRiderCount = 2;
    for (int i = 0; i < 2; ++i) {
      m_players[i].m_auIds[0] = static_cast<uint32_t>(kIds[i]);
      m_players[i].m_auIds[1] = static_cast<uint32_t>(kIds[i] >> 32);
      m_players[i].m_bLocal = i == 0;
      SKD_VehicleEntry* e = params->NewEntry(i);
      e->m_pOnlinePlayer = &m_players[i];
      e->m_uFlags = SKD_VehicleEntry::HUMAN | (i == 0 ? 0 : SKD_VehicleEntry::REMOTE);
    }
    auto race = std::make_unique<CRaceOnline>();
    if (!race->Init(params, nullptr)) return nullptr;
    return race;
  }

  static constexpr uint64_t kIds[2] = {0x100000001ull, 0x200000002ull};
  nettest::FakeHub m_hub;
  std::unique_ptr<nettest::FakeRaceSession> m_session;
  CDB_OLPlayer m_players[2];
};

TEST_F(RacePagesLinkOnline, OnlinePagesHearTheInstalledOnlineRacesManager) {
  std::unique_ptr<CRaceOnline> online = MakeOnlineRace();
  ASSERT_NE(online, nullptr);
  ASSERT_NE(online->GetManager(), nullptr);
  CRace offline;

  struct Case {
    const char* what;
    CAbsRace* race;
    CNetOnlineRaceMng* expected;
  };
  const Case cases[] = {
      {"online race", online.get(), online->GetManager()},
      {"offline race after an online one", &offline, nullptr},
      {"online race again", online.get(), online->GetManager()},
  };
  for (const Case& c : cases) {
    CKD_RacePagesLink::Install(c.race);
    EXPECT_EQ(ZVOLBaseEndSessionResults::GetRaceManager(), c.expected) << c.what;
  }
  CKD_RacePagesLink::Uninstall();
  EXPECT_EQ(ZVOLBaseEndSessionResults::GetRaceManager(), nullptr);
}

// The HUD reads the player's race display options while a race's pages
// run (the speed's unit, which gadgets show); without a race, every
// gadget shows and the speed reads in km/h.
TEST(RacePagesLinkOptions, TheHudReadsThePlayersRaceDisplayOptions) {
  CDB_Options options;
  options.m_oVideo.m_abSwitches[kHudKmUnit] = false;
  options.m_oVideo.m_abSwitches[kHudTrackMap] = true;
  options.m_oVideo.m_abSwitches[kHudDrivePath] = false;
  CRace race;
  CKD_RacePagesLink::Install(&race);
  EXPECT_FALSE(KD_HudOption(kHudKmUnit));
  EXPECT_TRUE(KD_HudOption(kHudTrackMap));
  EXPECT_FALSE(KD_HudOption(kHudDrivePath));
  CKD_RacePagesLink::Uninstall();
  EXPECT_TRUE(KD_HudOption(kHudKmUnit));
  EXPECT_TRUE(KD_HudOption(kHudDrivePath));
}

// The loading pages show their speeds in the player's unit too.
TEST(RacePagesLinkOptions, TheFrontPagesReadThePlayersSpeedUnit) {
  CKD_FrontServicesLink front(nullptr, nullptr);
  EXPECT_FALSE(front.UsesImperialUnits()) << "no options: km/h";
  CDB_Options options;
  for (const bool km : {false, true}) {
    options.m_oVideo.m_abSwitches[kHudKmUnit] = km;
    EXPECT_EQ(!km, front.UsesImperialUnits()) << km;
  }
}

// An offline race whose entries are database riders: the results and grid
// pages read their names and numbers through the link.
TEST(RacePagesLinkRiders, NamesAndNumbersComeFromTheEntriesRiders) {
  CZtdWriter writer;
  writer.Add("RIDER_ONE", u"Ana Ruiz");
  writer.Add("RIDER_TWO", u"Bo Lind");
  writer.Add("RIDER_TWO", u"B. Lind");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(writer.Build(&bytes, nullptr));
  CKD_ZTextDictionarySet texts;
  texts.AddDictionary(CKD_ZTextDictionary::FromBytes(&texts, false, "riders", bytes.data(), bytes.size()));
  CKD_ZTextDictionarySet* previous = CKD_ZTextDictionarySet::Current();
  CKD_ZTextDictionarySet::SetCurrent(&texts);

  struct Rider {
    const char* key;
    uint16_t column;
    uint8_t number;
    const char16_t* name;  // null: no name shown
  };
  const Rider riders[] = {
      {"RIDER_ONE", 0, 7, u"Ana Ruiz"},
      {"RIDER_TWO", 1, 46, u"B. Lind"},
      {"RIDER_UNKNOWN", 0, 3, nullptr},  // a key the dictionaries lack
      {nullptr, 0, 0, nullptr},          // an entry without a database rider
  };
  constexpr int kRiders = sizeof riders / sizeof riders[0];
  CDB_Pilot pilots[kRiders];
  auto* params = DB::New<SKD_RaceParameters>();
  params->m_uFlags = SKD_RaceParameters::RACE;
  params->m_iLaps = 1;
  params->m_iRiderCount = kRiders;
  for (int i = 0; i < kRiders; ++i) {
    SKD_VehicleEntry* e = params->NewEntry(i);
    e->m_uFlags = i == 0 ? SKD_VehicleEntry::HUMAN : 0;
    if (!riders[i].key) continue;
    pilots[i].m_oMenu.m_oTexts.m_iEntry = static_cast<int32_t>(CKD_ZID(riders[i].key).Get());
    pilots[i].m_oMenu.m_oTexts.m_uRow = riders[i].column;
    pilots[i].m_oMenu.m_uNumber = riders[i].number;
    e->m_poPilot = &pilots[i];
  }
  {
    CRace race;
    ASSERT_TRUE(race.Init(params, nullptr));
    CKD_RacePageRaceLink link(&race);
    ASSERT_EQ(link.GetVehicleCount(), kRiders);
    for (int i = 0; i < kRiders; ++i) {
      const char16_t* name = link.GetRiderName(i);
      if (riders[i].name)
        EXPECT_EQ(std::u16string(name ? name : u""), riders[i].name) << i;
      else
        EXPECT_EQ(name, nullptr) << i;
      EXPECT_EQ(link.GetRaceNumber(i), riders[i].number) << i;
    }
    for (int outside : {-1, kRiders, 255}) {
      EXPECT_EQ(link.GetRiderName(outside), nullptr) << outside;
      EXPECT_EQ(link.GetRaceNumber(outside), 0) << outside;
    }
  }
  CKD_ZTextDictionarySet::SetCurrent(previous);
}

}  // namespace

namespace {

// A race that has not been asked to play its highlight segments back: the
// highlights page finds nothing to show and leaves the race as it stands.
TEST(RacePagesLinkHighlights, ARaceNotPlayingItsSegmentsEndsTheShowAtOnce) {
  auto* params = DB::New<SKD_RaceParameters>();
  params->m_uFlags = SKD_RaceParameters::RACE;
  params->m_iLaps = 1;
  params->m_iRiderCount = 2;
  for (int i = 0; i < 2; ++i) params->NewEntry(i)->m_uFlags = i == 0 ? SKD_VehicleEntry::HUMAN : 0;
  CRace race;
  ASSERT_TRUE(race.Init(params, nullptr));
  CKD_RacePageRaceLink link(&race);
  race.SetPause(true, 1);
  link.StartHighlightReplay();
  link.SetReplaySlow(true);
  EXPECT_TRUE(race.IsPaused()) << "the race was restarted";
  EXPECT_TRUE(link.IsReplayEnded());
  IKD_RacePageRace::SHighlightEvent event;
  EXPECT_FALSE(link.GetHighlightEvent(&event, nullptr));
}

// A timed session or challenge shows its allowance and counts the time left
// down on the race clock; a race without a limit shows no clock. Once the
// race is over the count-down shows what the player's run had left.
TEST(RacePagesLinkClock, ATimedRaceCountsItsTimeLeftDownAndARaceWithoutALimitShowsNone) {
  for (const float limit : {600.0f, -1.0f}) {
    auto* params = DB::New<SKD_RaceParameters>();
    params->m_uFlags = limit > 0.0f ? SKD_RaceParameters::TIMED_SESSION : SKD_RaceParameters::RACE;
    params->m_iLaps = limit > 0.0f ? 200 : 1;
    params->m_fTimeLimit = limit;
    params->m_iRiderCount = 2;
    for (int i = 0; i < 2; ++i) params->NewEntry(i)->m_uFlags = i == 0 ? SKD_VehicleEntry::HUMAN : 0;
    CRace race;
    ASSERT_TRUE(race.Init(params, nullptr));
    CKD_RacePageRaceLink link(&race);
    race.AdvanceSessionTime(90.0f);
    if (limit < 0.0f) {
      EXPECT_EQ(link.GetTimeAllowance(), -1.0f);
      EXPECT_EQ(link.GetSessionTimeValue(), -1.0f);
      EXPECT_EQ(link.GetChallengeTimeLimit(), -1.0f);
      continue;
    }
    EXPECT_EQ(link.GetTimeAllowance(), limit);
    EXPECT_FLOAT_EQ(link.GetSessionTimeValue(), limit - 90.0f);
    SKD_RaceTimeRecord* times = link.GetTimes(link.GetHumanVehicleIndex(0));
    ASSERT_NE(times, nullptr);
    times->m_fRaceTime = 42.5f;  // the run ended with this much left
    times->m_uFinished = times->m_uResultClosed = 1;
    race.AdvanceSessionTime(limit);
    EXPECT_TRUE(link.IsFinished()) << "the session's time ran out";
    EXPECT_EQ(link.GetChallengeTimeLimit(), 42.5f);
  }
}

}  // namespace
