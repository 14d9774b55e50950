/*
 * Builds the championship tables once and afterwards only changes which part of them is visible.
 * Build fills the rider and event records and sorts the riders; RefreshRows and RefreshEvents
 * write the visible part into the lines, and RefreshArrows marks where more can be reached. The
 * rider position is m_iPage, while m_oEvents keeps its own. OnInput moves one of them only if the
 * matching arrow takes the press, so the arrows are refreshed after each move.
 */
#include "gamelib/menus/box/CKD_ZVBoxChampStandings.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"

CKD_ZVBoxChampStandings::CKD_ZVBoxChampStandings(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  static const char* const kArrowNames[kArrows] = {"BTN_up", "BTN_down", "BTN_left", "BTN_right"};
  static const uint8_t kArrowActions[kArrows] = {CKD_ZInputMng::kPovUp, CKD_ZInputMng::kPovDown,
                                                 CKD_ZInputMng::kPovLeft, CKD_ZInputMng::kPovRight};
  for (int a = 0; a < kArrows; ++a) {
    m_aoArrows[a].SetName(kArrowNames[a]);
    // The arrows show where the lists can go; no look takes the focus, and
    // a click on one moves as its key does.
    m_aoArrows[a].SetEnabled(false);
    AddPlugin(&m_aoArrows[a]);
    ClickStandsFor(m_aoArrows[a], kArrowActions[a]);
  }
  KDChampStandings::NameLines(m_aoRows, m_aoPlayerRows, kRows, m_aoHeaders);
  if (movie) {
    movie->AddTextureLibrary("IconsTrackLogo.lib", true);
    movie->AddTextureLibrary(kBikePictureLibrary, true);
  }
  // Build has to come first, since the three refreshes read the lists it fills.
  Build();
  RefreshRows();
  RefreshEvents();
  RefreshArrows();
  Info().SetId("TAB_RANKING_DESC", 0);
  m_aoPcButtons[kBack].SetEnabled(true);
  OfferPcButton(kConfirm, false);
}

void CKD_ZVBoxChampStandings::Build() {
  m_oStandings.Clear();
  m_oEvents.Clear();
  m_oStandings.SetFocusRow(0);
  m_oEvents.SetFocusRow(0);
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_VehicleMng* bikes = db ? db->m_poVehicles : nullptr;
  const uint32_t bikeCount = bikes ? bikes->GetCount() : 0;
  // Limits the logos to the size of m_aoLogos: 20 bikes give 15, 11 bikes give 11, and a missing
  // database gives 0.
  const int logos = bikeCount < static_cast<uint32_t>(kLogos) ? static_cast<int>(bikeCount) : kLogos;
  for (int i = 0; i < logos; ++i) {
    const CDB_Vehicle* bike = bikes->GetItem(static_cast<uint32_t>(i));
    m_aoLogos[i].SetTextureName(KD_BikePicture(bike).c_str());
  }
  // Both versions of a row, the player's and the other riders', share the one logo array, so
  // either can show any of its logos.
  for (int r = 0; r < kRows; ++r)
    for (CKD_ZOChampionshipRankingRow* line : {&m_aoRows[r], &m_aoPlayerRows[r]})
      line->Logo().SetMaxItemNr(m_aoLogos, static_cast<uint32_t>(logos));

  const CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_Championship* championship = races ? races->m_poChampionship : nullptr;
  const CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  // Riders are added before the events because the count returned here is passed on to each
  // FillEventCells call.
  const int count = KDChampStandings::AddRiders(m_aoRiders, m_oStandings, riders, championship,
                                                races ? races->m_poPilot : nullptr, bikes, logos);
  const CDB_ChampionshipEventList* events = db ? db->m_poChampionshipEvents : nullptr;
  const uint32_t eventCount = events ? events->GetCount() : 0;
  bool firstHasResults = false;
  // Stops at kEvents, the size of m_aoEventRecords, even if the database lists more events.
  for (uint32_t ev = 0; ev < eventCount && ev < static_cast<uint32_t>(KDChampStandings::kEvents); ++ev) {
    // A rider missing from a race's results keeps no points at all (an
    // empty cell), unlike a rider who finished outside the points.
    const bool results = KDChampStandings::FillEventCells(m_aoEventRecords[ev], events->GetItem(ev),
                                                          championship ? championship->GetHistory(ev) : nullptr,
                                                          riders, count, -1);
    if (ev == 0) firstHasResults = results;
    m_oEvents.Add(&m_aoEventRecords[ev]);
  }
  // Sorting comes before numbering, as a place is a rider's position in the order by points.
  m_oStandings.Sort(KDChampStandings::ByPoints);
  KDChampStandings::NumberPlaces(m_oStandings, firstHasResults);
}

