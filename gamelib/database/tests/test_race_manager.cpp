// The race manager on the sample data: the race kind of each game mode,
// the rider and team following each other under the locks, the opponents
// level, the global race settings and the selection in weekend saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "db_sample_data.h"
#include "gamelib/database/racekinds/CDB_AttractMode.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "libs/xmllib/XmlToBml.h"

namespace {

// Exercises the race manager on the fixture's sample riders, teams and tracks. The tests set the
// selection on the manager itself or reach it through the database's game mode, save and load
// calls, then read its public fields to see what was kept or replaced. Several run a table of rows
// against one manager, so a row starts from the state the row before it left.
class RaceManager : public SampleRaces {};

TEST_F(RaceManager, RaceKindOfEachGameMode) {
  EXPECT_EQ(CDB_RaceMng::Instance(), m_rm);
  const struct {
    int32_t mode;
    CDB_GenericRace* race;
  } cases[] = {
      {DB::GAMEMODE_NONE, nullptr},         {DB::QUICKRACE, m_rm->m_poQuickRace},
      {DB::TIMEATTACK, m_rm->m_poTimeAttack}, {DB::MULTIPLAYER, nullptr},
      {DB::ATTRACT, m_rm->m_poAttract},     {DB::INSTANTRACE, m_rm->m_poInstantRace},
  };
  // The modes run on one manager, so the null expected for MULTIPLAYER right after TIMEATTACK also
  // shows that the previous kind does not linger.
  for (const auto& c : cases) {
    m_db->SetGameMode(c.mode);
    EXPECT_EQ(m_rm->GetCurrentRace(), c.race) << c.mode;
  }
  // Clearing the mode resets the kind of the mode in force.
  m_db->SetGameMode(DB::QUICKRACE);
  // The lap gets a real time first, so that the -1 read below can only come from the reset.
  m_rm->m_poQuickRace->m_fBestLap = 98.f;
  m_db->ClearGameMode();
  EXPECT_EQ(m_rm->m_poQuickRace->m_fBestLap, -1.f);
}

TEST_F(RaceManager, RiderAndTeamFollowEachOtherUnderTheLocks) {
  // T_Ardent: R_Castell (locked), R_Morandi, R_Okafor. T_Kestrel: R_Ruiz,
  // R_Tanaka (locked), R_Vos (locked).
  const struct {
    // Printed when a row fails.
    const char* what;
    const char* rider;  // chosen first (null: keep)
    const char* team;   // then this team (null: none)
    const char* lock;   // locked before the choices (null: none)
    const char* expectRider;
    const char* expectTeam;
  } cases[] = {
      {"a locked rider gives way to his team mate", "R_Castell", nullptr, nullptr, "R_Morandi", "T_Ardent"},
      {"an unlocked rider keeps his place", "R_Okafor", nullptr, nullptr, "R_Okafor", "T_Ardent"},
      {"a team of the rider changes nothing", "R_Okafor", "T_Ardent", nullptr, "R_Okafor", "T_Ardent"},
      {"a new team brings its first unlocked rider", "R_Okafor", "T_Kestrel", nullptr, "R_Ruiz", "T_Kestrel"},
      {"a team all locked gives way to the first open team", "R_Vos", nullptr, "R_Ruiz", "R_Morandi", "T_Ardent"},
  };
  // Within a row the lock comes first, because SetPilot and SetTeam look at the locks when they
  // are called. In the last row R_Ruiz is locked as well, so T_Kestrel has nobody open. Choosing
  // R_Vos therefore moves on to T_Ardent, where R_Castell is locked and R_Morandi is taken.
  for (const auto& c : cases) {
    if (c.lock) Rider(c.lock)->m_bLocked = true;
    if (c.rider) m_rm->SetPilot(Rider(c.rider));
    if (c.team) m_rm->SetTeam(Team(c.team));
    EXPECT_EQ(m_rm->m_poPilot, Rider(c.expectRider)) << c.what;
    EXPECT_EQ(m_rm->m_poTeam, Team(c.expectTeam)) << c.what;
    // Puts the sample locks back for the next row. This works only while a row locks a rider who
    // is open in the sample data, as R_Ruiz is.
    if (c.lock) Rider(c.lock)->m_bLocked = false;
  }
}

TEST_F(RaceManager, LockedOpponentsLevelFallsBack) {
  CDB_Options* options = m_db->m_poOptions;
  // Opens every level first, so that only the two locks set below decide the results.
  for (CDB_DifficultyLevel& l : options->m_aoLevels) l.m_bLocked = false;
  options->m_aoLevels[3].m_bLocked = true;
  options->m_aoLevels[2].m_bLocked = true;
  // A locked level steps down to the nearest open one: 3 is locked, 2 is locked, so 1 is used. A
  // level out of range gives 0 instead; 9 does not end at 1 as a locked high level would.
  const struct {
    int32_t asked, got;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {-4, 0}, {9, 0}};
  for (const auto& c : cases) {
    m_rm->SetOpponentsLevel(c.asked);
    EXPECT_EQ(m_rm->m_uOpponentsLevel, c.got) << c.asked;
  }
}

TEST_F(RaceManager, GlobalSettingsWithTheRiderBeforeTheTeam) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  std::string dir = ::testing::TempDir() + "races_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::string path = dir + "/races.xml";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the converter reads it.
  std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<RaceList><GlobalRaceSettings key=\"x\">"
                         "<Track key=\"LagoNero\"/><Pilot key=\"R_Okafor\"/><Team key=\"T_Kestrel\"/>"
                         "<OpponentsLevel key=\"legend\"/></GlobalRaceSettings>"
                         "<QuickRace><StartPosition>3</StartPosition></QuickRace>"
                         "<InstantRace><LapsPercentage>80</LapsPercentage></InstantRace>"
                         "<Unknown/></RaceList>";
  std::string why;
  ASSERT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &why)) << why;
  // The file was written to disk, so the default source has to be the disk before Load is called.
  SetDefaultFileSource(eFILESOURCE_DISK);
  ASSERT_TRUE(m_rm->Load(path.c_str()));
  EXPECT_EQ(m_rm->m_poTrack, Track("LagoNero"));
  EXPECT_EQ(m_rm->m_poTeam, Team("T_Kestrel"));
  // R_Okafor rides for T_Ardent. The T_Kestrel element that follows replaces him with that team's
  // first unlocked rider.
  EXPECT_EQ(m_rm->m_poPilot, Rider("R_Ruiz"));
  EXPECT_EQ(m_rm->m_uOpponentsLevel, CDB_RaceMng::LEGEND);
  // Loading also records the outcome as the last selection, with the rider after the replacement
  // and not the one named in the file.
  EXPECT_EQ(m_rm->m_poLastPilot, Rider("R_Ruiz"));
  // The file counts start positions from 1 and the field from 0, so 3 is kept as 2.
  EXPECT_EQ(m_rm->m_poQuickRace->m_uStartPosition, 2);
  EXPECT_EQ(m_rm->m_poInstantRace->m_uLapsPercentage, 80);
  EXPECT_FALSE(m_rm->Load((dir + "/missing.xml").c_str()));
  std::filesystem::remove_all(dir);
}

