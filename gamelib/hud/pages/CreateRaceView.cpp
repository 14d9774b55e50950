/*
 * Binds the name of a race-time movie to the page class that drives it, through one table of name
 * prefixes, class names and creator functions. CreateRaceView and ClassFor both search that table
 * with FindRaceViewRow, so the class reported for a name and the page made for it come from the
 * same row. The search goes from the top and stops at the first prefix that fits, which makes row
 * order part of the behaviour. The remaining RaceViewTable functions read rows by number, without
 * any matching. The table is constant, so no call depends on an earlier one.
 */
#include "gamelib/hud/pages/CreateRaceView.h"

#include <cstring>

#include "gamelib/hud/pages/CKD_PrestartingGrid.h"
#include "gamelib/hud/pages/CKD_ZVGOChangeScene.h"
#include "gamelib/hud/pages/CKD_ZVOrbit.h"
#include "gamelib/hud/pages/CKD_ZVEndRaceChallenge.h"
#include "gamelib/hud/overprints/CKD_ZVGOGaugeDynamicRPM.h"
#include "gamelib/hud/overprints/CKD_ZVGOQualifications.h"
#include "gamelib/hud/overprints/CKD_ZVGOQuickRace.h"
#include "gamelib/hud/overprints/CKD_ZVGOSuperpole.h"
#include "gamelib/hud/overprints/CKD_ZVGOVsClock.h"
#include "gamelib/hud/overprints/CKD_ZVGO_Challenge_AccBrake.h"
#include "gamelib/hud/overprints/CKD_ZVGO_Challenge_Acrob.h"
#include "gamelib/hud/overprints/CKD_ZVGO_Challenge_Time.h"
#include "gamelib/hud/pages/CKD_ZVGOStartingGrid.h"
#include "gamelib/hud/pages/CVOS_ZVAttract.h"
#include "gamelib/hud/pages/CVOS_ZVEndRace.h"
#include "gamelib/hud/overprints/CVOS_ZVGOAttract.h"
#include "gamelib/hud/pages/CVOS_ZVGOSResults.h"
#include "gamelib/hud/pages/CVOS_ZVGOStopStart.h"
#include "gamelib/hud/pages/CVOS_ZVInGameRaceResults.h"
#include "gamelib/hud/pages/CVOS_ZVInGameResultsQual.h"
#include "gamelib/hud/pages/CVOS_ZVInGameResultsSPole.h"
#include "gamelib/hud/pages/CVOS_ZVHighlights.h"
#include "gamelib/hud/pages/CVOS_ZVReplay.h"
#include "gamelib/hud/telemetry/CVOS_ZVTelemetryData.h"
#include "orv/Memory.h"

namespace {

using RaceViewCreator = CKD_ZView* (*)(CKD_ZFlashFile*);

// Gives each page class a creator of the same signature, so that the table can hold plain function
// pointers. T must take the movie in its constructor and convert to CKD_ZView.
template <class T>
CKD_ZView* MakeRacePage(CKD_ZFlashFile* movie) {
  return ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__, movie);
}

// Nothing ties className to make for the compiler: when a row changes its page class, both have to
// be edited together.
struct SRaceViewRow {
  const char* prefix;
  const char* className;
  RaceViewCreator make;
};

