/*
 * Shows two sliding windows onto records built once in the constructor: one over the riders, one
 * over the events. Each list's current index is the first record shown, and the refresh methods
 * copy the records from there into the lines, headers and arrows. A move therefore changes the
 * index first and redraws afterwards, with the arrows last. Showing the tab, confirming an edit
 * and cancelling one all put both windows back to their starting places.
 */
#include "gamelib/menus/champ/CVOS_ZVTabRanking.h"

#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_EventHistory.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZInputMng.h"

namespace {

// In the order of eArrow, which indexes the buttons.
constexpr const char* kRankingArrowNames[CVOS_ZVTabRanking::kArrows] = {"BTN_up", "BTN_down", "BTN_sx", "BTN_dx"};

}  // namespace

CVOS_ZVTabRanking::CVOS_ZVTabRanking(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
  for (int a = 0; a < kArrows; ++a) {
    m_aoArrows[a].SetName(kRankingArrowNames[a]);
    m_aoArrows[a].SetEnabled(false, CKD_ZOMultiStateObject::kDisabled);
    AddControl(&m_aoArrows[a]);
    AddPlugin(&m_aoArrows[a]);
  }
  KDChampStandings::NameLines(m_aoRows, m_aoPlayerRows, kRows, m_aoHeaders);
  // Has to come before the refresh calls, which read the two lists it fills.
  BuildRecords();
  RefreshRows();
  RefreshEvents();
  RefreshArrows();
  Info().SetId("TAB_RANKING_DESC", 0);
  PcButton(kBack).SetEnabled(true);
}

void CVOS_ZVTabRanking::BuildRecords() {
  m_oStandings.SetFocusRow(0);
  m_oEvents.SetFocusRow(0);
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  const CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_Championship* championship = races ? races->m_poChampionship : nullptr;
  // A history for the first event marks the season as started; this decides below whether the
  // riders are sorted and how their places are numbered.
  const bool started = championship && championship->GetHistory(0);
  // No bike logo library on this tab yet: no logos.
  const int count = KDChampStandings::AddRiders(m_aoRiders, m_oStandings, riders, championship,
                                                races ? races->m_poPilot : nullptr, nullptr, 0);
  const CDB_ChampionshipEventList* events = db ? db->m_poChampionshipEvents : nullptr;
  // Held to kEvents, the size of the record array, however many events the database lists.
  const uint32_t eventCount = events ? (events->GetCount() < static_cast<uint32_t>(kEvents) ? events->GetCount() : kEvents) : 0;
  // Events are taken in rising order, so m_iLastEvent ends on the highest one for which
  // FillEventCells returned true, and stays 0 if there was none.
  for (uint32_t ev = 0; ev < eventCount; ++ev) {
    SEventEntry& record = m_aoEventRecords[ev];
    const CDB_EventHistory* history = championship ? championship->GetHistory(ev) : nullptr;
    // A rider missing from a race's results shows no points for it.
    if (KDChampStandings::FillEventCells(record, events->GetItem(ev), history, riders, count, 0))
      m_iLastEvent = static_cast<int>(ev);
    m_oEvents.Add(&record);
  }
  if (started) m_oStandings.Sort(KDChampStandings::ByPoints);
  // Follows the sort because places go by list order; numbering first would leave riders with the
  // places they had before sorting.
  KDChampStandings::NumberPlaces(m_oStandings, started);
}

const CVOS_ZVTabRanking::SRiderEntry* CVOS_ZVTabRanking::RiderAt(int row) const {
  // The row counts from the first rider shown, not from the top of the standings. The cast holds
  // because this list is filled with rider records only.
  return static_cast<const SRiderEntry*>(m_oStandings.Get(row, nullptr));
}

void CVOS_ZVTabRanking::ResetLists() {
  m_oStandings.SetIndex(0);
  // Puts the last event with results in the rightmost of the three columns: event 7 gives index 5,
  // so 5, 6 and 7 are shown, while event 1 stays at index 0. The 2 is the column count less one
  // and must change with it. The constructor does not do this; ShowPcButtons does.
  m_oEvents.SetIndex(m_iLastEvent < 2 ? 0 : m_iLastEvent - 2);
}

// Writes kRows pointers, so the caller's array must have room for that many.
void CVOS_ZVTabRanking::ShownRiders(const SRiderEntry** riders) const {
  for (int r = 0; r < kRows; ++r) riders[r] = RiderAt(r);
}

