/*
 * Holds the steps the race kinds share, working on the track, team and rider selected in the race
 * manager. Prepare settles the weather and works out suggested bike settings, BuildRaceParameters
 * creates the record that a derived kind then completes through AddEntry, and Leave undoes what
 * the race changed. The weather value and the random flag are separate: a draw replaces the value
 * but keeps the flag, which lets Leave restore Random.
 */
#include "gamelib/database/racekinds/CDB_GenericRace.h"

#include <cstdlib>
#include <new>

#include "gamelib/database/unlocks/CDB_CheatList.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/DBRandom.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "libs/xmllib/XmlFile.h"

CDB_GenericRace::CDB_GenericRace(CDB_RaceMng* manager) : m_poManager(manager) {}

// A new member must be added to this list by hand, or a copied race gets its header default
// instead of the source's value.
CDB_GenericRace::CDB_GenericRace(const CDB_GenericRace& other)
    : CKD_SaveObj(),
      m_eGameMode(other.m_eGameMode),
      m_eWeather(other.m_eWeather),
      m_oKey(other.m_oKey),
      m_bRandomWeather(other.m_bRandomWeather),
      m_uOpponents(other.m_uOpponents),
      m_poManager(other.m_poManager) {}

CDB_GenericRace::~CDB_GenericRace() = default;

// ---------------------------------------------------------------- selection

CDB_Track* CDB_GenericRace::CurrentTrack() const { return m_poManager ? m_poManager->m_poTrack : nullptr; }
CDB_Team* CDB_GenericRace::CurrentTeam() const { return m_poManager ? m_poManager->m_poTeam : nullptr; }
CDB_Pilot* CDB_GenericRace::CurrentPilot() const { return m_poManager ? m_poManager->m_poPilot : nullptr; }

// The settings record is found through the key held by the team's bike. Null covers a missing
// team, bike, database or settings list as well as whatever the lookup itself returns for no
// match.
CDB_VehicleSettings* CDB_GenericRace::SettingsOfTeam(const CDB_Team* team) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!team || !team->m_poVehicle || !db || !db->m_poVehicleSettings) return nullptr;
  return db->m_poVehicleSettings->FindById(team->m_poVehicle->m_oSettingsKey);
}

// ---------------------------------------------------------------- data

void CDB_GenericRace::ReadXML(CKD_AbsXmlElement* element) {
  if (!element) return;
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (!DB::NameIs(c, u"Weather")) continue;
    const char16_t* word = DB::FirstChildText(c);
    int32_t w = 0;
    // An unknown word leaves the weather as it was; with several Weather children the last valid
    // one wins.
    if (word && DB::FindEnumWord(DB::kWeatherWords, word, &w)) SetWeather(w);
  }
}

// The flag is worked out again on each call, so choosing a fixed weather also ends random mode.
// Code that draws a weather must write m_eWeather directly, as Prepare does, or the flag would be
// lost.
int32_t CDB_GenericRace::SetWeather(int32_t weather) {
  m_eWeather = weather;
  m_bRandomWeather = weather == kRandomWeather;
  return weather;
}

void CDB_GenericRace::Serialize(uint16_t id) {
  if (id != 1 && id != 2) return;
  // These calls fix the field order in the save, so a change of order or type breaks saves already
  // written.
  SerializeGInt32(&m_eWeather);
  SerializeGBool(&m_bRandomWeather);
  SerializeGUInt8(&m_uOpponents);
  SerializeGBool(&m_bFinished);
}

// ---------------------------------------------------------------- questions

const char* CDB_GenericRace::GetMapName() const {
  const CDB_Track* t = CurrentTrack();
  return t ? t->m_pcMapName : nullptr;
}

const SKD_TrackRecord* CDB_GenericRace::GetTrackRecord() const {
  CDB_Track* t = CurrentTrack();
  if (!t) return nullptr;
  int32_t kind = GetRecordKind();
  if (kind == RECORD_EVENT) return t->GetEventRecord();
  SDB_RecordsMng* list = t->GetRecordList(kind);
  // The first record of the list stands for the whole list.
  return list ? &list->m_aoRecords[0] : nullptr;
}

namespace {
// Asks through the virtual GetWeather, so a kind may answer differently for each session. An unset
// weather (-1) or one beyond the track's table gives null, which the three getters below turn into
// 0.
const CDB_Track::SWeather* MeteorologyOf(const CDB_GenericRace& race) {
  const CDB_Track* t = race.CurrentTrack();
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  int32_t w = race.GetWeather(db ? db->m_eRaceSession : 0);
  if (!t || w < 0 || w >= CDB_Track::kWeathers) return nullptr;
  return &t->m_aoWeather[w];
}
}  // namespace

