// Race kinds on the sample data: the parameter records the quick race,
// instant race, attract mode and time attack build, the starting grid, the
// suggested bike settings, the bike settings memory, and the end-of-race
// bookkeeping against a fake race.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "db_sample_data.h"
#include "db_test_support.h"
#include "gamelib/database/racekinds/CDB_AttractMode.h"
#include "gamelib/database/unlocks/CDB_CheatList.h"
#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/DBRandom.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/options/CKD_OptionsRealism.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/files/saves/SaveHeaderSource.h"
#include "gamelib/files/saves/SaveHeaderStamps.h"

namespace {

bool ValidCompound(int32_t c, bool wet) { return wet ? (c == 3 || c == 4) : (c >= 0 && c <= 2); }

// The aid block without its compounds, which the entry takes from the bike.
bool SameAids(SKD_AidBlock a, SKD_AidBlock b) {
  a.m_iFrontTyre = a.m_iRearTyre = b.m_iFrontTyre = b.m_iRearTyre = 0;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class RaceKinds : public SampleRaces {};

// Every field of a quick race's record against the sample data.
TEST_F(RaceKinds, QuickRaceBuildsItsGridAndEntries) {
  // The global race settings.
  EXPECT_EQ(m_rm->m_poTrack, Track("Valverde"));
  EXPECT_EQ(m_rm->m_poTeam, Team("T_Falco"));
  EXPECT_EQ(m_rm->m_poPilot, Rider("R_Lindqvist"));
  EXPECT_EQ(m_rm->m_uOpponentsLevel, CDB_RaceMng::AMATEUR);
  EXPECT_EQ(m_rm->m_poLastPilot, m_rm->m_poPilot);

  m_db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* race = m_rm->m_poQuickRace;
  ASSERT_EQ(m_rm->GetCurrentRace(), race);
  EXPECT_EQ(race->m_uLapsPercentage, 25);
  EXPECT_EQ(race->m_uStartPosition, 13);
  EXPECT_TRUE(race->m_bRandomWeather);
  race->Prepare();
  ASSERT_GE(race->m_eWeather, 0);
  ASSERT_LE(race->m_eWeather, 3);

  SKD_RaceParameters* p = race->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  const CDB_Track* valverde = Track("Valverde");
  EXPECT_EQ(p->m_poGameConfig, m_db->m_poGameConfig);
  EXPECT_EQ(p->m_poTrack, valverde);
  EXPECT_EQ(p->m_iRiderCount, 27);
  EXPECT_EQ(p->m_iLaps, 6);  // 22 laps at 25 %: 5.5 + 0.5
  EXPECT_FALSE(p->m_bGhost);
  EXPECT_EQ(p->m_fTimeLimit, -1.f);
  EXPECT_EQ(p->m_fSecondTime, -1.f);
  EXPECT_NEAR(p->m_fRecordTime, 102.35f, 1e-3);  // the event record
  EXPECT_EQ(p->m_iStartMode, 1);
  EXPECT_EQ(p->m_uFlags, SKD_RaceParameters::RACE);
  EXPECT_FALSE(p->m_bTimeFromFirstCrossing || p->m_bTwoLocalRiders || p->m_bTimedRun);
  EXPECT_EQ(p->m_iOpponentsLevel, CDB_RaceMng::AMATEUR);
  EXPECT_EQ(p->m_fMinTimeRange, 1.f);
  EXPECT_EQ(p->m_fMaxTimeRange, 1.f);
  EXPECT_EQ(p->m_fProbSpawn, 0.f);
  EXPECT_EQ(p->m_iFastLaps, 1);
  EXPECT_EQ(p->m_fSlowLapMult, 1.f);
  EXPECT_EQ(p->m_iWeather, race->m_eWeather);
  const bool wet = p->m_iWeather == DB::WEATHER_WET || p->m_iWeather == DB::WEATHER_RAINY;
  EXPECT_EQ(p->m_bWet, wet);
  const CKD_OptionsRealism& preset = m_db->m_poOptions->ChosenPreset();
  EXPECT_EQ(p->m_bRules, preset.Rules);
  EXPECT_EQ(p->m_bRacingLine, preset.DrivePath);
  EXPECT_EQ(p->m_bImperialUnits, !m_db->m_poOptions->m_oVideo.m_abSwitches[0]);
  EXPECT_TRUE(p->m_bTelemetry);  // the player's laps go to the telemetry pages
  for (int c = 0; c < SKD_RaceParameters::CHEAT_COUNT; ++c) EXPECT_EQ(p->m_abCheats[c], m_db->m_poCheats->IsActive(c));
  EXPECT_EQ(p->m_pExtraData, nullptr);

  // The player at the start position, 26 computer riders around, each rider
  // once; tyres valid for the weather and taken from the bike's settings.
  std::set<int32_t> keys;
  for (int i = 0; i < 27; ++i) {
    const SKD_VehicleEntry* e = p->m_apoEntries[i];
    ASSERT_NE(e, nullptr) << i;
    ASSERT_NE(e->m_poPilot, nullptr) << i;
    keys.insert(e->m_poPilot->m_oKey.m_iKey);
    EXPECT_EQ(e->m_poTeam, e->m_poPilot->m_poTeam) << i;
    EXPECT_EQ(e->m_poVehicle, e->m_poTeam->m_poVehicle) << i;
    ASSERT_NE(e->m_poSettings, nullptr) << i;
    EXPECT_EQ(e->m_poSettings, m_db->m_poVehicleSettings->FindById(e->m_poVehicle->m_oSettingsKey)) << i;
    EXPECT_EQ(e->m_oAids.m_iFrontTyre, e->m_poSettings->m_oTyres.m_iFront) << i;
    EXPECT_EQ(e->m_oAids.m_iRearTyre, e->m_poSettings->m_oTyres.m_iRear) << i;
    EXPECT_TRUE(ValidCompound(e->m_oAids.m_iFrontTyre, wet) && ValidCompound(e->m_oAids.m_iRearTyre, wet)) << i;
    EXPECT_EQ(e->m_poSettings->m_oTyres.m_iRaceLaps, 6);
    EXPECT_EQ(e->m_pOnlinePlayer, nullptr);
    if (i == 13) {
      EXPECT_EQ(e->m_uFlags, SKD_VehicleEntry::HUMAN);
      EXPECT_EQ(e->m_poPilot, &m_db->m_poPlayerData[0]);  // the player's copy of the rider
      EXPECT_EQ(e->m_poPilot->m_oKey, SDB_Key("R_Lindqvist"));
      EXPECT_EQ(e->m_poTeam, Team("T_Falco"));
      EXPECT_TRUE(SameAids(e->m_oAids, SKD_AidBlock::ForPlayer(preset)));
    } else {
      EXPECT_EQ(e->m_uFlags, 0) << i;
      EXPECT_EQ(m_db->m_poPilots->IndexOf(e->m_poPilot) >= 0, true) << i;
      EXPECT_NE(e->m_poPilot->m_oKey, SDB_Key("R_Lindqvist")) << i;
      EXPECT_TRUE(SameAids(e->m_oAids, SKD_AidBlock::ForComputer(preset))) << i;
    }
  }
  EXPECT_EQ(keys.size(), 27u);
  EXPECT_EQ(race->FindGridSlot(Rider("R_Lindqvist")), 13);
  ASSERT_NE(race->GetRanking(), nullptr);
  EXPECT_EQ(race->GetRanking()->GetCount(), 27);
  DeleteRaceParameters(p);

  // The instant race: the same build, started at once from the last place.
  m_db->SetGameMode(DB::INSTANTRACE);
  CDB_GenericRace* instant = m_rm->GetCurrentRace();
  ASSERT_EQ(instant, m_rm->m_poInstantRace);
  instant->Prepare();
  p = instant->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_uFlags, SKD_RaceParameters::RACE | SKD_RaceParameters::INSTANT);
  EXPECT_EQ(p->m_iLaps, 3);  // 22 laps at 15 %: 3.3 + 0.5
  EXPECT_EQ(p->m_iWeather, DB::WEATHER_SUNNY);
  EXPECT_EQ(p->m_apoEntries[26]->m_uFlags, SKD_VehicleEntry::HUMAN);
  DeleteRaceParameters(p);
}

TEST_F(RaceKinds, LapsFromTheTrackAndThePercentage) {
  const struct {
    int8_t trackLaps;
    uint8_t percent;
    int32_t laps;
  } cases[] = {{20, 50, 10}, {20, 33, 7}, {22, 100, 22}, {-3, 100, 0},
               // A share that rounds to no laps (a race that would never
               // end) runs one.
               {1, 10, 1}, {5, 5, 1}};
  CDB_QuickRace* race = m_rm->m_poQuickRace;
  for (const auto& c : cases) {
    Track("Valverde")->m_iLaps = c.trackLaps;
    race->m_uLapsPercentage = c.percent;
    EXPECT_EQ(race->ComputeLaps(), c.laps) << int(c.trackLaps) << " " << int(c.percent);
  }
  // The one rule the quick race, the weekend and the menus' lap switch
  // share, at its ends: no share runs no lap, and a result counts 255 at
  // most.
  const struct {
    int32_t full, percent, laps;
  } ends[] = {{7, 0, 1}, {0, 100, 0}, {200, 150, 255}, {255, 100, 255}};
  for (const auto& e : ends) EXPECT_EQ(CDB_Track::RaceLaps(e.full, e.percent), e.laps) << e.full << " " << e.percent;
}

// The grid's order comes from the draws; the same seed gives the same draws,
// so a grid without the player shows where each rider would start.
TEST_F(RaceKinds, PlayerTakesTheStartPositionAndTheOthersCloseUp) {
  CDB_QuickRace* race = m_rm->m_poQuickRace;
  race->m_eWeather = DB::WEATHER_SUNNY;
  race->m_uOpponents = 9;  // ten slots: riders 0-9 of the list
  CDB_Pilot* player = Rider("R_Lindqvist");  // list entry 3
  struct Case {
    const char* name;
    uint8_t start;
    CDB_Pilot* rider;
    uint8_t expectedStart;
  };
  CDB_Pilot* outsider = &m_db->m_poPlayerData[3];  // "R_Player", not in the list
  const Case cases[] = {{"front", 0, player, 0}, {"back", 9, player, 9}, {"beyond the grid", 20, player, 9},
                        {"middle", 5, player, 5}, {"outsider", 4, outsider, 4}};
  for (const Case& c : cases) {
    m_rm->m_poPilot = nullptr;
    race->m_iSeed = 4711;
    ASSERT_TRUE(race->BuildGrid());
    std::vector<CDB_Pilot*> alone;
    for (uint32_t i = 0; i < race->GetGridSize(); ++i) alone.push_back(race->GetGridPilot(i));
    // The expected grid: the rider taken out of its place (or the rider at
    // the start dropped for an outsider), then put at the start.
    std::vector<CDB_Pilot*> expected = alone;
    int32_t from = -1;
    for (size_t i = 0; i < alone.size(); ++i)
      if (alone[i]->m_oKey == c.rider->m_oKey) from = static_cast<int32_t>(i);
    if (from >= 0) {
      expected.erase(expected.begin() + from);
      expected.insert(expected.begin() + c.expectedStart, alone[from]);
    } else {
      expected[c.expectedStart] = c.rider;
    }

    m_rm->m_poPilot = c.rider;
    race->m_uStartPosition = c.start;
    race->m_iSeed = 4711;
    ASSERT_TRUE(race->BuildGrid()) << c.name;
    EXPECT_EQ(race->m_uStartPosition, c.expectedStart) << c.name;
    ASSERT_EQ(race->GetGridSize(), 10u) << c.name;
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(race->GetGridPilot(i), expected[i]) << c.name << " slot " << i;
    EXPECT_EQ(race->FindGridSlot(c.rider), c.expectedStart) << c.name;
  }
}

TEST_F(RaceKinds, GridIsOrderedByQualifyingPace) {
  CDB_QuickRace* race = m_rm->m_poQuickRace;
  race->m_eWeather = DB::WEATHER_SUNNY;
  race->m_uOpponents = 26;
  m_rm->m_poPilot = nullptr;
  // One rider far faster than the rest on this track must start first,
  // one far slower last.
  CDB_Pilot* fast = Rider("R_Hale");
  CDB_Pilot* slow = Rider("R_Sato");
  fast->m_oAIDry.m_uPrefTrackCount = slow->m_oAIDry.m_uPrefTrackCount = 0;
  fast->m_oAIDry.MaxQualTimeRatio = 0.5f, fast->m_oAIDry.MinQualTimeRatio = 0.49f;
  slow->m_oAIDry.MaxQualTimeRatio = 2.0f, slow->m_oAIDry.MinQualTimeRatio = 1.99f;
  ASSERT_TRUE(race->BuildGrid());
  ASSERT_EQ(race->GetGridSize(), 27u);
  EXPECT_EQ(race->GetGridPilot(0), fast);
  EXPECT_EQ(race->GetGridPilot(26), slow);
}

using RaceFile = DbScratch;

TEST_F(RaceFile, StartAndLapsFromTheQuickRaceElement) {
  struct Case {
    const char* xml;
    uint8_t startBefore, start;
    uint8_t percentBefore, percent;
  };
  const Case cases[] = {
      {"<QuickRace><StartPosition>27</StartPosition></QuickRace>", 5, 26, 40, 40},
      {"<QuickRace><StartPosition>28</StartPosition></QuickRace>", 5, 5, 40, 40},
      {"<QuickRace><StartPosition>0</StartPosition></QuickRace>", 5, 5, 40, 40},
      {"<QuickRace><LapsPercentage>0</LapsPercentage></QuickRace>", 5, 0, 40, 40},
      {"<QuickRace><LapsPercentage>50</LapsPercentage><StartPosition>1</StartPosition></QuickRace>", 5, 0, 40, 50},
  };
  for (const Case& c : cases) {
    CDB_QuickRace race;
    race.m_uStartPosition = c.startBefore;
    race.m_uLapsPercentage = c.percentBefore;
    race.ReadXML(Root(c.xml));
    EXPECT_EQ(race.m_uStartPosition, c.start) << c.xml;
    EXPECT_EQ(race.m_uLapsPercentage, c.percent) << c.xml;
  }
}

TEST_F(RaceKinds, RandomWeatherIsDrawnAtPrepareAndRestoredAtLeave) {
  CDB_QuickRace* race = m_rm->m_poQuickRace;
  ASSERT_EQ(race->m_eWeather, CDB_GenericRace::kRandomWeather);
  for (int i = 0; i < 20; ++i) {
    race->Prepare();
    EXPECT_GE(race->m_eWeather, 0);
    EXPECT_LE(race->m_eWeather, 3);
    EXPECT_TRUE(race->m_bRandomWeather);
    race->Leave();
    EXPECT_EQ(race->m_eWeather, CDB_GenericRace::kRandomWeather);
  }
  // Without a track a random weather becomes Sunny.
  m_rm->SetTrack(nullptr);
  race->Prepare();
  EXPECT_EQ(race->m_eWeather, DB::WEATHER_SUNNY);
}

TEST_F(RaceKinds, SuggestedSettingsFollowTheTrackIdeals) {
  CDB_QuickRace* race = m_rm->m_poQuickRace;
  race->SetWeather(DB::WEATHER_SUNNY);
  CDB_Team* team = m_rm->m_poTeam;
  CDB_VehicleSettings* settings = CDB_GenericRace::SettingsOfTeam(team);
  ASSERT_NE(settings, nullptr);
  CDB_Track* track = m_rm->m_poTrack;
  // Setting 0 over 0..10 in steps of 2.5 with the ideal at 7.5 (r = 0.75);
  // setting 1 over 0..4 in steps of 1 with the ideal at 1 (r = 0.25).
  auto& s0 = settings->Setting(0);
  s0.KgMetSec_Min = 0.f, s0.KgMetSec_Max = 10.f, s0.KgMetSec_Rounding = 2.5f;
  auto& s1 = settings->Setting(1);
  s1.KgMetSec_Min = 0.f, s1.KgMetSec_Max = 4.f, s1.KgMetSec_Rounding = 1.f;
  for (int q = 0; q < 2; ++q) {
    track->m_afIdeal[(0 * 2 + 0) * 2 + q] = 7.5f;
    track->m_afIdeal[(1 * 2 + 0) * 2 + q] = 1.f;
  }
  const struct {
    float expMin, expMax;
    float s0, s1;
  } cases[] = {
      {1.f, 1.f, 0.5f, -0.5f},  // a crew that knows the bike: exact ideals, unquantised
      {2.f, 2.f, 0.5f, 0.f},    // 2r clamps at 1, then the last candidate of -1, -0.5, 0, 0.5
      {0.f, 0.f, -1.f, -1.f},   // no experience at all: the bottom of the range
  };
  for (const auto& c : cases) {
    team->m_fExpMin = c.expMin, team->m_fExpMax = c.expMax;
    race->ComputeSuggestedSettings();
    for (bool q : {false, true}) {
      EXPECT_FLOAT_EQ(race->GetSuggestedSetting(0, q), c.s0) << c.expMin;
      EXPECT_FLOAT_EQ(race->GetSuggestedSetting(1, q), c.s1) << c.expMin;
      EXPECT_EQ(race->GetSuggestedTyre(false, q), track->GetIdealTyre(false, false, q));
      EXPECT_EQ(race->GetSuggestedTyre(true, q), track->GetIdealTyre(true, false, q));
    }
  }
}

TEST_F(RaceKinds, BikeSettingsSurviveRacesOnOneTrackInOneMode) {
  CDB_VehicleSettings* settings = CDB_GenericRace::SettingsOfTeam(m_rm->m_poTeam);
  ASSERT_NE(settings, nullptr);
  const float original = settings->m_aoDefaults[CDB_VehicleSettings::RAKE].m_fValue;
  auto build = [&](int32_t mode, const char* track) {
    m_db->SetGameMode(mode);
    m_rm->SetTrack(Track(track));
    SKD_RaceParameters* p = m_rm->GetCurrentRace()->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    DeleteRaceParameters(p);
  };
  const struct {
    const char* step;
    int32_t mode;
    const char* track;
    bool kept;
  } steps[] = {
      {"first build", DB::QUICKRACE, "Valverde", false},  {"same again", DB::QUICKRACE, "Valverde", true},
      {"other track", DB::QUICKRACE, "LagoNero", false},  {"other mode", DB::TIMEATTACK, "LagoNero", false},
      {"same again", DB::TIMEATTACK, "LagoNero", true},
  };
  for (const auto& s : steps) {
    settings->m_aoSettings[CDB_VehicleSettings::RAKE].m_fValue = 0.625f;
    build(s.mode, s.track);
    EXPECT_EQ(settings->m_aoSettings[CDB_VehicleSettings::RAKE].m_fValue, s.kept ? 0.625f : original) << s.step;
  }
}

TEST_F(RaceKinds, BuildRefusesWithoutASelectionOrRiders) {
  m_db->SetGameMode(DB::QUICKRACE);
  CDB_GenericRace* race = m_rm->GetCurrentRace();
  const struct {
    const char* what;
    void (*spoil)(CDB_RaceMng*);
  } cases[] = {
      {"no track", [](CDB_RaceMng* rm) { rm->m_poTrack = nullptr; }},
      {"no team", [](CDB_RaceMng* rm) { rm->m_poTeam = nullptr; }},
      {"no rider", [](CDB_RaceMng* rm) { rm->m_poPilot = nullptr; }},
  };
  for (const auto& c : cases) {
    m_rm->RestoreLastSelection();
    c.spoil(m_rm);
    EXPECT_EQ(race->BuildRaceParameters(), nullptr) << c.what;
  }
  // An empty rider list: no grid to draw, for the quick race and the
  // attract mode alike.
  m_rm->RestoreLastSelection();
  m_rm->m_poPilot = &m_db->m_poPlayerData[3];
  m_db->m_poPilots->Clear();
  EXPECT_EQ(race->BuildRaceParameters(), nullptr);
  m_db->SetGameMode(DB::ATTRACT);
  m_rm->GetCurrentRace()->Prepare();
  m_rm->SetTrack(Track("Valverde"));
  EXPECT_EQ(m_rm->GetCurrentRace()->BuildRaceParameters(), nullptr);
}

TEST_F(RaceKinds, AttractModeShowsEveryEnabledTrackInRealWeather) {
  m_db->SetGameMode(DB::ATTRACT);
  CDB_AttractMode* attract = m_rm->m_poAttract;
  ASSERT_EQ(m_rm->GetCurrentRace(), attract);
  CDB_AttractMode::SetSeed(99);
  std::set<int32_t> weathers;
  for (int round = 0; round < 10; ++round) {
    std::set<const CDB_Track*> shown;
    for (int i = 0; i < 2; ++i) {
      attract->Prepare();
      ASSERT_NE(m_rm->m_poTrack, nullptr);
      EXPECT_FALSE(m_rm->m_poTrack->m_bDisabledInAttractMode);
      shown.insert(m_rm->m_poTrack);
      EXPECT_FALSE(attract->m_bRandomWeather);
      weathers.insert(attract->m_eWeather);
    }
    EXPECT_EQ(shown.size(), 2u) << round;  // Valverde and LagoNero, TestRing never
  }
  for (int32_t w : weathers) EXPECT_TRUE(w >= 0 && w <= 3) << w;

  SKD_RaceParameters* p = attract->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(CDB_AttractMode::IsAttractRunning());
  EXPECT_EQ(p->m_iRiderCount, 27);
  EXPECT_EQ(p->m_iLaps, 10000);
  EXPECT_EQ(p->m_uFlags, SKD_RaceParameters::RACE);
  EXPECT_EQ(p->m_iStartMode, 1);
  EXPECT_EQ(p->m_iOpponentsLevel, 1);
  EXPECT_EQ(p->m_iWeather, attract->m_eWeather);
  for (uint32_t i = 0; i < 27; ++i) {
    ASSERT_NE(p->m_apoEntries[i], nullptr);
    EXPECT_EQ(p->m_apoEntries[i]->m_uFlags, 0);
    EXPECT_EQ(p->m_apoEntries[i]->m_poPilot, m_db->m_poPilots->GetItem(i));  // table order
  }
  DeleteRaceParameters(p);
  attract->Leave();
  EXPECT_FALSE(CDB_AttractMode::IsAttractRunning());

  // With every track disabled no track is free: no track, no race.
  for (uint32_t i = 0; i < m_db->m_poTracks->GetCount(); ++i) m_db->m_poTracks->GetTrack(i)->m_bDisabledInAttractMode = true;
  attract->Prepare();
  attract->Prepare();
  EXPECT_EQ(m_rm->m_poTrack, nullptr);
  EXPECT_EQ(attract->BuildRaceParameters(), nullptr);
}

// The replays' ghost manager as the time attack sees it.
class CFakeGhosts : public IKD_GhostSide {
 public:
  bool HasGhost() const override { return loaded != nullptr || saved; }
  float GetGhostLapTime() const override { return lapTime; }
  bool BuildGhostEntry(SKD_VehicleEntry* e) override {
    e->m_uFlags = SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST;
    e->m_poPilot = rider;
    ++entries;
    return true;
  }
  void LoadStaffGhost(const CDB_Ghost* g) override { loaded = g; }
  void ReleaseGhost() override {
    loaded = nullptr;
    saved = false;
    ++releases;
  }
  CKD_SaveObj* GetReplayInfo() override { return nullptr; }
  const CDB_Ghost* loaded = nullptr;
  bool saved = false;
  CDB_Pilot* rider = nullptr;
  float lapTime = 100.f;
  int entries = 0, releases = 0;
};

TEST_F(RaceKinds, TimeAttackRacesTheGhostAndKeepsTheLaps) {
  CFakeGhosts ghosts;
  KD_SetGhostSide(&ghosts);
  m_db->SetGameMode(DB::TIMEATTACK);
  CDB_TimeAttack* ta = m_rm->m_poTimeAttack;
  ASSERT_EQ(m_rm->GetCurrentRace(), ta);
  ASSERT_EQ(ta->m_eWeather, DB::WEATHER_SUNNY);
  EXPECT_EQ(ta->GetRecordKind(), CDB_GenericRace::RECORD_DRY);

  // The staff ghost is locked: no ghost; won, it is loaded.
  CDB_Ghost* staff = m_db->m_poStaffGhosts->FindStaffGhost(SDB_Key("Valverde"), false);
  ASSERT_TRUE(staff->m_bLocked);
  ta->SetGhostMode(CDB_TimeAttack::GHOST_STAFF);
  EXPECT_EQ(ta->GetGhostMode(), CDB_TimeAttack::GHOST_NONE);
  EXPECT_EQ(ghosts.releases, 1);
  staff->SetLocked(false);
  ta->SetGhostMode(CDB_TimeAttack::GHOST_STAFF);
  EXPECT_EQ(ta->GetGhostMode(), CDB_TimeAttack::GHOST_STAFF);
  EXPECT_EQ(ghosts.loaded, staff);
  // No saved ghost of the track: the mode falls back and the ghost goes.
  ta->SetGhostMode(CDB_TimeAttack::GHOST_SAVED);
  EXPECT_EQ(ta->GetGhostMode(), CDB_TimeAttack::GHOST_NONE);
  EXPECT_EQ(ghosts.loaded, nullptr);
  EXPECT_FALSE(ta->HasSavedGhost(DB::WEATHER_SUNNY));

  // Without a ghost the second entry is the player's copy on its own
  // settings record.
  ta->Prepare();
  SKD_RaceParameters* p = ta->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_uFlags, SKD_RaceParameters::TIME_ATTACK);
  EXPECT_TRUE(p->m_bGhost && p->m_bTimeFromFirstCrossing && p->m_bTimedRun && p->m_bTelemetry);
  EXPECT_FALSE(p->m_bTwoLocalRiders);
  EXPECT_EQ(p->m_iStartMode, m_db->m_poOptions->ChosenPreset().ShootLap ? 2 : 3);
  EXPECT_NEAR(p->m_fRecordTime, 103.10f, 1e-3);  // the dry lap record
  EXPECT_EQ(p->m_iRiderCount, 1);
  const SKD_VehicleEntry* player = p->m_apoEntries[0];
  const SKD_VehicleEntry* copy = p->m_apoEntries[1];
  ASSERT_TRUE(player && copy);
  EXPECT_EQ(player->m_uFlags, SKD_VehicleEntry::HUMAN);
  EXPECT_EQ(player->m_poPilot, &m_db->m_poPlayerData[0]);
  EXPECT_EQ(copy->m_uFlags, SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST);
  EXPECT_EQ(copy->m_poPilot, player->m_poPilot);
  EXPECT_EQ(copy->m_poSettings, &ta->m_oGhostSettings);
  EXPECT_EQ(ta->m_oGhostSettings.m_oKey, player->m_poSettings->m_oKey);
  EXPECT_EQ(p->m_apoEntries[2], nullptr);
  DeleteRaceParameters(p);

