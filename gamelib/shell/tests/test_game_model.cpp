// The game model: the in-race menu files by game mode and race session,
// the track page, and the start-up state.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/shell/flow/CVOS_GameModel.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/ShellTestEnv.h"

namespace {

// Checks which menu page names a CVOS_GameModel gives for the game state held in the fixture's
// fakes.database. Each test builds one model, then changes the fake between calls and asks again,
// so the answers must follow the database as it stands at the call. A page that does not exist
// comes back as a null pointer, and some of these cases also raise a shell report. The report
// counter is shared, so the tests read it just before the call under test and compare the
// difference, not the total.
class GameModel : public shelltest::ShellEnv {
 protected:
  // Building a std::string from a null pointer is undefined behaviour, so null becomes the text
  // "<null>". The tables can then expect a missing page like any other value, and a failure prints
  // it.
  static std::string S(const char* text) { return text ? text : "<null>"; }
};

TEST_F(GameModel, MenuFilesByModeAndSession) {
  // One row is a database state and the five page names expected for it. The last three inputs
  // matter in the mode 11 rows: kind 3 with qualifying gives the qualifying pages, while for kind
  // 1 the result page depends on both flags. Team with qualifying gives race_result_mp_team, team
  // alone race_result_mp_team_qr, and neither race_result_mp_qr.
  struct Case {
    int32_t mode, session;
    bool standingStart;
    int32_t onlineKind;
    bool qualifying, team;
    const char *grid, *layout, *endRace, *result, *box;
  } cases[] = {
      {0, 0, false, 0, false, false, "Menu\\Starting_Grid.mwf", "<null>", "<null>", "Menu\\race_result.mwf", "<null>"},
      {1, 0, false, 0, false, false, "Menu\\Starting_Grid.mwf", "Menu\\SC_OverPrint_qr.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result.mwf", "Menu\\box_quick_race.mwf"},
      {2, 0, false, 0, false, false, "Menu\\GO_StopStart.mwf", "Menu\\sc_overprint_tattack.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result.mwf", "Menu\\box_tattack.mwf"},
      {3, 2, false, 0, false, false, "Menu\\GO_StopStart.mwf", "Menu\\SC_OverPrint_free.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result_qual.mwf", "Menu\\box_champ.mwf"},
      {3, 4, false, 0, false, false, "Menu\\GO_StopStart.mwf", "Menu\\SC_OverPrint_qual.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result_qual.mwf", "Menu\\box_champ.mwf"},
      {3, 7, false, 0, false, false, "Menu\\GO_StopStart.mwf", "Menu\\SC_OverPrint_spole.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result_spole.mwf", "Menu\\box_champ.mwf"},
      // Warm-up: the qualifying result page and the free-practice overprint.
      {3, 9, false, 0, false, false, "Menu\\GO_StopStart.mwf", "Menu\\SC_OverPrint_free.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result_qual.mwf", "Menu\\box_champ.mwf"},
      // The weekend's races: standing grid, quick-race overprint, race results.
      {3, 10, false, 0, false, false, "Menu\\Starting_Grid.mwf", "Menu\\SC_OverPrint_qr.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result.mwf", "Menu\\box_champ.mwf"},
      {3, 11, false, 0, false, false, "Menu\\Starting_Grid.mwf", "Menu\\SC_OverPrint_qr.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result.mwf", "Menu\\box_champ.mwf"},
      // Championship: a box page, no overprint, no end-race page, plain results.
      {4, 0, false, 0, false, false, "Menu\\Starting_Grid.mwf", "<null>", "<null>", "Menu\\race_result.mwf",
       "Menu\\box_champ.mwf"},
      {5, 0, false, 0, false, false, "Menu\\Starting_Grid.mwf", "<null>", "<null>", "Menu\\race_result.mwf", "<null>"},
      {6, 0, true, 0, false, false, "Menu\\GO_StopStart.mwf", "Menu\\ch_layout.mwf", "Menu\\end_race.mwf",
       "Menu\\ch_result_challenge.mwf", "<null>"},
      {7, 0, false, 0, false, false, "Menu\\Starting_Grid.mwf", "Menu\\ch_layout.mwf", "Menu\\end_race.mwf",
       "Menu\\ch_result_challenge.mwf", "<null>"},
      {8, 0, false, 0, false, false, "Menu\\attract_mode.mwf", "Menu\\GO_Attract.mwf", "<null>",
       "Menu\\race_result.mwf", "<null>"},
      {9, 0, false, 0, false, false, "Menu\\Starting_Grid.mwf", "Menu\\SC_OverPrint_qr.mwf", "Menu\\end_race.mwf",
       "Menu\\race_result.mwf", "<null>"},
      {10, 0, false, 0, false, false, "Menu\\ol_starting_grid.mwf", "Menu\\ol_sc_overprint_qr.mwf",
       "Menu\\race_result_mp_qr.mwf", "Menu\\race_result_mp_qr.mwf", "<null>"},
      {11, 0, false, 3, true, false, "Menu\\GO_StopStart.mwf", "Menu\\ol_sc_overprint_qual.mwf",
       "Menu\\race_result_mp_qual.mwf", "Menu\\race_result_mp_qual.mwf", "Menu\\box_champ.mwf"},
      {11, 0, false, 1, true, true, "Menu\\ol_starting_grid.mwf", "Menu\\ol_sc_overprint_qr.mwf",
       "Menu\\race_result_mp_team.mwf", "Menu\\race_result_mp_team.mwf", "Menu\\box_champ.mwf"},
      {11, 0, false, 1, false, true, "Menu\\ol_starting_grid.mwf", "Menu\\ol_sc_overprint_qr.mwf",
       "Menu\\race_result_mp_team_qr.mwf", "Menu\\race_result_mp_team_qr.mwf", "Menu\\box_champ.mwf"},
      {11, 0, false, 1, false, false, "Menu\\ol_starting_grid.mwf", "Menu\\ol_sc_overprint_qr.mwf",
       "Menu\\race_result_mp_qr.mwf", "Menu\\race_result_mp_qr.mwf", "Menu\\box_champ.mwf"},
      {12, 0, false, 0, false, false, "Menu\\Starting_Grid.mwf", "<null>", "<null>", "Menu\\race_result.mwf", "<null>"},
  };
  CVOS_GameModel model;
  // The challenge is present for every row, though only modes 6 and 7 expect its layout file. Mode
  // 1 must still give SC_OverPrint_qr, so a challenge left in the database does not leak into
  // other modes.
  fakes.database.hasChallenge = true;
  fakes.database.challenge.m_szLayoutFile = "Menu\\ch_layout.mwf";
  for (const Case& c : cases) {
    fakes.database.mode = c.mode;
    fakes.database.session = c.session;
    // Read together with the mode: the mode 6 row sets it and expects GO_StopStart as its grid
    // page, the mode 7 row clears it and expects Starting_Grid.
    fakes.database.challenge.m_bStandingStart = c.standingStart;
    fakes.database.onlineKind = c.onlineKind;
    fakes.database.qualifying = c.qualifying;
    fakes.database.team = c.team;
    const std::string at = "mode " + std::to_string(c.mode) + " session " + std::to_string(c.session);
    EXPECT_EQ(S(model.GetGridFile()), c.grid) << at;
    // Taken after the grid call, so that only a report raised by GetGOLayout is counted below.
    const unsigned reports = Shell::GetReportCount();
    EXPECT_EQ(S(model.GetGOLayout(0)), c.layout) << at;
    // A mode without an overprint must report exactly once, a mode with one not at all. Modes 0,
    // 4, 5 and 12 are the rows that expect the extra report. The std::string makes this a
    // comparison of text, not of pointers.
    EXPECT_EQ(Shell::GetReportCount(), reports + (std::string(c.layout) == "<null>" ? 1 : 0)) << at;
    EXPECT_EQ(S(model.GetEndRaceFile(0)), c.endRace) << at;
    EXPECT_EQ(S(model.GetRaceResultFile(0)), c.result) << at;
    EXPECT_EQ(S(model.GetBoxFile()), c.box) << at;
    // The flagged forms give no page.
    EXPECT_EQ(model.GetGOLayout(1), nullptr);
    EXPECT_EQ(model.GetEndRaceFile(1), nullptr);
    EXPECT_EQ(model.GetRaceResultFile(2), nullptr);
  }
  // Asked once, outside the table, with the state of the last row (mode 12) still in the database.
  EXPECT_EQ(S(model.GetChangeSceneFile(0)), "Menu\\sc_change.mwf");
  EXPECT_EQ(model.GetChangeSceneFile(1), nullptr);
}

TEST_F(GameModel, TrackPageNamesMustFitTheirBuffer) {
  CVOS_GameModel model;
  fakes.database.mode = 1;
  EXPECT_EQ(model.GetTrackMenuFile(0), nullptr);  // no track
  fakes.database.currentTrack = "trk_mugello";
  EXPECT_EQ(S(model.GetTrackMenuFile(0)), "Menu\\trk_mugello.mwf");
  EXPECT_EQ(model.GetTrackMenuFile(1), nullptr);
  // In a challenge the challenge's own track wins.
  fakes.database.mode = 6;
  fakes.database.challengeTrack = "trk_ch";
  EXPECT_EQ(S(model.GetTrackMenuFile(0)), "Menu\\trk_ch.mwf");
  // Without a track of its own the challenge falls back to the current track, which is still
  // trk_mugello from above.
  fakes.database.challengeTrack = nullptr;
  EXPECT_EQ(S(model.GetTrackMenuFile(0)), "Menu\\trk_mugello.mwf");
  // The attract mode has no track page.
  fakes.database.mode = 8;
  // The current track is still set here, so the null comes from the mode and not from a missing
  // name.
  EXPECT_EQ(model.GetTrackMenuFile(0), nullptr);
  // 23 characters fit; 24 give no page and a report, never a cut name.
  fakes.database.mode = 1;
  // The longest name that fits: 5 characters of folder, 23 of name and 4 of extension make a path
  // of 32 characters. The string is a named local so that the pointer from c_str stays valid
  // through the calls that read it.
  const std::string fits(23, 'a');
  fakes.database.currentTrack = fits.c_str();
  EXPECT_EQ(S(model.GetTrackMenuFile(0)), "Menu\\" + fits + ".mwf");
  const std::string tooLong(24, 'b');
  fakes.database.currentTrack = tooLong.c_str();
  const unsigned reports = Shell::GetReportCount();
  EXPECT_EQ(model.GetTrackMenuFile(0), nullptr);
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
}

// Setting a state has two separate effects: an unexpected value raises one report, and the value
// is stored either way. A caller therefore cannot rely on the setter to keep the old state.
TEST_F(GameModel, StartupStateReportsOutOfRangeAndStillStores) {
  CVOS_GameModel model;
  EXPECT_EQ(model.GetStartupState(), EKD_Boot);
  EXPECT_NE(model.GetSettings(), nullptr);
  // States 1 and 2 pass quietly. 0 and 3 are the nearest values on either side, and -4 covers a
  // negative one.
  struct Case {
    int32_t state;
    bool reported;
  } cases[] = {{1, false}, {2, false}, {0, true}, {-4, true}, {3, true}};
  // The same model runs through all rows, so each state must replace the one before it, also when
  // a reported value follows an accepted one.
  for (const Case& c : cases) {
    const unsigned reports = Shell::GetReportCount();
    model.SetStartupState(c.state);
    EXPECT_EQ(model.GetStartupState(), c.state);
    EXPECT_EQ(Shell::GetReportCount(), reports + (c.reported ? 1 : 0)) << c.state;
  }
}

}  // namespace