const KDChampStandings::SRiderEntry* CKD_ZVBoxChampStandings::RiderAt(int row) const {
  if (row < 0 || row >= kRows) return nullptr;
  // The standings list itself is not moved; the page is added as an offset instead. With m_iPage
  // at 2, row 3 reads entry 3 + 8 * 2 = 19. A row past the last rider gives null.
  return static_cast<const KDChampStandings::SRiderEntry*>(m_oStandings.Get(row + kRows * m_iPage, nullptr));
}

void CKD_ZVBoxChampStandings::ShownRiders(const KDChampStandings::SRiderEntry** riders) const {
  for (int r = 0; r < kRows; ++r) riders[r] = RiderAt(r);
}

void CKD_ZVBoxChampStandings::RefreshRows() {
  const KDChampStandings::SRiderEntry* riders[kRows];
  ShownRiders(riders);
  KDChampStandings::ShowRiders(m_aoRows, m_aoPlayerRows, kRows, riders);
}

void CKD_ZVBoxChampStandings::RefreshEvents() {
  const KDChampStandings::SRiderEntry* riders[kRows];
  ShownRiders(riders);
  KDChampStandings::ShowEvents(m_aoRows, m_aoPlayerRows, kRows, riders, m_oEvents, m_aoHeaders);
}

void CKD_ZVBoxChampStandings::RefreshArrows() {
  // The entries follow the order of eArrow. Down looks for the first rider of the next page: from
  // page 0 that is entry 8, so 8 riders leave it off and 9 turn it on. Left and right look for the
  // events just before and just after the visible columns.
  const bool targets[kArrows] = {
      m_iPage > 0,
      m_oStandings.Get(kRows * (m_iPage + 1), nullptr) != nullptr,
      m_oEvents.Get(-1, nullptr) != nullptr,
      m_oEvents.Get(kColumns, nullptr) != nullptr,
  };
  for (int a = 0; a < kArrows; ++a) {
    if (targets[a])
      m_aoArrows[a].ShowCurrent();
    else
      m_aoArrows[a].ResetStates();
  }
}

bool CKD_ZVBoxChampStandings::RegisterObj(CKD_ZPlacedObj* object) {
  for (int r = 0; r < kRows; ++r)
    if (m_aoRows[r].Bind(object) || m_aoPlayerRows[r].Bind(object)) return true;
  for (CVOS_ZOText& h : m_aoHeaders)
    if (h.Bind(object)) return true;
  return m_oRemainingTime.Bind(object) || CVOS_ZView::RegisterObj(object);
}

bool CKD_ZVBoxChampStandings::OnInput(const SInputMessage* message) {
  // A false from the base class ends the handling here. Key releases are passed on with true
  // below, so one press moves one step.
  if (!CVOS_ZView::OnInput(message)) return false;
  if (!message || message->released) return true;
  switch (message->action) {
    case CKD_ZInputMng::kPovUp:
    case CKD_ZInputMng::kJoy1Up:
      // m_iPage has no range check of its own; the arrow's answer is all that keeps it from going
      // below 0 or, in the down case, past the last page.
      if (m_aoArrows[kUp].Current().ShowPressed(true)) --m_iPage;
      break;
    case CKD_ZInputMng::kPovDown:
    case CKD_ZInputMng::kJoy1Down:
      if (m_aoArrows[kDown].Current().ShowPressed(true)) ++m_iPage;
      break;
    case CKD_ZInputMng::kPovLeft:
    case CKD_ZInputMng::kJoy1Left:
      // Moving the events leaves the riders as they are, so this case skips RefreshRows and
      // returns by itself.
      if (m_aoArrows[kLeft].Current().ShowPressed(true)) m_oEvents.Prev();
      RefreshEvents();
      RefreshArrows();
      return false;
    case CKD_ZInputMng::kPovRight:
    case CKD_ZInputMng::kJoy1Right:
      if (m_aoArrows[kRight].Current().ShowPressed(true)) m_oEvents.Next();
      RefreshEvents();
      RefreshArrows();
      return false;
    default:
      return true;
  }
  // Reached by up and down only. A new page brings other riders, whose event cells change too, so
  // rows, events and arrows are all refreshed.
  RefreshRows();
  RefreshEvents();
  RefreshArrows();
  return false;
}