  // In the wet the run competes for the wet lap record.
  ta->SetWeather(DB::WEATHER_RAINY);
  EXPECT_EQ(ta->GetRecordKind(), CDB_GenericRace::RECORD_WET);
  p = ta->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->m_fRecordTime, 115.8f, 1e-3);
  EXPECT_TRUE(p->m_bWet);
  DeleteRaceParameters(p);
  ta->SetWeather(DB::WEATHER_SUNNY);

  // With a ghost the replay builds the second entry.
  staff->SetLocked(false);
  ta->SetGhostMode(CDB_TimeAttack::GHOST_STAFF);
  ghosts.rider = Rider("R_Castell");
  ta->Prepare();
  p = ta->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ghosts.entries, 1);
  EXPECT_EQ(p->m_apoEntries[1]->m_poPilot, Rider("R_Castell"));
  DeleteRaceParameters(p);

  // The run: 101.5 beats the target (102.35) and the staff ghost (100 is
  // slower than 99.0); every lap is offered to the dry lap records.
  CFakeRace race;
  race.laps = {105.f, 101.5f, 99.f, 3700.f};
  KD_SetRaceSide(&race);
  // Valverde's target is the last one missing: the time-attack cup opens.
  for (const char* key : {"LagoNero", "TestRing", "Cortavento"}) Track(key)->m_bTargetBeaten = true;
  CDB_Cup* cup = m_db->m_poShop->m_oCups.FindCup(SDB_Key("TimeAttackCup"));
  ASSERT_TRUE(cup && cup->m_bLocked);
  ta->Leave();
  EXPECT_FALSE(cup->m_bLocked);
  EXPECT_EQ(ta->m_fBestLap, 99.f);
  EXPECT_TRUE(ta->m_bBeatGhost);
  const SDB_RecordsMng& dry = Track("Valverde")->m_oDry;
  EXPECT_EQ(dry.m_aoRecords[0].m_fTime, 99.f);
  EXPECT_EQ(dry.m_aoRecords[1].m_fTime, 101.5f);
  EXPECT_TRUE(Track("Valverde")->m_bTargetBeaten);
  EXPECT_FALSE(Track("Valverde")->IsProvisional());

  // The page shown on the way out reads the tables as they stood before
  // the run: the snapshot taken when the run was left, the wet or dry one
  // by the weather; the run's laps go in once only.
  CDB_Track* valverde = Track("Valverde");
  ASSERT_TRUE(valverde->HasBestTimesSnapshot());
  EXPECT_FLOAT_EQ(ta->GetSessionBest(), 99.f);
  SDB_RecordsMng before(SKD_TrackRecord::DRY);
  valverde->CopyBestTimes(before, DB::WEATHER_SUNNY);
  EXPECT_GT(before.m_aoRecords[0].m_fTime, 101.5f);
  SDB_RecordsMng wet(SKD_TrackRecord::DRY);
  valverde->CopyBestTimes(wet, DB::WEATHER_RAINY);
  EXPECT_EQ(wet.m_iCondition, SKD_TrackRecord::WET);
  ta->AddSessionLaps();
  EXPECT_EQ(dry.m_aoRecords[2].m_fTime, before.m_aoRecords[0].m_fTime);
  valverde->DropBestTimesSnapshot();
  EXPECT_FALSE(valverde->HasBestTimesSnapshot());
  SDB_RecordsMng after(SKD_TrackRecord::DRY);
  valverde->CopyBestTimes(after, DB::WEATHER_CLOUDY);
  EXPECT_EQ(after.m_aoRecords[0].m_fTime, 99.f);
  EXPECT_EQ(valverde->GetBestTimeEntry(1, DB::WEATHER_SUNNY)->m_fTime, 101.5f);
  EXPECT_EQ(valverde->GetBestTimeEntry(10, DB::WEATHER_SUNNY), nullptr);
}