void CVOS_ZVTabRanking::RefreshRows() {
  const SRiderEntry* riders[kRows];
  ShownRiders(riders);
  KDChampStandings::ShowRiders(m_aoRows, m_aoPlayerRows, kRows, riders);
}

// The points belong to the rider on each line, so this is needed after a move of the riders as
// well as of the events.
void CVOS_ZVTabRanking::RefreshEvents() {
  const SRiderEntry* riders[kRows];
  ShownRiders(riders);
  KDChampStandings::ShowEvents(m_aoRows, m_aoPlayerRows, kRows, riders, m_oEvents, m_aoHeaders);
}

void CVOS_ZVTabRanking::RefreshArrows() {
  // An arrow has a target while records remain beyond its edge. With 27 riders on six rows, down
  // is offered up to index 20 and ends at 21, where 21 + 6 reaches the count.
  const bool targets[kArrows] = {
      m_oStandings.GetCurrent() > 0,
      m_oStandings.GetCurrent() + kRows < m_oStandings.GetCount(),
      m_oEvents.GetCurrent() > 0,
      m_oEvents.GetCurrent() + kColumns < m_oEvents.GetCount(),
  };
  for (int a = 0; a < kArrows; ++a) {
    if (targets[a]) {
      m_aoArrows[a].RefreshStates();
    } else {
      m_aoArrows[a].ResetStates();
    }
  }
}

bool CVOS_ZVTabRanking::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  // The lines and headers are not plugins, so they are offered the object here.
  for (int r = 0; r < kRows; ++r)
    if (m_aoRows[r].Bind(object) || m_aoPlayerRows[r].Bind(object)) return true;
  for (CVOS_ZOText& h : m_aoHeaders)
    if (h.Bind(object)) return true;
  return false;
}

void CVOS_ZVTabRanking::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  ResetLists();
  RefreshRows();
  RefreshEvents();
  RefreshArrows();
}

bool CVOS_ZVTabRanking::BeginEdit() {
  const bool ok = CKD_ZVTabView::BeginEdit();
  PcButton(kBack).SetTextKey("BACK", 0);
  // Confirm stays off during the edit; CancelEdit turns it on again.
  PcButton(kConfirm).SetActive(false);
  return ok;
}

bool CVOS_ZVTabRanking::ConfirmEdit() {
  ResetLists();
  RefreshRows();
  RefreshEvents();
  RefreshArrows();
  return CKD_ZVTabView::ConfirmEdit();
}

bool CVOS_ZVTabRanking::CancelEdit() {
  ResetLists();
  RefreshRows();
  RefreshEvents();
  RefreshArrows();
  const bool ok = CKD_ZVTabView::CancelEdit();
  PcButton(kConfirm).SetActive(true);
  return ok;
}

bool CVOS_ZVTabRanking::OnInput(const SInputMessage* message) {
  if (!message || message->released) return CKD_ZVTabView::OnInput(message);
  switch (message->action) {
    case CKD_ZInputMng::kPovUp:
      // ShowPressed both animates the arrow and decides the move: the list steps only if it
      // returns true.
      if (m_aoArrows[kUp].Current().ShowPressed(true)) m_oStandings.Prev();
      break;
    case CKD_ZInputMng::kPovDown:
      // The list stops with its last rider on the last row.
      if (m_aoArrows[kDown].Current().ShowPressed(true) && m_oStandings.GetCurrent() + kRows < m_oStandings.GetCount())
        m_oStandings.Next();
      break;
    case CKD_ZInputMng::kPovLeft:
      if (m_aoArrows[kLeft].Current().ShowPressed(true)) m_oEvents.Prev();
      // Left and right return from their own cases without RefreshRows, since the riders on the
      // lines stay the same.
      RefreshEvents();
      RefreshArrows();
      return true;
    case CKD_ZInputMng::kPovRight:
      if (m_aoArrows[kRight].Current().ShowPressed(true) && m_oEvents.GetCurrent() + kColumns < m_oEvents.GetCount())
        m_oEvents.Next();
      RefreshEvents();
      RefreshArrows();
      return true;
    default:
      return CKD_ZVTabView::OnInput(message);
  }
  // Up and down arrive here. Other riders now stand on the lines, so their event points are
  // redrawn too.
  RefreshRows();
  RefreshEvents();
  RefreshArrows();
  return true;
}
