// The online pages' view factory: the screens the menu player's factory
// hands over (the game-mode menu, the lobbies), and the factories the game
// flow's states install for the pages whose screen depends on the state
// (the action menu, the create and search pages). Each screen is made on
// the engine allocator; a failed allocation gives no view.
#pragma once

#include "libs/plyxplayer/ZView.h"

namespace OnlineViews {

// Null for every name that is not an online page built here.
CKD_ZView* CreateOnlineView(CKD_ZFlashFile* movie, const char* name);

CKD_ZView* MakeActionSel(CKD_ZFlashFile* movie, const char* name);
CKD_ZView* MakeCreateMatchParams(CKD_ZFlashFile* movie, const char* name);
CKD_ZView* MakeSearchMatchParams(CKD_ZFlashFile* movie, const char* name);
// The choice of leaderboard (the action menu's movie).
CKD_ZView* MakeStatisticsSelection(CKD_ZFlashFile* movie, const char* name);
// The championship's standings after a race (both of its movies).
CKD_ZView* MakeChampResultAfterRace(CKD_ZFlashFile* movie, const char* name);
// The lobby's customise page: the host's in a match the local player
// hosts, the client's otherwise.
CKD_ZView* MakeCustomize(CKD_ZFlashFile* movie, const char* name);
// The wait view of the main menu's login overlay.
CKD_ZView* MakeLoginWait(CKD_ZFlashFile* movie, const char* name);

}  // namespace OnlineViews
