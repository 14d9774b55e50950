/*
 * Lets the host fill in what the match left open and hands the result back to it. The constructor
 * decides on the extra tabs from the session's free options and copies the match's usable values
 * into the menu database. SendChoices later reads the same database values and writes them to the
 * session.
 */
#include "gamelib/online/screens/CKD_ZVOLHostCustomize.h"

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"

namespace {
constexpr int32_t kTrackOption = 3;
constexpr int32_t kLapsOption = 4;
constexpr int32_t kWeatherOption = 7;
}  // namespace

CKD_ZVOLHostCustomize::CKD_ZVOLHostCustomize(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLCustomizeBase(movie, manager, "MOV_sf_btn3") {
  ONLINE::OnlineSessionBase* session = GetSession();
  const bool championship = OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP;
  const bool trackOpen = session && session->IsOptionFree(kTrackOption);
  const bool optionsOpen =
      !championship && session && (session->IsOptionFree(kWeatherOption) || session->IsOptionFree(kLapsOption));
  // A tab that is not open is still made, but empty and disabled; without a session both are.
  MakeTab(kTrackTab, "Menu\\track_sel.mwf", "BTN_opt03", trackOpen);
  MakeTab(kOptionsTab, "Menu\\mp_option.mwf", "BTN_opt04", optionsOpen);
  // The race starts from the match's values; what the match left open
  // keeps the race's own. Values that came from a peer are checked before
  // they name anything.
  const ONLINE::MatchDataPtr& match = session ? session->GetMatchData() : nullptr;
  if (!match) return;
  const int32_t track = match->GetTrack();
  if (track >= 0 && track < ONLINE::GetTrackCount()) OnlineMenuDb::SetCurrentTrackIndex(track);
  const int32_t weather = match->GetWeather();
  // Both ends of the range count, so WEATHER_RANDOM is copied as well.
  if (weather >= DB::WEATHER_SUNNY && weather <= ONLINE::WEATHER_RANDOM) OnlineMenuDb::SetRaceWeather(weather);
  if (match->GetLaps() > 0) OnlineMenuDb::SetRaceLaps(match->GetLaps());
}

void CKD_ZVOLHostCustomize::SendChoices() {
  ONLINE::OnlineSessionBase* session = GetSession();
  const ONLINE::MatchDataPtr& match = session ? session->GetMatchData() : nullptr;
  if (match) {
    // Starting from the match's present values keeps whatever the race has no value for: with
    // weather 2, laps 0 and track -1, only the weather is replaced.
    ONLINE::VariableMatchData chosen = match->GetVariablePart();
    const int32_t weather = OnlineMenuDb::GetRaceWeather();
    const int32_t laps = OnlineMenuDb::GetRaceLaps();
    const int32_t track = OnlineMenuDb::GetCurrentTrackIndex();
    if (weather >= 0) chosen.m_iWeather = weather;
    if (laps > 0) chosen.m_iLaps = laps;
    if (track >= 0) chosen.m_iTrack = track;
    session->SetVariableMatchData(chosen);
  }
  SendPlayerChoices();
}
