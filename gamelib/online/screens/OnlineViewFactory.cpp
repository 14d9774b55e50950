/*
 * Picks and builds the view object for an online page. CreateOnlineView looks the movie name up in
 * a fixed table and runs the builder stored in the matching row. The other functions build one
 * view each without reading the name, except that the customise page also asks the current session
 * whether the local player hosts it. They all end in an allocation from the engine's memory pool,
 * and nothing is kept here between calls.
 */
#include "gamelib/online/screens/OnlineViewFactory.h"

#include <cstring>

#include "gamelib/online/screens/CKD_ZVOLActionSel.h"
#include "gamelib/online/screens/CKD_ZVOLChampTrackSelection.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/screens/CKD_ZVOLClientCustomize.h"
#include "gamelib/online/screens/CKD_ZVOLCreateMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLHostCustomize.h"
#include "gamelib/online/screens/CKD_ZVOLQualifyPitView.h"
#include "gamelib/online/screens/CKD_ZVOLRaceOptions.h"
#include "gamelib/online/screens/CKD_ZVOLSearchMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLSearchResult.h"
#include "gamelib/online/screens/CKD_ZVOLWaitDialog.h"
#include "gamelib/online/screens/ZVOLChampResultAfterRace.h"
#include "gamelib/online/screens/ZVOLChampResults.h"
#include "gamelib/online/screens/ZVOLEndQualify.h"
#include "gamelib/online/screens/ZVOLEndRace.h"
#include "gamelib/online/screens/ZVOLStartingGrid.h"
#include "gamelib/online/screens/CKD_ZVOLGameModeSelection.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyBase.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyStd.h"
#include "gamelib/online/screens/CKD_ZVOLStatisticsSelectionView.h"
#include "gamelib/online/screens/ZVOLStatisticsEloView.h"
#include "libs/plyxplayer/ZStrings.h"
#include "orv/Memory.h"

namespace OnlineViews {

namespace {

// One instance of this template exists per view class, which gives the table below a plain
// function pointer for each row. T must have a constructor that takes the movie and a second
// pointer, passed here as null.
template <class T>
CKD_ZView* MakeOnline(CKD_ZFlashFile* movie) {
  return ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__, movie, nullptr);
}

struct SOnlineRow {
  const char* prefix;
  CKD_ZView* (*make)(CKD_ZFlashFile*);
};

// Several movies may share one view class, as the two quick-race result movies do. No prefix here
// is the start of another, so the order of the rows does not affect which one matches.
const SOnlineRow kOnlineRows[] = {
    {"Menu\\mp_gamemode_sel.mwf", &MakeOnline<CKD_ZVOLGameModeSelection>},
    {"Menu\\mp_wroom_std.mwf", &MakeOnline<CKD_ZVOLLobbyStd>},
    {"Menu\\mp_teamchamp_lobby.mwf", &MakeOnline<CKD_ZVOLLobbyBase>},
    {"Menu\\mp_lobby_room_list.mwf", &MakeOnline<CKD_ZVOLSearchResult>},
    {"Menu\\race_result_mp_qr.mwf", &MakeOnline<ZVOLEndRace>},
    {"Menu\\race_result_mp_team_qr.mwf", &MakeOnline<ZVOLEndRace>},
    {"Menu\\ol_starting_grid.mwf", &MakeOnline<ZVOLStartingGrid>},
    {"Menu\\mp_leaderboard_elo.mwf", &MakeOnline<ZVOLStatisticsEloView>},
    {"Menu\\mp_champ_track_sel.mwf", &MakeOnline<CKD_ZVOLChampTrackSelection>},
    {"Menu\\mp_stats_champ_result.mwf", &MakeOnline<ZVOLChampResults>},
    {"Menu\\mp_option.mwf", &MakeOnline<CKD_ZVOLRaceOptions>},
    {"Menu\\race_result_mp_qual.mwf", &MakeOnline<ZVOLEndQualify>},
    {"Menu\\race_result_mp_team.mwf", &MakeOnline<ZVOLEndQualify>},
    {"Menu\\mp_stats_session_result.mwf", &MakeOnline<CKD_ZVOLQualifyPitView>},
    {"Menu\\mp_stats_session_team_result.mwf", &MakeOnline<CKD_ZVOLQualifyPitView>},
};

}  // namespace

CKD_ZView* CreateOnlineView(CKD_ZFlashFile* movie, const char* name) {
  if (!name) return nullptr;
  // Only the length of the row's prefix is compared and case is ignored, so "menu\MP_OPTION.MWF"
  // finds the race options row, and so does a name with more text after the extension.
  for (const SOnlineRow& row : kOnlineRows)
    if (ZEqualNoCaseN(name, row.prefix, std::strlen(row.prefix))) return row.make(movie);
  return nullptr;
}

// The name goes unused here and in the makers below; the parameter keeps their signature equal to
// CreateOnlineView's, so they fit the same function pointer type.
CKD_ZView* MakeActionSel(CKD_ZFlashFile* movie, const char*) { return MakeOnline<CKD_ZVOLActionSel>(movie); }
CKD_ZView* MakeCreateMatchParams(CKD_ZFlashFile* movie, const char*) {
  return MakeOnline<CKD_ZVOLCreateMatchParams>(movie);
}
CKD_ZView* MakeSearchMatchParams(CKD_ZFlashFile* movie, const char*) {
  return MakeOnline<CKD_ZVOLSearchMatchParams>(movie);
}
CKD_ZView* MakeStatisticsSelection(CKD_ZFlashFile* movie, const char*) {
  return MakeOnline<CKD_ZVOLStatisticsSelectionView>(movie);
}
CKD_ZView* MakeChampResultAfterRace(CKD_ZFlashFile* movie, const char*) {
  return MakeOnline<ZVOLChampResultAfterRace>(movie);
}
CKD_ZView* MakeCustomize(CKD_ZFlashFile* movie, const char*) {
  ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::GetInstance();
  ONLINE::OnlineSessionBase* session = manager ? manager->GetSession() : nullptr;
  // The role is read once, when the view is built. With no manager or no session the client's page
  // is made.
  if (session && session->IsHost()) return MakeOnline<CKD_ZVOLHostCustomize>(movie);
  return MakeOnline<CKD_ZVOLClientCustomize>(movie);
}
// A null movie gives a null view here, whereas the makers above pass the movie on unchecked.
CKD_ZView* MakeLoginWait(CKD_ZFlashFile* movie, const char*) {
  // The page command stays with the main menu underneath.
  return movie ? ORV::GMemNew<CKD_ZVOLWaitDialog>(ORV::gmem, __FILE__, __LINE__, __func__, movie, true) : nullptr;
}

}  // namespace OnlineViews
