/*
 * Builds the championship standings as plain records and puts them into the lines of a standings
 * page. AddRiders makes one record per rider and gives the list pointers into the caller's array,
 * so that array must outlive the list; the list can then be sorted with ByPoints and numbered with
 * NumberPlaces. FillEventCells stores an event's cells by rider-list index, not by place, so
 * sorting the riders does not disturb them. ShowRiders and ShowEvents then copy the riders and
 * events in view into the lines.
 */
#include "gamelib/menus/champ/ChampStandingsRecords.h"

#include <cstdio>

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/weekend/CDB_EventHistory.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/menus/base/PositionRowNames.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

namespace KDChampStandings {

// The list's elements are pointers, so each argument points to an entry pointer. Points of 20, -1
// and 50 come out as -1, 50, 20: the sign decides first, and only entries on the same side of zero
// are compared by size.
int ByPoints(const void* a, const void* b) {
  const auto* x = *static_cast<const SRiderEntry* const*>(a);
  const auto* y = *static_cast<const SRiderEntry* const*>(b);
  const int32_t px = x->data.points, py = y->data.points;
  if ((px < 0) != (py < 0)) return px < 0 ? -1 : 1;
  return px > py ? -1 : (px < py ? 1 : 0);
}

namespace {

// Compares bikes by address, so the team's bike must be the very object held in the bike list. The
// answer is -1 for a rider without a team or bike, for a missing list, and for a bike at or past
// logoCount.
int32_t BikeLogo(const CDB_Pilot* rider, const CDB_VehicleMng* bikes, int logoCount) {
  const CDB_Vehicle* bike = rider->m_poTeam ? rider->m_poTeam->m_poVehicle : nullptr;
  if (!bike || !bikes) return -1;
  const uint32_t count = bikes->GetCount();
  for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(logoCount); ++i)
    if (bikes->GetItem(i) == bike) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

int AddRiders(SRiderEntry* entries, CKD_ZItemList& list, const CDB_PilotMng* riders,
              const CDB_Championship* championship, const CDB_Pilot* player, const CDB_VehicleMng* bikes,
              int logoCount) {
  const uint32_t total = riders ? riders->GetCount() : 0;
  const int count = total < static_cast<uint32_t>(kRiders) ? static_cast<int>(total) : kRiders;
  SRiderEntry* held = nullptr;
  for (int i = 0; i < count; ++i) {
    const CDB_Pilot* rider = riders->GetItem(static_cast<uint32_t>(i));
    SRiderEntry& e = entries[i];
    e.data.Reset();
    e.rider = static_cast<uint8_t>(i);
    KD_ShowDbText(e.data.rider, rider->m_oMenu.m_oTexts, 1);
    KD_ShowDbText(e.data.nation, rider->m_oMenu.m_oCountry, 1);
    e.data.points = championship ? static_cast<int32_t>(championship->GetPilotPoints(rider->m_oKey)) : 0;
    e.data.logoItem = BikeLogo(rider, bikes, logoCount);
    e.data.player = player && player->m_oKey == rider->m_oKey;
    // Only the first match is held back; a second rider with the player's key would go into the
    // list like the others.
    if (e.data.player && !held)
      held = &e;
    else
      list.Add(&e);
  }
  if (held) list.Add(held);
  return count;
}

bool FillEventCells(SEventEntry& record, const CDB_ChampionshipEvent* event, const CDB_EventHistory* history,
                    const CDB_PilotMng* riders, int count, int32_t absent) {
  const bool hasResults = history && !history->m_oEvent.IsEmpty();
  const auto points = [absent](const CDB_EventHistory::SKD_RaceRankingItem* item) -> int32_t {
    if (!item) return absent;
    // An unclassified rider scores nothing.
    return item->m_fRaceTime == -1.f ? 0 : static_cast<int32_t>(CDB_Championship::PointsFor(item->m_uPosition));
  };
  for (int i = 0; i < count && i < kRiders; ++i) {
    SKD_ZOChampionshipEventData& cell = record.cells[i];
    cell.Reset();
    // The name is set before the check for results, because ShowEvents takes the column header
    // from cell 0 even when the event has none yet.
    if (event) KD_ShowDbText(cell.name, event->GetMenuText(), 0);
    if (!hasResults) continue;
    const SDB_Key& key = riders->GetItem(static_cast<uint32_t>(i))->m_oKey;
    cell.race1 = points(history->FindRaceItem(1, key));
    cell.race2 = points(history->FindRaceItem(2, key));
  }
  return hasResults;
}

void NumberPlaces(CKD_ZItemList& list, bool numbered) {
  // Each entry is reached by making it the list's current row, so the list's own index moves with
  // the loop and is put back to the first entry at the end.
  for (int i = 0; i < list.GetCount(); ++i) {
    int index = -1;
    list.SetIndex(i);
    if (auto* e = static_cast<SRiderEntry*>(list.Get(CKD_ZItemList::kCurrentRow, &index)))
      e->data.position = numbered ? index + 1 : 0;
  }
  list.SetIndex(0);
}

void NameLines(CKD_ZOChampionshipRankingRow* lines, CKD_ZOChampionshipRankingRow* playerLines, int rows,
               CVOS_ZOText* headers) {
  NamePositionRows(lines, playerLines, rows, 1);
  for (int c = 0; c < CKD_ZOChampionshipRankingRow::kEvents; ++c) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "TXT_track%d", c + 1);
    headers[c].SetName(name);
  }
}

void ShowRiders(CKD_ZOChampionshipRankingRow* lines, CKD_ZOChampionshipRankingRow* playerLines, int rows,
                const SRiderEntry* const* riders) {
  for (int r = 0; r < rows; ++r) {
    const SRiderEntry* e = riders[r];
    if (!e) {
      playerLines[r].SetActive(false);
      lines[r].SetActive(true);
      lines[r].ClearRow();
      continue;
    }
    lines[r].SetActive(!e->data.player);
    playerLines[r].SetActive(e->data.player != 0);
    (e->data.player ? playerLines[r] : lines[r]).SetRow(e->data);
  }
}

void ShowEvents(CKD_ZOChampionshipRankingRow* lines, CKD_ZOChampionshipRankingRow* playerLines, int rows,
                const SRiderEntry* const* riders, const CKD_ZItemList& events, CVOS_ZOText* headers) {
  for (int c = 0; c < CKD_ZOChampionshipRankingRow::kEvents; ++c) {
    const auto* event = static_cast<const SEventEntry*>(events.Get(c, nullptr));
    headers[c].SetActive(event != nullptr);
    if (event) headers[c].Value() = event->cells[0].name;
    for (int r = 0; r < rows; ++r)
      for (CKD_ZOChampionshipRankingRow* line : {&lines[r], &playerLines[r]}) {
        // Lines follow the places, cells the rider list: a rider with list index 5 shown in row 0
        // reads cells[5]. Both lines of the row are filled, whichever of them is active.
        if (riders[r] && event)
          line->SetEventColumn(event->cells[riders[r]->rider], c);
        else
          line->ClearEventColumn(c);
      }
  }
}

}  // namespace KDChampStandings