// Most prefixes end in the dot before the extension, which keeps a short name from claiming a
// longer one. "Menu\race_result_qual.x" fails the "Menu\race_result." row where '.' meets '_', and
// so goes on to its own row. A prefix without the dot takes every name that begins with it, so a
// more specific row must stand above it.
const SRaceViewRow kRaceViewRows[] = {
    {"Menu\\Starting_Grid.", "CKD_ZVGOStartingGrid", &MakeRacePage<CKD_ZVGOStartingGrid>},
    {"Menu\\GO_StopStart.", "CVOS_ZVGOStopStart", &MakeRacePage<CVOS_ZVGOStopStart>},
    {"Menu\\attract_mode.", "CVOS_ZVAttract", &MakeRacePage<CVOS_ZVAttract>},
    {"Menu\\SC_OverPrint_qr.", "CKD_ZVGOQuickRace", &MakeRacePage<CKD_ZVGOQuickRace>},
    {"Menu\\ol_sc_overprint_qr.", "CKD_ZVGOQuickRace", &MakeRacePage<CKD_ZVGOQuickRace>},
    {"Menu\\sc_overprint_tattack.", "CKD_ZVGOVsClock", &MakeRacePage<CKD_ZVGOVsClock>},
    {"Menu\\sc_overprint_tattack_mp.", "CKD_ZVGOVsClock", &MakeRacePage<CKD_ZVGOVsClock>},
    {"Menu\\SC_OverPrint_qual.", "CKD_ZVGOQualifications", &MakeRacePage<CKD_ZVGOQualifications>},
    {"Menu\\SC_OverPrint_free.", "CKD_ZVGOQualifications", &MakeRacePage<CKD_ZVGOQualifications>},
    {"Menu\\ol_sc_overprint_qual.", "CKD_ZVGOQualifications", &MakeRacePage<CKD_ZVGOQualifications>},
    {"Menu\\SC_OverPrint_spole.", "CKD_ZVGOSuperpole", &MakeRacePage<CKD_ZVGOSuperpole>},
    {"Menu\\SC_ch_time.", "CKD_ZVGO_Challenge_Time", &MakeRacePage<CKD_ZVGO_Challenge_Time>},
    {"Menu\\SC_ch_acrob.", "CKD_ZVGO_Challenge_Acrob", &MakeRacePage<CKD_ZVGO_Challenge_Acrob>},
    {"Menu\\SC_ch_accbrake.", "CKD_ZVGO_Challenge_AccBrake", &MakeRacePage<CKD_ZVGO_Challenge_AccBrake>},
    {"Menu\\sc_orbit.", "CKD_ZVOrbit", &MakeRacePage<CKD_ZVOrbit>},
    {"Menu\\GO_Attract.", "CVOS_ZVGOAttract", &MakeRacePage<CVOS_ZVGOAttract>},
    {"Menu\\sc_change.", "CKD_ZVGOChangeScene", &MakeRacePage<CKD_ZVGOChangeScene>},
    {"Menu\\sc_change_mp.", "CKD_ZVGOChangeScene", &MakeRacePage<CKD_ZVGOChangeScene>},
    {"Menu\\rpm_gauge_mp", "CKD_ZVGOGaugeDynamicRPM", &MakeRacePage<CKD_ZVGOGaugeDynamicRPM>},
    {"Menu\\rpm_", "CKD_ZVGOGaugeDynamicRPM", &MakeRacePage<CKD_ZVGOGaugeDynamicRPM>},
    {"Menu\\rpm_gauge", "CKD_ZVGOGaugeDynamicRPM", &MakeRacePage<CKD_ZVGOGaugeDynamicRPM>},
    {"Menu\\end_race.", "CVOS_ZVEndRace", &MakeRacePage<CVOS_ZVEndRace>},
    {"Menu\\ch_result_challenge.", "CKD_ZVEndRaceChallenge", &MakeRacePage<CKD_ZVEndRaceChallenge>},
    {"Menu\\go_srace_result.", "CVOS_ZVGOSResults", &MakeRacePage<CVOS_ZVGOSResults>},
    {"Menu\\race_result.", "CVOS_ZVInGameRaceResults", &MakeRacePage<CVOS_ZVInGameRaceResults>},
    {"Menu\\race_result_qual.", "CVOS_ZVInGameResultsQual", &MakeRacePage<CVOS_ZVInGameResultsQual>},
    // The front end's table names these pages but leaves them to this one.
    {"Menu\\race_result_spole.", "CVOS_ZVInGameResultsSPole", &MakeRacePage<CVOS_ZVInGameResultsSPole>},
    {"Menu\\replay_screen.", "CVOS_ZVReplay", &MakeRacePage<CVOS_ZVReplay>},
    {"Menu\\high_lights.", "CVOS_ZVHighlights", &MakeRacePage<CVOS_ZVHighlights>},
    // Front-end rows whose pages use the race pages' gadgets.
    {"Menu\\pre_starting_grid.", "CKD_PrestartingGrid", &MakeRacePage<CKD_PrestartingGrid>},
    {"Menu\\box_telemetry_data.", "CVOS_ZVTelemetryData", &MakeRacePage<CVOS_ZVTelemetryData>},
};
// Taken from the array's size, so a new row needs no count changed by hand.
constexpr int kRaceViewRowCount = static_cast<int>(sizeof kRaceViewRows / sizeof kRaceViewRows[0]);

// Walks the prefix, not the name: whatever follows the prefix in the name, such as the extension,
// is ignored. A name that ends before the prefix does is no match.
bool RaceViewPrefixMatches(const char* prefix, const char* name) {
  for (; *prefix; ++prefix, ++name) {
    char x = *prefix, y = *name;
    if (!y) return false;
    // Both sides are folded, so the table may keep mixed case. Only A to Z change; a backslash
    // must still meet a backslash, and a forward slash in the name does not match it.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Accepts a null name and answers null for it, as for a name that fits no row, so callers have one
// case to test.
const SRaceViewRow* FindRaceViewRow(const char* name) {
  if (!name) return nullptr;
  for (const SRaceViewRow& row : kRaceViewRows)
    if (RaceViewPrefixMatches(row.prefix, name)) return &row;
  return nullptr;
}

}  // namespace

// A row may carry a null creator; it then answers null here although ClassFor still gives its
// class name.
CKD_ZView* CreateRaceView(CKD_ZFlashFile* movie, const char* fileName) {
  const SRaceViewRow* row = FindRaceViewRow(fileName);
  return row && row->make ? row->make(movie) : nullptr;
}

namespace RaceViewTable {

// The text is a literal in either case: callers need not test for null and must not free it.
const char* ClassFor(const char* fileName) {
  const SRaceViewRow* row = FindRaceViewRow(fileName);
  return row ? row->className : "";
}
int RowCount() { return kRaceViewRowCount; }
// Rows count from 1 while the array counts from 0: row 1 reads kRaceViewRows[0], and the last
// valid row is RowCount() itself. Row 0, negative rows and rows past the end give null.
const char* RowPrefix(int row) { return row >= 1 && row <= kRaceViewRowCount ? kRaceViewRows[row - 1].prefix : nullptr; }
const char* RowClass(int row) { return row >= 1 && row <= kRaceViewRowCount ? kRaceViewRows[row - 1].className : nullptr; }
// The range test comes first, so the array is not read for a bad row. False therefore means either
// no such row or a row without a creator.
bool RowBuilt(int row) { return row >= 1 && row <= kRaceViewRowCount && kRaceViewRows[row - 1].make; }

}  // namespace RaceViewTable