TEST_F(RaceManager, WeekendSaveCarriesTheSelection) {
  m_db->SetGameMode(DB::WEEKEND);
  m_rm->SetTrack(Track("LagoNero"));
  m_rm->SetPilot(Rider("R_Sato"));
  m_rm->m_uOpponentsLevel = CDB_RaceMng::PRO;
  std::vector<uint8_t> image(m_db->GetSize(1));
  ASSERT_TRUE(m_db->Save(1, image.data(), static_cast<uint32_t>(image.size()), nullptr));

  m_rm->RestoreLastSelection();
  // Moves the level away from the saved PRO, so that the check after loading proves it came from
  // the image.
  m_rm->m_uOpponentsLevel = CDB_RaceMng::ROOKIE;
  ASSERT_TRUE(m_db->Load(1, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  EXPECT_EQ(m_rm->m_poTrack, Track("LagoNero"));
  EXPECT_EQ(m_rm->m_poPilot, Rider("R_Sato"));
  EXPECT_EQ(m_rm->m_poTeam, Rider("R_Sato")->m_poTeam);
  EXPECT_EQ(m_rm->m_uOpponentsLevel, CDB_RaceMng::PRO);
  // A load replaces the stored last selection along with the current one.
  EXPECT_EQ(m_rm->m_poLastTrack, Track("LagoNero"));
  EXPECT_EQ(m_rm->m_poLastPilot, Rider("R_Sato"));

  // A save naming a track or rider this game does not have, or a level no
  // table has, is refused and the selection stays.
  const int32_t trackKey = Track("LagoNero")->m_oKey.m_iKey, riderKey = Rider("R_Sato")->m_oKey.m_iKey;
  // Finds a key by its four raw bytes, so the test does not depend on a fixed layout of the save.
  // The first match counts, and a key that is not found gives image.size(), which the assertions
  // below turn into a failure.
  auto offsetOf = [&](int32_t key) {
    auto at = std::search(image.begin(), image.end(), reinterpret_cast<const uint8_t*>(&key),
                          reinterpret_cast<const uint8_t*>(&key) + 4);
    return static_cast<size_t>(at - image.begin());
  };
  const size_t trackAt = offsetOf(trackKey), riderAt = offsetOf(riderKey);
  ASSERT_LT(trackAt, image.size());
  ASSERT_LT(riderAt, image.size());
  // Each row overwrites a single byte. The first two spoil the low end of the track key and the
  // rider key, so they name nothing known. The third hits the byte right after the rider key,
  // where the level is stored, with 4.
  const struct {
    size_t offset;
    uint8_t value;
  } damages[] = {{trackAt, 0x5A}, {riderAt, 0x5A}, {riderAt + 4, 4}};
  // Selects something other than what the image holds and stores it as the last selection too, so
  // that any part a refused load let through would show.
  m_rm->SetTrack(Track("Valverde"));
  m_rm->SetPilot(Rider("R_Castell"));
  m_rm->StoreLastSelection();
  for (const auto& d : damages) {
    // Starts from the good image each time, so that one damage is tested at a time.
    std::vector<uint8_t> bad = image;
    bad[d.offset] = d.value;
    EXPECT_FALSE(m_db->Load(1, bad.data(), static_cast<uint32_t>(bad.size()), nullptr)) << d.offset;
    // In the level row both keys are still good, yet track and rider must stay as well: a refused
    // load is not applied in part.
    EXPECT_EQ(m_rm->m_poTrack, Track("Valverde")) << d.offset;
    EXPECT_EQ(m_rm->m_poPilot, Rider("R_Morandi")) << d.offset;  // R_Castell is locked
    EXPECT_EQ(m_rm->m_poLastTrack, Track("Valverde")) << d.offset;
  }
}

// One race's cycle of the current kind: told the end by the race, or
// evaluated by the flow as a retirement, restarted, moved on from.
TEST_F(RaceManager, TheRaceCycleOfTheCurrentKind) {
  CDB_QuickRace* qr = m_rm->m_poQuickRace;
  enum Step { MODE_QUICK, MODE_NONE, END, END_ABORTED, EVALUATE, RESTART, NEXT };
  // The flags are those expected after the step. A second EVALUATE changes nothing, and one after
  // END_ABORTED does not turn the aborted race into a finished one. NEXT clears only the evaluated
  // flag, while RESTART clears both. With no current race the manager reports evaluated, and END
  // then leaves the quick race alone.
  const struct {
    Step step;
    bool evaluated;
    bool finished;
  } steps[] = {
      {MODE_QUICK, false, false}, {EVALUATE, true, true},     {EVALUATE, true, true},
      {NEXT, false, true},        {RESTART, false, false},    {END, true, true},
      {RESTART, false, false},    {END_ABORTED, true, false}, {EVALUATE, true, false},
      {NEXT, false, false},       {MODE_NONE, true, false},   {EVALUATE, true, false},
      {END, true, false},         {MODE_QUICK, false, false},
  };
  // The first row expects an unfinished race, so the flag is given a known start.
  qr->m_bFinished = false;
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
    SCOPED_TRACE(i);
    switch (steps[i].step) {
      case MODE_QUICK: m_db->SetGameMode(DB::QUICKRACE); break;
      case MODE_NONE: m_db->SetGameMode(DB::GAMEMODE_NONE); break;
      case END: m_rm->EndCurrentRace(false); break;
      case END_ABORTED: m_rm->EndCurrentRace(true); break;
      case EVALUATE: m_rm->EvaluateCurrentRace(); break;
      case RESTART: m_rm->RestartCurrentRace(); break;
      case NEXT: m_rm->NextRace(); break;
    }
    EXPECT_EQ(m_rm->IsCurrentRaceEvaluated(), steps[i].evaluated);
    // Read from the quick race itself, since under MODE_NONE the manager has no current race to
    // ask.
    EXPECT_EQ(qr->m_bFinished, steps[i].finished);
  }
}

}  // namespace
