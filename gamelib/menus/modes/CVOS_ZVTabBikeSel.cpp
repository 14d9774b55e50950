/*
 * Fills a carousel with the database's teams and keeps three things in step by list index: the
 * team, its logo and its bike name picture. The constructor builds the list and marks the race
 * manager's team as the committed one. ShowInfo then fills the texts, ratings and pit-box scene
 * for a team in focus, and Commit stores the choice. Focusing a team changes only what is shown;
 * in this class the race manager's selection changes in Commit alone.
 */
#include "gamelib/menus/modes/CVOS_ZVTabBikeSel.h"

#include <cstdio>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "libs/plyxplayer/ZFlashFile.h"

// Reads the rider from the race manager, so a new selection must be stored before the call.
// Without a box camera or a race manager it does nothing.
void KD_BoxShowCurrentRider() {
  IKD_BoxCamera* box = IKD_BoxCamera::Instance();
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (box && races) box->SetPilot(races->m_poPilot);
}

CVOS_ZVTabBikeSel::CVOS_ZVTabBikeSel(CKD_ZFlashFile* movie)
    : CKD_ZVTabCarousel(movie, 5, 2, true, kTeams, 0.4f) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  m_bChampionship = db && db->m_eGameMode == DB::CHAMPIONSHIP;
  if (movie) {
    movie->AddTextureLibrary(kBikePictureLibrary, false);
    movie->AddTextureLibrary(kTeamLogoLibrary, false);
  }
  SetItemLooks("", "IMG_logo_item");
  // The movie's names count from 1: i = 0 gives "TXT_rider1" and i = 2 gives "TXT_rider3".
  for (int i = 0; i < kRiderTexts; ++i) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "%s%d", "TXT_rider", i + 1);
    m_aoRiders[i].SetName(name);
    m_aoRiders[i].SetId("EMPTY_STRING", 1);
  }
  for (int i = 0; i < kInfoTexts; ++i) {
    m_aoInfo[i].SetName(kInfoNames[i]);
    m_aoInfo[i].SetId("EMPTY_STRING", 1);
  }
  const char* bars[3] = {"MOV_barra_exp", "MOV_barra_know", "MOV_barra_rel"};
  for (int i = 0; i < 3; ++i) {
    m_aoRatings[i].SetNames(nullptr, nullptr, bars[i], false, false);
    m_aoRatings[i].SetRange(0, 10, 1, 100);
    AddPlugin(&m_aoRatings[i]);
  }
  CDB_TeamMng* teams = db ? db->m_poTeams : nullptr;
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const uint32_t count = teams ? teams->GetCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    CDB_Team* team = teams->GetItem(i);
    if (!m_oList.Add(team)) break;  // reported by the list: more than it holds
    // Read back only after a successful Add, so the logo, the name picture and the team share one
    // slot; the first team gets 0.
    const int index = m_oList.GetCount() - 1;
    SetItemPicture(index, KD_TeamLogoPicture(team).c_str());
    if (team && team->m_poVehicle && team->m_poVehicle->m_pcBrandTexture && *team->m_poVehicle->m_pcBrandTexture)
      m_aoBikeNames[index].SetTextureName(team->m_poVehicle->m_pcBrandTexture);
    if (races && races->m_poTeam == team) m_iCommitted = index;
  }
  if (m_oList.GetCount() > 0) {
    m_oBikeName.SetMaxItemNr(m_aoBikeNames, static_cast<uint32_t>(m_oList.GetCount()));
    m_oBikeName.ShowItem(0);
  }
  // The index is set before the refresh, so that the items are filled around the committed team
  // and not around the list's start.
  m_oList.SetIndex(m_iCommitted);
  RefreshItems();
}

bool CVOS_ZVTabBikeSel::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabCarousel::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoInfo)
    if (t.Bind(object)) return true;
  if (m_oBikeName.Bind(object)) return true;
  for (CVOS_ZOText& t : m_aoRiders)
    if (t.Bind(object)) return true;
  return false;
}

// The item buttons show the team's logo, no name.
bool CVOS_ZVTabBikeSel::ItemLabel(void* /*item*/, CKD_ZTextEntry& /*label*/) { return false; }

void CVOS_ZVTabBikeSel::ShowInfo(void* item, int index) {
  CDB_Team* team = static_cast<CDB_Team*>(item);
  // Maps eInfo order to the vehicle's text columns: kEngine (1) reads column 5, kPower (2) reads
  // column 2. kTeamName has no entry because it comes from the team's own texts.
  static const uint16_t kBikeColumns[kTeamName] = {1, 5, 2, 3, 4};
  for (int i = 0; i < kTeamName; ++i) {
    if (team->m_poVehicle)
      KD_ShowDbText(m_aoInfo[i], team->m_poVehicle->m_oTexts, kBikeColumns[i]);
    else
      m_aoInfo[i].SetId("EMPTY_STRING", 1);
  }
  KD_ShowDbText(m_aoInfo[kTeamName], team->m_oTexts, 0);
  m_aoRatings[0].SetPosition(m_aoRatings[0].ConvertVal(team->m_uOverallExperience));
  m_aoRatings[1].SetPosition(m_aoRatings[1].ConvertVal(team->m_uKnowledge));
  m_aoRatings[2].SetPosition(m_aoRatings[2].ConvertVal(team->m_uReliability));
  if (index >= 0) m_oBikeName.ShowItem(static_cast<uint32_t>(index));
  // Hidden first, or a team with one rider shown after a team with three would keep two old names.
  // Riders beyond the third text are not listed.
  for (CVOS_ZOText& t : m_aoRiders) t.SetActive(false);
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (db && db->m_poPilots) {
    CDB_Pilot** riders = nullptr;
    const uint32_t n = db->m_poPilots->GetTeamPilots(team, riders);
    for (uint32_t i = 0; i < n && i < kRiderTexts; ++i) {
      KD_ShowDbText(m_aoRiders[i], riders[i]->m_oMenu.m_oTexts, 0);
      m_aoRiders[i].SetActive(true);
    }
    DB::DeleteArray(riders);
  }
  if (IKD_BoxCamera* box = IKD_BoxCamera::Instance()) box->SetTeam(team);
}

bool CVOS_ZVTabBikeSel::Commit(void* item) {
  CDB_Team* team = static_cast<CDB_Team*>(item);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!races || !db || !db->m_poPilots) return false;
  CDB_Pilot** riders = nullptr;
  const uint32_t n = db->m_poPilots->GetTeamPilots(team, riders);
  // A team without riders cannot race: the selection (team and rider) stays.
  if (n > 0) {
    // The count above zero is what makes riders[0] valid. Both setters run before the selection is
    // stored, so the stored pair belongs together.
    races->SetTeam(team);
    races->SetPilot(riders[0]);
    races->StoreLastSelection();
  }
  DB::DeleteArray(riders);
  // Runs after a refusal too: ShowInfo had put the focused team into the scene, and this returns
  // it to the rider still selected.
  KD_BoxShowCurrentRider();
  return n > 0;
}
