/*
 * Fills the start tabs' summary texts from the race manager's present selection and from the
 * weekend manager. The functions keep no state, and those that follow pointers test them first, so
 * a text keeps its earlier content when nothing is selected.
 */
#include "gamelib/menus/modes/StartTabTexts.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace StartTabTexts {

void ShowTrack(CKD_ZTextEntry& text, const CDB_RaceMng& races) {
  if (races.m_poTrack) KD_ShowDbText(text, races.m_poTrack->m_oTitle, 0);
}

void ShowBike(CKD_ZTextEntry& text, const CDB_RaceMng& races) {
  // The bike is reached through the team, so both links are tested. It shows text 1 of its set,
  // where the other routines show text 0.
  if (races.m_poTeam && races.m_poTeam->m_poVehicle) KD_ShowDbText(text, races.m_poTeam->m_poVehicle->m_oTexts, 1);
}

void ShowTeam(CKD_ZTextEntry& text, const CDB_RaceMng& races) {
  if (races.m_poTeam) KD_ShowDbText(text, races.m_poTeam->m_oTexts, 0);
}

void ShowRider(CKD_ZTextEntry& text, const CDB_RaceMng& races) {
  if (races.m_poPilot) KD_ShowDbText(text, races.m_poPilot->m_oMenu.m_oTexts, 0);
}

void ShowLevel(CKD_ZTextEntry& text, const CDB_RaceMng& races) { text.SetId("RIDER_LEVEL", races.m_uOpponentsLevel); }

void ShowWeekendLaps(CKD_ZTextEntry& text, const CDB_WeekEndMng* weekend) {
  if (!weekend) return;
  const int32_t laps = weekend->GetRaceLaps();
  // A lap count needs both a positive number and a current track: 20 laps without a track still
  // show the percentage.
  if (laps > 0 && weekend->CurrentTrack()) {
    text.SetNumber(laps, 0, 999);
    return;
  }
  text.SetNumber(weekend->m_uLapsPercentage, CKD_ZTextEntry::kPercent, 0);
}

}  // namespace StartTabTexts