// The time attack's exit page opens while the race is still there, before
// the run is left: it takes the laps and adds them to the track's best
// times itself, and leaving afterwards adds them no second time.
TEST_F(RaceKinds, TheExitPageTakesTheTimeAttacksLapsBeforeItIsLeft) {
  m_db->SetGameMode(DB::TIMEATTACK);
  CDB_TimeAttack* ta = m_rm->m_poTimeAttack;
  ta->Prepare();
  CFakeRace race;
  race.laps = {101.5f, 99.f};
  KD_SetRaceSide(&race);
  CDB_Track* valverde = Track("Valverde");
  const float stored = valverde->GetBestTimeEntry(0, DB::WEATHER_SUNNY)->m_fTime;

  // As the page does.
  ta->TakeSessionLaps();
  valverde->SnapshotBestTimes();
  ta->AddSessionLaps();
  EXPECT_FLOAT_EQ(ta->GetSessionBest(), 99.f);
  EXPECT_EQ(valverde->GetBestTimeEntry(0, DB::WEATHER_SUNNY)->m_fTime, 99.f);
  valverde->DropBestTimesSnapshot();

  race.laps = {98.f};  // nothing the run rode: read once
  ta->Leave();
  EXPECT_EQ(ta->m_fBestLap, 99.f);
  EXPECT_FALSE(valverde->HasBestTimesSnapshot());
  const float expected[] = {99.f, 101.5f, stored};
  for (int h = 0; h < 3; ++h) EXPECT_EQ(valverde->GetBestTimeEntry(h, DB::WEATHER_SUNNY)->m_fTime, expected[h]) << h;

  // The next run reads its own laps.
  ta->Prepare();
  ta->Leave();
  EXPECT_FLOAT_EQ(ta->GetSessionBest(), 98.f);
  EXPECT_EQ(valverde->GetBestTimeEntry(0, DB::WEATHER_SUNNY)->m_fTime, 98.f);
  valverde->DropBestTimesSnapshot();
}

