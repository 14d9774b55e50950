// The championship standings as the standings pages hold them: one record
// per rider of the database's rider list (at most 27) with his points and
// bike logo, and per championship event (at most 14) one cell per rider
// with the points of both races. The championship tab of the front end
// and the pit box's standings page build the same records; they differ
// in what a rider missing from a race's results shows and in when the
// places are numbered.
#pragma once

#include <cstdint>

#include "gamelib/menus/toolkit/CKD_ZItemList.h"
#include "gamelib/menus/widgets/CKD_ZOChampionshipRankingRow.h"

class CDB_Championship;
class CDB_ChampionshipEvent;
class CDB_EventHistory;
class CDB_Pilot;
class CDB_PilotMng;
class CDB_VehicleMng;

namespace KDChampStandings {

static constexpr int kRiders = 27;
static constexpr int kEvents = 14;

struct SRiderEntry {
  SKD_ZOChampionshipRankingRowData data;
  uint8_t rider = 0;  // index in the rider list
};
struct SEventEntry {
  SKD_ZOChampionshipEventData cells[kRiders];  // by rider-list index
};

// For CKD_ZItemList::Sort: riders with negative points before all others,
// then most points first.
int ByPoints(const void* a, const void* b);

// Fills a record per rider (name, nation, championship points, player
// flag and, with a bike list, the list index of his team's bike among its
// first logoCount bikes, else -1) and adds them to the list, the player's
// last. Answers the riders taken.
int AddRiders(SRiderEntry* entries, CKD_ZItemList& list, const CDB_PilotMng* riders,
              const CDB_Championship* championship, const CDB_Pilot* player, const CDB_VehicleMng* bikes,
              int logoCount);

// Every cell of the first `count` riders gets the event's name; with
// results (a history naming its event) each rider gets the points of his
// place in both races, 0 unclassified, and `absent` when he is not in a
// race's results. Answers whether the event has results.
bool FillEventCells(SEventEntry& record, const CDB_ChampionshipEvent* event, const CDB_EventHistory* history,
                    const CDB_PilotMng* riders, int count, int32_t absent);

// Places from 1 in list order, or 0 for every rider when not numbered.
void NumberPlaces(CKD_ZItemList& list, bool numbered);

// Names the lines "MOV_pos<n>" and "MOV_pos<n>_your" (n from 1) and the
// event headers "TXT_track1" to "TXT_track3".
void NameLines(CKD_ZOChampionshipRankingRow* lines, CKD_ZOChampionshipRankingRow* playerLines, int rows,
               CVOS_ZOText* headers);
// Shows riders[r] in the player's or the normal line of row r; a row
// without a rider is a cleared normal line.
void ShowRiders(CKD_ZOChampionshipRankingRow* lines, CKD_ZOChampionshipRankingRow* playerLines, int rows,
                const SRiderEntry* const* riders);
// The event columns: the event list's visible items under their headers,
// each shown rider's points of both races in both his lines; a column
// without an event has its header off and is cleared.
void ShowEvents(CKD_ZOChampionshipRankingRow* lines, CKD_ZOChampionshipRankingRow* playerLines, int rows,
                const SRiderEntry* const* riders, const CKD_ZItemList& events, CVOS_ZOText* headers);

}  // namespace KDChampStandings