int32_t CDB_GenericRace::GetTemperature() const {
  const CDB_Track::SWeather* m = MeteorologyOf(*this);
  return m ? m->m_iTemperature : 0;
}

int32_t CDB_GenericRace::GetAsphaltTemperature() const {
  const CDB_Track::SWeather* m = MeteorologyOf(*this);
  return m ? m->m_iAsphaltTemperature : 0;
}

int32_t CDB_GenericRace::GetHumidity() const {
  const CDB_Track::SWeather* m = MeteorologyOf(*this);
  return m ? m->m_uHumidity : 0;
}

void CDB_GenericRace::AddTrackRecord(float time, const float* partials, int32_t kind) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_Track* t = CurrentTrack();
  if (!db || !db->m_poTracks || !t) return;
  db->m_poTracks->AddRecordByKey(t->m_oKey, CurrentPilot(), time, partials, kind);
}

// ---------------------------------------------------------------- per race

void CDB_GenericRace::Prepare() {
  m_bFinished = false;
  // A fixed weather is left alone; without a track the draw falls back to sunny. This must come
  // before the suggestions, which depend on whether it is wet.
  if (m_bRandomWeather || m_eWeather == -1) {
    // The random flag stays: every Prepare draws again.
    CDB_Track* t = CurrentTrack();
    m_eWeather = t ? t->PickWeather() : DB::WEATHER_SUNNY;
  }
  ComputeSuggestedSettings();
}

// Fills column 0 for the race and column 1 for qualifying. Each ideal value becomes a fraction of
// the setting's range, is scaled by a random draw of the team's experience, and ends on a scale
// from -1 to 1. If the track, team or settings are missing, the earlier suggestions stay in place.
void CDB_GenericRace::ComputeSuggestedSettings() {
  const CDB_Track* track = CurrentTrack();
  const CDB_Team* team = CurrentTeam();
  CDB_VehicleSettings* settings = SettingsOfTeam(team);
  if (!track || !team || !settings) return;
  const bool wet = IsWetWeather(GetWeather());
  int32_t state = std::rand();
  for (int mode = 0; mode < 2; ++mode) {
    const bool qualifying = mode == 1;
    for (int i = 0; i < kSuggestedSettings; ++i) {
      float min = 0.f, max = 0.f, step = 0.f;
      settings->Setting(i).GetMetricRange(&min, &max, &step);
      const float ideal = track->GetIdealSetting(i, wet, qualifying);
      // An empty range would divide by zero, so it counts as fraction 0.
      const float r = max > min ? (ideal - min) / (max - min) : 0.f;
      const float u = DB::DrawRaw(state);
      // The draw lies between the team's two experience limits. If both are 1, e is exactly 1 and
      // the ideal passes through without being quantised.
      const float e = team->m_fExpMin + (team->m_fExpMax - team->m_fExpMin) * u * 0.9999f;
      float v = e * r;
      if (v > 1.f) v = 1.f;
      // Example: range 0 to 10, ideal 7 and e = 0.9 give r = 0.7, v = 0.63 and s = 0.26. With step
      // 1 there are 10 steps of 0.2, and the nearest is 0.2.
      float s = 2.f * v - 1.f;
      // Quantised to the setting's steps, unless the crew knows the bike
      // exactly. A range without a whole step has nothing to snap to.
      const int32_t n = step > 0.f && max > min ? static_cast<int32_t>((max - min) / step) : 0;
      if (e != 1.f && n > 0) {
        const float d = 2.f / static_cast<float>(n);
        float best = -1.f, bestDistance = -1.f;
        for (int32_t k = 0; k < n; ++k) {
          const float c = -1.f + static_cast<float>(k) * d;
          const float dist = c > s ? c - s : s - c;
          // The negative start distance accepts the first step; on a tie the later, higher step
          // wins.
          if (bestDistance < 0.f || dist <= bestDistance) best = c, bestDistance = dist;
        }
        s = best;
      }
      m_afSuggested[i][mode] = s;
    }
    // Row 0 is the front tyre and row 1 the rear, as GetSuggestedTyre reads them.
    m_aiSuggestedTyres[0][mode] = track->GetIdealTyre(false, wet, qualifying);
    m_aiSuggestedTyres[1][mode] = track->GetIdealTyre(true, wet, qualifying);
  }
}

