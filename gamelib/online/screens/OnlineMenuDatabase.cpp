/*
 * Gives the online menus null-tolerant access to the game database. Each function fetches the
 * database afresh and checks every link it follows, so a getter falls back to a default and a
 * setter does nothing when a record is absent. Tracks, riders and teams are held by the race
 * manager as pointers, while the menus and other players use list indices, and the functions here
 * convert between the two. Setters change the live records, so later getters see the new values at
 * once.
 */
#include "gamelib/online/screens/OnlineMenuDatabase.h"

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/box/CKD_BikeSettingsSlotWindow.h"
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettingsTab.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/files/saves/SavingSupport.h"

namespace OnlineMenuDb {

namespace {
CDB_OLQuickRace* OnlineRaceRecord() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db && db->m_poRaceMng ? db->m_poRaceMng->m_poOLQuickRace : nullptr;
}
}  // namespace

int32_t GetGameMode() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_eGameMode : DB::GAMEMODE_NONE;
}

void SetGameMode(int32_t mode) {
  if (CDB_QRBDatabase* db = CDB_QRBDatabase::Instance()) db->SetGameMode(mode);
}

CDB_OLChampionship* GetChampionship() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poOLChampionship : nullptr;
}

bool IsTeamChampionship() {
  CDB_OLChampionship* champ = GetChampionship();
  return champ && champ->m_bTeam;
}

// The team flag alone is not enough, since the championship record can be read in other game modes
// too.
bool IsTeamChampionshipMode() { return GetGameMode() == DB::ONLINE_CHAMPIONSHIP && IsTeamChampionship(); }

int32_t GetMatchType() {
  CDB_OLQuickRace* race = OnlineRaceRecord();
  // Without a race record the answer is 2, not -1 as for the laps and weather.
  return race ? race->m_iWord6 : 2;
}

void SetMatchType(int32_t type) {
  if (CDB_OLQuickRace* race = OnlineRaceRecord()) race->m_iWord6 = type;
}

CKD_OLMatchOptions* GetMatchOptions(EOptionsRecord which) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_Options* options = db ? db->m_poOptions : nullptr;
  if (!options) return nullptr;
  // The pointer leads into the options record itself, so a change made through it is a change to
  // the stored options. It must not be freed.
  switch (which) {
    case kQuickSearch: return &options->m_oQuickSearch;
    case kChampSearch: return &options->m_oChampSearch;
    case kQuickCreate: return &options->m_oQuickRoom;
    case kChampCreate: return &options->m_oChampRoom;
  }
  return nullptr;
}

void GetCreateLapsRange(bool championship, int* low, int* high) {
  *low = 1;
  *high = 30;
  const CKD_OLMatchOptions* record = GetMatchOptions(championship ? kChampCreate : kQuickCreate);
  if (!record) return;
  const int lo = record->m_aiCurrent[CKD_OLMatchOptions::WORD_MIN_LAPS];
  const int hi = record->m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_LAPS];
  // The two limits are taken together or not at all. Stored values of 5 and 20 are used, while 0
  // and 20, 20 and 5, or 5 and 120 all leave the range at 1 to 30.
  if (lo >= 1 && hi >= lo && hi <= 99) {
    *low = lo;
    *high = hi;
  }
}

int32_t GetRaceWeather() {
  const CDB_OLQuickRace* race = OnlineRaceRecord();
  if (!race) return -1;
  // Random weather is a flag of its own and wins over the stored weather, which is not reported
  // while the flag is set.
  return race->m_bRandomWeather ? CDB_GenericRace::kRandomWeather : race->m_eWeather;
}

void SetRaceWeather(int32_t weather) {
  if (CDB_OLQuickRace* race = OnlineRaceRecord()) race->SetWeather(weather);
}

int32_t GetRaceLaps() {
  const CDB_OLQuickRace* race = OnlineRaceRecord();
  return race ? race->m_iLaps : -1;
}

void SetRaceLaps(int32_t laps) {
  if (CDB_OLQuickRace* race = OnlineRaceRecord()) race->m_iLaps = laps;
}