TEST_F(RaceKinds, QuickRaceResultsFromTheRace) {
  m_db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* qr = m_rm->m_poQuickRace;
  qr->Prepare();
  SKD_RaceParameters* p = qr->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  DeleteRaceParameters(p);

  CFakeRace race;
  KD_SetRaceSide(&race);
  race.Add(&m_db->m_poPlayerData[0], 1, 600.f, 99.f, true);  // the player, second
  race.Add(Rider("R_Castell"), 0, 590.f, 98.5f);
  race.Add(Rider("R_Morandi"), 2, 0.f, 101.f);                // no race time
  race.Add(Rider("R_Okafor"), 3, 650.f, 3700.f)               // a best lap of no time
      .m_oTime.m_uResultFlags = SKD_RaceTimeRecord::RETIRED;  // and out of the race
  race.Add(Rider("R_Sato"), 300, 620.f, 100.f);               // a place no ranking has
  race.Add(Rider("R_Duval"), -1, 620.f, 100.f);

  qr->OnRaceEnd(false);
  EXPECT_TRUE(qr->m_bFinished);
  EXPECT_EQ(race.estimates, 1);  // the player still running: estimates
  EXPECT_EQ(race.simulations, 0);
  EXPECT_EQ(qr->m_fBestLap, 99.f);
  CDB_Ranking* ranking = qr->GetRanking();
  ASSERT_NE(ranking, nullptr);
  EXPECT_EQ(ranking->GetItem(0)->GetPilot(), Rider("R_Castell"));
  EXPECT_EQ(ranking->GetItem(1)->GetPilot(), Rider("R_Lindqvist"));
  EXPECT_EQ(ranking->GetItem(1)->m_fTotalTime, 600.f);
  EXPECT_FLOAT_EQ(ranking->GetItem(1)->m_fSplit1, 33.f);
  // Entries without a total come after those with one.
  EXPECT_EQ(ranking->GetItem(2)->m_fTotalTime, -1.f);
  EXPECT_EQ(ranking->GetItem(3)->m_fTotalTime, -1.f);
  int riders = 0;
  for (uint32_t i = 0; i < ranking->GetCount(); ++i) {
    const CDB_RankingItem* item = ranking->GetItem(i);
    if (!item->GetPilot()) continue;
    ++riders;
    EXPECT_NE(item->GetPilot(), Rider("R_Sato"));
    EXPECT_NE(item->GetPilot(), Rider("R_Duval"));
    if (item->GetPilot() == Rider("R_Okafor")) {
      EXPECT_EQ(item->m_fBestLap, -1.f);
    }
  }
  EXPECT_EQ(riders, 4);

  // The player out of the race: the rest is simulated. Retiring counts the
  // player's time as none.
  race.racers[0].m_oTime.m_uResultFlags = SKD_RaceTimeRecord::DISQUALIFIED;
  qr->OnRaceEnd(false);
  EXPECT_EQ(race.simulations, 1);
  race.racers[0].m_oTime.m_uResultFlags = 0;
  qr->OnRetire();
  EXPECT_EQ(race.simulations, 2);
  EXPECT_EQ(race.lastSeed, qr->m_iSeed);
  EXPECT_EQ(ranking->GetItem(ranking->GetPosition(Rider("R_Lindqvist")))->m_fTotalTime, -1.f);

  // Leaving offers the best lap to the event record (102.35 before).
  qr->Leave();
  EXPECT_EQ(qr->GetRanking(), nullptr);
  // The result stays for the page shown on the way out, until the next
  // race is built.
  ASSERT_EQ(qr->GetLastResult(), ranking);
  EXPECT_EQ(ranking->GetItem(0)->GetPilot(), Rider("R_Castell"));
  EXPECT_EQ(Track("Valverde")->m_oEventRecord.m_fTime, 99.f);
  // The new record names the bike by its name column, as the sample's do.
  EXPECT_EQ(Track("Valverde")->m_oEventRecord.m_oBike.m_uRow, 0);
  qr->OnRestart();
  EXPECT_EQ(qr->m_fBestLap, -1.f);
}

