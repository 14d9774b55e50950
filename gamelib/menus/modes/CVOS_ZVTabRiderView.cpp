/*
 * Shows the race manager's current rider as a read-only card. The constructor names the texts,
 * adds the picture libraries and fills the card once; ShowPcButtons fills it again at each
 * showing. The career numbers come from Figures, which starts from the rider's database totals
 * and, in championship mode, adds results from the event histories. Nothing is written back to the
 * rider or the championship.
 */
#include "gamelib/menus/modes/CVOS_ZVTabRiderView.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_EventHistory.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"

CVOS_ZVTabRiderView::CVOS_ZVTabRiderView(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
  for (int i = 0; i < kTexts; ++i) {
    m_aoTexts[i].SetName(kTextNames[i]);
    m_aoTexts[i].SetId("EMPTY_STRING", i == kBorn ? 3 : 1);
  }
  Info().SetId("TAB_RIDER_VIEW_DESC", 0);
  if (movie) {
    movie->AddTextureLibrary(kRiderFaceLibrary, true);
    movie->AddTextureLibrary(kFlagLibrary, true);
  }
  m_oFace.Show(nullptr);
  m_oFlag.Show(nullptr);
  // Called from a constructor, this runs this class's own ShowPcButtons, even if a class is
  // derived from it.
  ShowPcButtons();
}

bool CVOS_ZVTabRiderView::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  // The texts are tried before the two pictures, and the first one to take the object ends the
  // search.
  return m_oFace.Bind(object) || m_oFlag.Bind(object);
}

// Works on a copy of the career totals, so calling it repeatedly does not add the same events
// twice. For example, 40 races and 5 wins, plus two held events with four timed races of which one
// was won, give 44 races and 6 wins.
CVOS_ZVTabRiderView::SKD_RiderFigures CVOS_ZVTabRiderView::Figures(const CDB_Pilot& rider, bool inChampionship) {
  const CDB_Pilot::SKD_PilotMenu& m = rider.m_oMenu;
  SKD_RiderFigures f;
  f.championships = m.m_iWonChampionships;
  f.races = m.m_iRaces;
  f.wins = m.m_iWonRaces;
  f.poles = m.m_iPoles;
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_Championship* championship = races ? races->m_poChampionship : nullptr;
  if (!inChampionship || !championship) return f;
  const uint32_t events = championship->GetEventCount();
  // Counts the events held so far. The title test below also needs it to be above zero, as a
  // championship without events would otherwise pass with 0 == 0.
  uint32_t held = 0;
  for (uint32_t e = 0; e < events; ++e) {
    const CDB_EventHistory* h = championship->GetHistory(e);
    // An event without a history, or whose history has an empty event key, has not been held. It
    // adds nothing and keeps held below events, which rules out the title.
    if (!h || h->m_oEvent.IsEmpty()) continue;
    ++held;
    // A superpole win counts as one pole for the event, whichever races the rider then took part
    // in.
    if (h->m_oSuperpoleWinner == rider.m_oKey) ++f.poles;
    for (int race = 1; race <= 2; ++race) {
      const CDB_EventHistory::SKD_RaceRankingItem* item = h->FindRaceItem(race, rider.m_oKey);
      // A missing ranking item or a race time of -1 adds neither a race nor a win.
      if (!item || item->m_fRaceTime == -1.f) continue;
      ++f.races;
      // Positions count from 0, so 0 is the winner.
      if (item->m_uPosition == 0) ++f.wins;
    }
  }
  // The title counts once every event has been held and the rider leads.
  if (held && held == events && championship->m_aoStandings[0].m_poPilot == &rider) ++f.championships;
  return f;
}

void CVOS_ZVTabRiderView::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_Pilot* rider = races ? races->m_poPilot : nullptr;
  // Without a current rider the card keeps what it showed before.
  if (!rider) return;
  const CDB_Pilot::SKD_PilotMenu& m = rider->m_oMenu;
  KD_ShowDbText(m_aoTexts[kName], m.m_oTexts, 0);
  m_aoTexts[kBorn].FormatDate(m.m_oBirthDate.m_uDay, m.m_oBirthDate.m_uMonth, m.m_oBirthDate.m_uYear,
                              CKD_ZTextEntry::kDay | CKD_ZTextEntry::kMonth | CKD_ZTextEntry::kYear);
  KD_ShowDbText(m_aoTexts[kNation], m.m_oCountry, 0);
  m_oFace.Show(KD_RiderFacePicture(rider).c_str());
  m_oFlag.Show(KD_RiderFlagPicture(rider).c_str());
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // Outside championship mode the card shows the plain career totals, even if the race manager
  // holds a championship.
  const SKD_RiderFigures f = Figures(*rider, db && db->m_eGameMode == DB::CHAMPIONSHIP);
  m_aoTexts[kChampion].SetNumber(f.championships, 0, 0);
  m_aoTexts[kRaces].SetNumber(f.races, 0, 0);
  m_aoTexts[kWins].SetNumber(f.wins, 0, 0);
  m_aoTexts[kPoles].SetNumber(f.poles, 0, 0);
  if (const CDB_Team* team = rider->m_poTeam) {
    KD_ShowDbText(m_aoTexts[kTeam], team->m_oTexts, 0);
    if (team->m_poVehicle) KD_ShowDbText(m_aoTexts[kBike], team->m_poVehicle->m_oTexts, 1);
  }
}