int32_t GetCurrentTrackIndex() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!db || !db->m_poRaceMng || !db->m_poTracks) return -1;
  return db->m_poTracks->IndexOf(db->m_poRaceMng->m_poTrack);
}

void SetCurrentTrackIndex(int32_t index) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // Negative indices must be turned away before the unsigned cast, which would make -1 a huge
  // index. An index for which the list has no track leaves the current track unchanged.
  if (!db || !db->m_poRaceMng || !db->m_poTracks || index < 0) return;
  if (CDB_Track* track = db->m_poTracks->GetTrack(static_cast<uint32_t>(index))) db->m_poRaceMng->SetTrack(track);
}

int32_t GetCurrentRiderIndex() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!db || !db->m_poRaceMng || !db->m_poPilots) return -1;
  return db->m_poPilots->IndexOf(db->m_poRaceMng->m_poPilot);
}

int32_t GetCurrentTeamIndex() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!db || !db->m_poRaceMng || !db->m_poTeams) return -1;
  return db->m_poTeams->IndexOf(db->m_poRaceMng->m_poTeam);
}

const char* GetTeamBikePicture(int32_t teamIndex) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // The place comes from another player: checked against the list.
  const CDB_Team* team =
      db && db->m_poTeams && teamIndex >= 0 ? db->m_poTeams->GetItem(static_cast<uint32_t>(teamIndex)) : nullptr;
  const CDB_Vehicle* bike = team ? team->m_poVehicle : nullptr;
  // An empty texture name is turned into null, so callers have one case to test. The text belongs
  // to the vehicle record and must not be freed.
  return bike && bike->m_pcBrandTexture && *bike->m_pcBrandTexture ? bike->m_pcBrandTexture : nullptr;
}

bool ShowTrackName(int32_t trackIndex, CKD_ZTextEntry& text) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_Track* track =
      db && db->m_poTracks && trackIndex >= 0 ? db->m_poTracks->GetItem(static_cast<uint32_t>(trackIndex)) : nullptr;
  // On false the text has not been touched, which lets ShowTrackTitle fill in another name.
  if (!track) return false;
  KD_ShowDbText(text, track->m_oTitle, 0);
  return true;
}

void ShowTrackTitle(int32_t trackIndex, CKD_ZTextEntry& text) {
  // An index that is not valid online clears the text, so a title shown earlier does not linger.
  if (trackIndex < 0 || !ONLINE::IsValidTrackIndex(trackIndex)) {
    text.SetId("EMPTY_STRING", 0);
    return;
  }
  if (ShowTrackName(trackIndex, text)) return;
  const char* online = ONLINE::GetTrackName(trackIndex);
  const std::string narrow = online ? online : "";
  // Valid online tracks that the database list lacks take the online name. Each char becomes one
  // UTF-16 unit, which suits plain ASCII names only.
  const std::u16string wide(narrow.begin(), narrow.end());
  text.SetString(wide.c_str(), true);
}

bool HasSavedBikeSetups() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CVOS_SavingSupport* support = KD_GetMenuSaveFront();
  CKD_SlotMng* slots = support ? support->GetSlotManager(3) : nullptr;
  CDB_VehicleSettingsMng* bikes = db ? db->m_poVehicleSettings : nullptr;
  CDB_VehicleSettings* record = CVOS_ZVBoxBikeSettingsTab::PlayerBikeSettings();
  if (!slots || !slots->IsInitialized() || !bikes || !record) return false;
  const uint16_t type = CKD_BikeSettingsSlotWindow::SlotType(bikes->IndexOf(record));
  // A type the slot manager does not know means nothing was saved for this bike, and it must not
  // be selected.
  if (slots->FindType(type) == KD_NO_SLOT_TYPE) return false;
  // The type is selected before the used slots are counted, and the selection stays on the shared
  // slot manager after the return. Code that relies on an earlier selection has to set it again.
  slots->SelectType(type);
  return slots->CountUsedSlots() > 0;
}

}  // namespace OnlineMenuDb