// Grip modifiers as powers of two, so that a sum names its terms.
TEST(AidBlocks, GripSumNamesTheAssistsThatCostGrip) {
  const float grip[8] = {1, 2, 4, 8, 16, 32, 64, 128};
  const struct {
    const char* what;
    int32_t traction;
    bool brakingAuto;
    float braking;
    bool advanced, steering;
    float sum;
  } cases[] = {
      {"full traction, braking 2.0, advanced physics", 2, false, 2.0f, true, false, 2 + 16},
      {"medium traction, automatic braking, steering", 1, true, 1.0f, true, true, 1 + 4 + 128},
      {"braking 1.25 costs nothing; basic physics", 0, false, 1.25f, false, false, 64},
      {"braking 1.5", 0, false, 1.5f, true, false, 8},
      {"braking 2.25", 0, false, 2.25f, true, false, 32},
  };
  for (const auto& c : cases) {
    CKD_OptionsRealism p;
    p.m_pfGripModifiers = grip;
    p.m_iTractionControl = c.traction;
    p.m_bBrakingPowerAuto = c.brakingAuto;
    p.m_fBrakingPower = c.braking;
    p.AdvancedPhysics = c.advanced;
    p.SteeringAssistance = c.steering;
    EXPECT_EQ(GripSumOf(p), c.sum) << c.what;
    EXPECT_EQ(SKD_AidBlock::ForPlayer(p).m_fGripFactor, c.sum) << c.what;
    EXPECT_EQ(SKD_AidBlock::ForComputer(p).m_fGripFactor, c.sum) << c.what;
  }
}

