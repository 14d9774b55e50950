#include "gamelib/online/screens/ZVOLEndRace.h"

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "libs/plyxplayer/ZFlashFile.h"

ZVOLEndRace::ZVOLEndRace(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : ZVOLBaseEndSessionResults(movie, manager, kRows), m_oResults(m_poManager) {
  // The total time (the winner) or the gap to it, and the best lap.
  SetTimeColumns("MOV_diff_time", "MOV_lap_time");
  m_oTable.SetModel(&m_oResults);
  m_oTitle.SetId("PAGE_TITLES", 6);
  // The rows' team icons and the pages' rating and bike pictures.
  if (movie) {
    movie->AddTextureLibrary("IconsRating.lib", true);
    movie->AddTextureLibrary("IconsTeam_mp.lib", true);
    movie->AddTextureLibrary("IconsBikeName.lib", true);
  }
}

void ZVOLEndRace::RefreshResults() {
  if (CNetOnlineRaceMng* race = GetRaceManager()) m_oResults.SetStandings(race->GetStandings());
}

void ZVOLEndRace::Proceed() {
  if (OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP)
    RaiseTransition("VIEW_CHAMP_RES");
  else
    Leave();
}
