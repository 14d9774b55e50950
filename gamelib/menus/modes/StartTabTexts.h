// The summary texts the mode containers' start tabs share: the selected
// track, bike, team and rider as database texts, the opponents' level and
// the weekend's laps. Each routine leaves a text alone when the database
// has nothing to show for it.
#pragma once

class CDB_RaceMng;
class CDB_WeekEndMng;
class CKD_ZTextEntry;

namespace StartTabTexts {

void ShowTrack(CKD_ZTextEntry& text, const CDB_RaceMng& races);
void ShowBike(CKD_ZTextEntry& text, const CDB_RaceMng& races);
void ShowTeam(CKD_ZTextEntry& text, const CDB_RaceMng& races);
void ShowRider(CKD_ZTextEntry& text, const CDB_RaceMng& races);
// "RIDER_LEVEL" at the race manager's level (a level outside the key's
// columns shows the dictionary's missing-text marker).
void ShowLevel(CKD_ZTextEntry& text, const CDB_RaceMng& races);
// The weekend's race laps; before the weekend has a track, its lap setting
// as a percentage of the track's distance.
void ShowWeekendLaps(CKD_ZTextEntry& text, const CDB_WeekEndMng* weekend);

}  // namespace StartTabTexts