TEST(AidBlocks, PlayerAndComputerAids) {
  CKD_OptionsRealism p;
  p.AutomaticDrive = false, p.BrakeHelp = true, p.BrakeJoin = true, p.ManualRiderMovement = true;
  p.SteeringAssistance = true, p.TiresWear = true, p.JumpStart = false, p.HelpOnStart = false, p.ShootLap = true;
  p.m_bBrakingPowerAuto = false, p.m_fBrakingPower = 1.5f, p.HelpOutOfTrack = true, p.AdvancedPhysics = true;
  p.m_iTractionControl = 2, p.RiderHealth = false, p.BikeDamages = true;
  SKD_AidBlock a = SKD_AidBlock::ForPlayer(p);
  EXPECT_EQ(a.m_bAutomaticDrive, 0);
  EXPECT_EQ(a.m_bBrakeHelp, 1);
  EXPECT_EQ(a.m_bBrakeJoin, 1);
  EXPECT_EQ(a.m_bManualRiderMovementInverted, 0);
  EXPECT_EQ(a.m_bSteeringAssistance, 1);
  EXPECT_EQ(a.m_bTyreWear, 1);
  EXPECT_EQ(a.m_bJumpStartInverted, 1);
  EXPECT_EQ(a.m_bHelpOnStart, 0);
  EXPECT_EQ(a.m_bShootLap, 1);
  EXPECT_EQ(a.m_bBrakingPowerAuto, 0);
  EXPECT_EQ(a.m_fBrakingPower, 1.5f);
  EXPECT_EQ(a.m_bHelpOutOfTrack, 1);
  EXPECT_EQ(a.m_bAdvancedPhysics, 1);
  EXPECT_EQ(a.m_iTractionControl, 2);
  EXPECT_EQ(a.m_uFlags, SKD_AidBlock::BIKE_DAMAGES);
  p.m_bBrakingPowerAuto = true;
  EXPECT_EQ(SKD_AidBlock::ForPlayer(p).m_fBrakingPower, 1.f);  // automatic brakes at 1.0

  // A computer rider rides with the automatic aids whatever the player
  // chose; only the tyre wear follows the preset.
  SKD_AidBlock c = SKD_AidBlock::ForComputer(p);
  EXPECT_EQ(c.m_bAutomaticDrive + c.m_bHelpOnStart + c.m_bShootLap, 3);
  EXPECT_EQ(c.m_bBrakeHelp + c.m_bBrakeJoin + c.m_bSteeringAssistance + c.m_bManualRiderMovementInverted +
                c.m_bJumpStartInverted + c.m_bBrakingPowerAuto + c.m_bHelpOutOfTrack + c.m_bAdvancedPhysics,
            0);
  EXPECT_EQ(c.m_fBrakingPower, 1.f);
  EXPECT_EQ(c.m_iTractionControl, 0);
  EXPECT_EQ(c.m_bTyreWear, 1);
  EXPECT_EQ(c.m_uFlags, SKD_AidBlock::RIDER_HEALTH);
}

