/*
 * Puts the current team's riders on a carousel and writes the details of the one in focus beside
 * it. FillRiders builds the list in the constructor and again at each showing, taking the race
 * manager's current rider as the committed item. Items pass through the carousel as untyped
 * pointers, which ItemLabel, ShowInfo and Commit cast back to CDB_Pilot. Commit hands the chosen
 * rider to the race manager, where the next FillRiders finds him again.
 */
#include "gamelib/menus/modes/CVOS_ZVTabRiderSel.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateObject.h"
#include "libs/plyxplayer/ZFlashFile.h"

CVOS_ZVTabRiderSel::CVOS_ZVTabRiderSel(CKD_ZFlashFile* movie) : CKD_ZVTabCarousel(movie, 3, 1, false, kRiders, 0.0f) {
  if (movie) movie->AddTextureLibrary("NationalFlags.lib", false);
  for (int i = 0; i < kInfoTexts; ++i) {
    m_aoInfo[i].SetName(kInfoNames[i]);
    m_aoInfo[i].SetId("EMPTY_STRING", i == kBorn ? 3 : 1);
  }
  FillRiders();
}

void CVOS_ZVTabRiderSel::FillRiders() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_Pilot** riders = nullptr;
  // With the database, its pilots or the race manager missing, n is 0 and every slot below stays
  // empty, so races is not dereferenced when it is null.
  const uint32_t n = db && db->m_poPilots && races ? db->m_poPilots->GetTeamPilots(races->m_poTeam, riders) : 0;
  m_oList.Clear();
  // Item 0 stays committed when the current rider is not in this team.
  m_iCommitted = 0;
  // Fills exactly three slots: a team of two gives A, B, null, and a fourth rider would be left
  // out.
  for (uint32_t i = 0; i < kRiders; ++i) {
    CDB_Pilot* rider = i < n ? riders[i] : nullptr;
    m_oList.Add(rider);
    if (rider && rider == races->m_poPilot) m_iCommitted = static_cast<int>(i);
  }
  DB::DeleteArray(riders);
  m_oList.SetIndex(m_iCommitted);
  RefreshItems();
}

void CVOS_ZVTabRiderSel::ShowPcButtons() {
  CKD_ZVTabCarousel::ShowPcButtons();
  // The list has to be rebuilt first, because the arrows and the details are both read from it.
  FillRiders();
  RefreshArrows();
  RefreshInfo();
}

bool CVOS_ZVTabRiderSel::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabCarousel::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoInfo)
    if (t.Bind(object)) return true;
  return false;
}

bool CVOS_ZVTabRiderSel::ItemLabel(void* item, CKD_ZTextEntry& label) {
  KD_ShowDbText(label, static_cast<CDB_Pilot*>(item)->m_oMenu.m_oTexts, 0);
  return true;
}

// An arrow is active only when the slot beside the focus holds a rider, so the empty slots count
// as the end. With riders A and B and the focus on B in row 1, row 2 gives null and the right
// arrow goes off. The index filled in by Get is not used.
void CVOS_ZVTabRiderSel::RefreshArrows() {
  const int focus = m_oList.GetFocusRow();
  int index = -1;
  const bool right = m_oList.Get(focus + 1, &index) != nullptr;
  const bool left = m_oList.Get(focus - 1, &index) != nullptr;
  m_oRight.Current().SetActive(right);
  m_oLeft.Current().SetActive(left);
}

void CVOS_ZVTabRiderSel::ShowInfo(void* item, int /*index*/) {
  const CDB_Pilot::SKD_PilotMenu& m = static_cast<CDB_Pilot*>(item)->m_oMenu;
  m_aoInfo[kNumber].SetNumber(m.m_uNumber, 0, 0);
  m_aoInfo[kBorn].FormatDate(m.m_oBirthDate.m_uDay, m.m_oBirthDate.m_uMonth, m.m_oBirthDate.m_uYear,
                             CKD_ZTextEntry::kDay | CKD_ZTextEntry::kMonth | CKD_ZTextEntry::kYear);
  KD_ShowDbText(m_aoInfo[kNation], m.m_oCountry, 0);
  m_aoInfo[kChampion].SetNumber(m.m_iWonChampionships, 0, 0);
  m_aoInfo[kRaces].SetNumber(m.m_iRaces, 0, 0);
  m_aoInfo[kWins].SetNumber(m.m_iWonRaces, 0, 0);
  m_aoInfo[kPoles].SetNumber(m.m_iPoles, 0, 0);
  if (IKD_BoxCamera* box = IKD_BoxCamera::Instance()) box->SetPilot(static_cast<CDB_Pilot*>(item));
}

bool CVOS_ZVTabRiderSel::Commit(void* item) {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (!races) return false;
  races->SetPilot(static_cast<CDB_Pilot*>(item));
  races->StoreLastSelection();
  return true;
}