// Fills what the kinds have in common and returns null before allocating if a selection is
// missing. Flags and start mode are starting values: the quick and attract races set their own,
// together with laps and entries, after this returns.
SKD_RaceParameters* CDB_GenericRace::BuildRaceParameters() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_Track* track = CurrentTrack();
  // A race needs what the menus choose; without it there is nothing to race.
  if (!db || !track || !CurrentTeam() || !CurrentPilot() || !SettingsOfTeam(CurrentTeam())) return nullptr;
  SKD_RaceParameters* p = DB::New<SKD_RaceParameters>();
  if (!p) return nullptr;
  // The weather can still be Random or unset if Prepare did not settle it, and the record needs a
  // real one. m_bWet is derived from it just below, and AddEntry later reads that for the tyres.
  if (m_eWeather == kRandomWeather || m_eWeather < 0 || m_eWeather >= CDB_Track::kWeathers)
    m_eWeather = track->PickWeather();  // the random flag stays set
  p->m_iWeather = m_eWeather;
  p->m_bWet = IsWetWeather(m_eWeather);
  // For example, 26 opponents and one human make 27.
  int32_t riders = (m_uOpponents + GetHumanCount()) % 256;
  // The race holds at most 27 vehicles; a count beyond would read past the
  // entries.
  p->m_iRiderCount = riders > DB::TOTAL_COMPETITORS ? DB::TOTAL_COMPETITORS : riders;
  p->m_poGameConfig = db->m_poGameConfig;
  p->m_fTimeLimit = -1.f;
  p->m_fSecondTime = -1.f;
  p->m_iStartMode = 1;
  p->m_uFlags = 0;
  const SKD_TrackRecord* record = GetTrackRecord();
  // A time of 0 stands for no record.
  p->m_fRecordTime = record ? record->m_fTime : 0.f;
  p->m_poTrack = track;
  if (const CDB_Options* options = db->m_poOptions) {
    const CKD_OptionsRealism& preset = options->ChosenPreset();
    p->m_bRules = preset.Rules;
    p->m_bRacingLine = preset.DrivePath;
    p->m_bImperialUnits = !options->m_oVideo.m_abSwitches[0];  // "KmUnit"
  }
  p->m_abCheats[SKD_RaceParameters::CHEAT_BIG_HEAD] = db->m_poCheats && db->m_poCheats->IsActive(CDB_CheatList::BIG_HEAD);
  p->m_pExtraData = nullptr;
  // Reported once nothing in this method can fail any more, though a derived kind may still
  // discard the record.
  if (m_poManager) m_poManager->NoteParametersBuilt(track, m_eGameMode);
  return p;
}

void CDB_GenericRace::Leave() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (db && db->m_poPlayerData) {
    // The player rider slots go back to empty records.
    for (int i = 0; i < CDB_QRBDatabase::kPlayerRiders; ++i) {
      // Each rider is destroyed and built again in the same storage, so the array keeps its
      // address. An entry pointing at slot 0 sees an empty rider from here on, so the race must
      // have finished with its parameters.
      db->m_poPlayerData[i].~CDB_HumanPilot();
      new (&db->m_poPlayerData[i]) CDB_HumanPilot();
    }
  }
  // Swaps the drawn weather for Random, so the next race draws afresh.
  if (m_bRandomWeather) m_eWeather = kRandomWeather;
}

// p must come from the base build, because its m_bWet decides the tyre check. On null the caller
// still owns p and has to delete it, as the quick and attract races do.
SKD_VehicleEntry* CDB_GenericRace::AddEntry(SKD_RaceParameters* p, int slot, CDB_Pilot* rider, bool human,
                                            int32_t laps) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!p || !rider || !db) return nullptr;
  SKD_VehicleEntry* e = p->NewEntry(slot);
  if (!e) return nullptr;
  e->m_poTeam = rider->m_poTeam;
  e->m_poVehicle = e->m_poTeam ? e->m_poTeam->m_poVehicle : nullptr;
  // Default realism options stand in when the database has no options object.
  CKD_OptionsRealism none;
  const CKD_OptionsRealism& preset = db->m_poOptions ? db->m_poOptions->ChosenPreset() : none;
  if (human && db->m_poPlayerData) {
    // The human entry rides a copy, so the race works on slot 0 and not on the listed rider. A
    // second human entry would overwrite the first, since both would use this slot.
    db->m_poPlayerData[0].CopyFrom(*rider);
    e->m_poPilot = &db->m_poPlayerData[0];
    e->m_uFlags = SKD_VehicleEntry::HUMAN;
    e->m_oAids = SKD_AidBlock::ForPlayer(preset);
  } else {
    e->m_poPilot = rider;
    e->m_uFlags = 0;
    e->m_oAids = SKD_AidBlock::ForComputer(preset);
  }
  e->ValidateTyreCompounds(p->m_bWet);
  if (CDB_VehicleSettings* s = SettingsOfTeam(e->m_poTeam)) {
    e->m_poSettings = s;
    e->m_oAids.m_iFrontTyre = s->m_oTyres.m_iFront;
    e->m_oAids.m_iRearTyre = s->m_oTyres.m_iRear;
    if (db->m_poVehicleSettings) db->m_poVehicleSettings->SetRaceLaps(laps);
  }
  return e;
}