TEST_F(RaceKinds, TyreCompoundsMadeValidForTheWeather) {
  CDB_Team* team = Team("T_Falco");
  CDB_VehicleSettings* settings = CDB_GenericRace::SettingsOfTeam(team);
  ASSERT_NE(settings, nullptr);
  const struct {
    int32_t in;
    bool wet;
    int32_t out;
  } cases[] = {{0, false, 0}, {2, false, 2}, {3, false, 0}, {-1, false, 0}, {7, false, 0},
               {3, true, 3},  {4, true, 4},  {1, true, 4},  {9, true, 4}};
  for (const auto& c : cases) {
    SKD_VehicleEntry e;
    e.m_poVehicle = team->m_poVehicle;
    e.m_oAids.m_iFrontTyre = e.m_oAids.m_iRearTyre = c.in;
    settings->m_oTyres = {c.in, c.in, 12};
    e.ValidateTyreCompounds(c.wet);
    EXPECT_EQ(e.m_oAids.m_iFrontTyre, c.out) << c.in << c.wet;
    EXPECT_EQ(e.m_oAids.m_iRearTyre, c.out) << c.in << c.wet;
    EXPECT_EQ(settings->m_oTyres.m_iFront, c.out) << c.in << c.wet;
    EXPECT_EQ(settings->m_oTyres.m_iRear, c.out) << c.in << c.wet;
    EXPECT_EQ(settings->m_oTyres.m_iRaceLaps, 12);
  }
}

