/*
 * Shows the team of the race manager's current rider as a read-only card. ShowPcButtons goes from
 * the rider to his team and its vehicle for the names and pictures, then asks Figures for the
 * team's riders and points. Figures is static and works only from its arguments, so the caller
 * decides whether a championship counts by passing it or null. The constructor fills the card
 * once, and each showing fills it again.
 */
#include "gamelib/menus/modes/CVOS_ZVTabTeamView.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"

CVOS_ZVTabTeamView::CVOS_ZVTabTeamView(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
  for (int i = 0; i < kTexts; ++i) {
    m_aoTexts[i].SetName(kTextNames[i]);
    m_aoTexts[i].SetId("EMPTY_STRING", 1);
  }
  Info().SetId("TAB_TEAM_VIEW_DESC", 0);
  if (movie) {
    movie->AddTextureLibrary(kTeamLogoLibrary, true);
    movie->AddTextureLibrary(kBikePictureLibrary, true);
  }
  m_oLogo.Show(nullptr);
  m_oBike.Show(nullptr);
  ShowPcButtons();
}

bool CVOS_ZVTabTeamView::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return m_oLogo.Bind(object) || m_oBike.Bind(object);
}

CVOS_ZVTabTeamView::SKD_TeamFigures CVOS_ZVTabTeamView::Figures(const CDB_Team& team, const CDB_PilotMng* pilots,
                                                                const CDB_Championship* championship) {
  SKD_TeamFigures f;
  int found = 0;
  // Stops at the second match, which also keeps found inside the two-element riders array. A null
  // pilot list leaves both riders null.
  for (uint32_t i = 0; pilots && i < pilots->GetCount() && found < 2; ++i) {
    const CDB_Pilot* rider = pilots->GetItem(i);
    // Teams are compared by address, so the argument must be the same object the riders point to,
    // not a copy of it.
    if (rider && rider->m_poTeam == &team) f.riders[found++] = rider;
  }
  if (!championship) return f;
  // Adds up every rider of the team in the standings, including any beyond the two shown. Riders
  // on 120 and 45 points give 165.
  for (const CDB_Championship::SPilotPoints& s : championship->m_aoStandings)
    if (s.m_poPilot && s.m_poPilot->m_poTeam == &team) f.points += s.m_uPoints;
  return f;
}

void CVOS_ZVTabTeamView::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_Pilot* rider = races ? races->m_poPilot : nullptr;
  const CDB_Team* team = rider ? rider->m_poTeam : nullptr;
  // Without a rider or a team the card keeps its earlier contents.
  if (!team) return;
  KD_ShowDbText(m_aoTexts[kName], team->m_oTexts, 0);
  KD_ShowDbText(m_aoTexts[kNation], team->m_oCountry, 0);
  m_oLogo.Show(KD_TeamLogoPicture(team).c_str());
  m_oBike.Show(KD_BikePicture(team->m_poVehicle).c_str());
  if (team->m_poVehicle) KD_ShowDbText(m_aoTexts[kBike], team->m_poVehicle->m_oTexts, 1);
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const bool inChampionship = db && db->m_eGameMode == DB::CHAMPIONSHIP;
  const SKD_TeamFigures f =
      Figures(*team, db ? db->m_poPilots : nullptr, inChampionship && races ? races->m_poChampionship : nullptr);
  // Adding i to kRider1 relies on kRider2 following it directly in eText. A place without a rider
  // is emptied, so that a name from an earlier showing does not stay.
  for (int i = 0; i < 2; ++i) {
    if (f.riders[i])
      KD_ShowDbText(m_aoTexts[kRider1 + i], f.riders[i]->m_oMenu.m_oTexts, 0);
    else
      m_aoTexts[kRider1 + i].SetId("EMPTY_STRING", 1);
  }
  // Outside a championship the text shows the MINUS entry instead of 0, which would read as a real
  // score.
  if (inChampionship)
    m_aoTexts[kPoints].SetNumber(static_cast<int32_t>(f.points), 0, 0);
  else
    m_aoTexts[kPoints].SetId("MINUS", 0);
}