// The replay information of a player's ghost: what the slot carries
// besides the presets.
struct CFakeReplayInfo : CKD_SaveObj {
  int32_t lapMs = 0;
  void Serialize(uint16_t) override { SerializeGInt32(&lapMs); }
};

class CFakeSavedGhosts : public CFakeGhosts {
 public:
  CKD_SaveObj* GetReplayInfo() override { return &info; }
  CFakeReplayInfo info;
};

TEST_F(RaceKinds, PlayersGhostTravelsInItsTrainingSlot) {
  CFakeSavedGhosts ghosts;
  KD_SetGhostSide(&ghosts);
  m_db->SetGameMode(DB::TIMEATTACK);
  CDB_TimeAttack* ta = m_rm->m_poTimeAttack;
  m_rm->SetTrack(Track("LagoNero"));  // list index 1
  CDB_GhostStaffList* slots = m_db->m_poStaffGhosts;
  slots->CreateSlotObjects();
  EXPECT_FALSE(ta->HasSavedGhost(DB::WEATHER_SUNNY));

  // The run's presets and replay information into the dry slot of the track.
  m_db->m_poOptions->m_iChosenPreset = DB::REALISM_SIMULATION;
  ghosts.info.lapMs = 101234;
  ASSERT_EQ(ta->SelectGhostSlot(), slots);
  EXPECT_EQ(slots->GetCurrentTypeId(), 80);
  EXPECT_EQ(slots->GetCurrentSlot(), 1);
  ASSERT_TRUE(slots->SaveCurrentSlot());
  EXPECT_TRUE(ta->HasSavedGhost(DB::WEATHER_CLOUDY));
  EXPECT_FALSE(ta->HasSavedGhost(DB::WEATHER_RAINY));  // the wet slot is another

  m_db->m_poOptions->m_iChosenPreset = DB::REALISM_BASIC;
  ghosts.info.lapMs = 0;
  ta->SetGhostMode(CDB_TimeAttack::GHOST_SAVED);
  EXPECT_EQ(ta->GetGhostMode(), CDB_TimeAttack::GHOST_SAVED);
  EXPECT_EQ(m_db->m_poOptions->m_iChosenPreset, DB::REALISM_SIMULATION);
  EXPECT_EQ(ghosts.info.lapMs, 101234);
  // In the wet there is no saved ghost: the mode falls back.
  ta->SetWeather(DB::WEATHER_WET);
  ta->SetGhostMode(CDB_TimeAttack::GHOST_SAVED);
  EXPECT_EQ(ta->GetGhostMode(), CDB_TimeAttack::GHOST_NONE);
  slots->FreeSlotObjects();
}

TEST_F(RaceKinds, TelemetrySaveHeaderNamesTheSelection) {
  m_db->SetGameMode(DB::QUICKRACE);
  m_rm->m_poQuickRace->SetWeather(DB::WEATHER_CLOUDY);
  SKD_TelemetryStamp stamp{};
  ASSERT_TRUE(KD_GetSaveHeaderSource()->GetTelemetryStamp(&stamp));
  EXPECT_EQ(stamp.trackId, SDB_Key("Valverde").m_iKey);
  EXPECT_EQ(stamp.riderId, SDB_Key("R_Lindqvist").m_iKey);
  EXPECT_EQ(stamp.teamId, SDB_Key("T_Falco").m_iKey);
  EXPECT_EQ(stamp.weather, DB::WEATHER_CLOUDY);
}

}  // namespace

namespace {

// The grid is the seed's: the first build after Prepare gives the same
// riders on the same bikes as every later build with that seed.
TEST_F(RaceKinds, QuickRaceGridDependsOnlyOnTheSeed) {
  m_db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* race = m_rm->m_poQuickRace;
  m_rm->SetTrack(Track("TestRing"));
  m_rm->SetPilot(Rider("R_Lindqvist"));
  race->m_uOpponents = 26;
  race->m_uStartPosition = 0;
  race->Prepare();
  SKD_RaceParameters* builds[3] = {};
  for (SKD_RaceParameters*& p : builds) {
    race->m_iSeed = 20091;
    p = race->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
  }
  for (int b = 1; b < 3; ++b) {
    ASSERT_EQ(builds[b]->m_iRiderCount, builds[0]->m_iRiderCount);
    for (int i = 0; i < builds[0]->m_iRiderCount; ++i) {
      SCOPED_TRACE(testing::Message() << "build " << b << " vehicle " << i);
      const SKD_VehicleEntry* x = builds[0]->m_apoEntries[i];
      const SKD_VehicleEntry* y = builds[b]->m_apoEntries[i];
      EXPECT_EQ(x->m_poPilot->m_oKey, y->m_poPilot->m_oKey);
      EXPECT_EQ(x->m_poTeam, y->m_poTeam);
      EXPECT_EQ(x->m_poVehicle, y->m_poVehicle);
      EXPECT_EQ(x->m_uFlags, y->m_uFlags);
    }
  }
  for (SKD_RaceParameters* p : builds) DeleteRaceParameters(p);
}

// A fixed race seed is read as a whole 32-bit decimal number; any other
// text leaves the clock's seed in charge.
TEST(RaceSeed, OnlyAWholeThirtyTwoBitNumberIsASeed) {
  const struct {
    const char* text;
    bool ok;
    int32_t seed;
  } cases[] = {
      {"20091", true, 20091},           {"-7", true, -7},
      {"+12", true, 12},                {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
      {"", false, 0},                   {"12x", false, 0},
      {" 12", false, 0},                {"-", false, 0},
      {"0x10", false, 0},               {nullptr, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    int32_t seed = 99;
    EXPECT_EQ(DB::ParseSeed(c.text, seed), c.ok);
    EXPECT_EQ(seed, c.ok ? c.seed : 99);
  }
}

// QRB09_RACE_SEED fixes the seed a new quick race draws its grid from.
TEST_F(RaceKinds, QuickRaceTakesTheFixedRaceSeed) {
  setenv("QRB09_RACE_SEED", "-424242", 1);
  CDB_QuickRace* fixed = DB::New<CDB_QuickRace>(m_rm);
  unsetenv("QRB09_RACE_SEED");
  EXPECT_EQ(fixed->m_iSeed, -424242);
  DB::Delete(fixed);
}

}  // namespace