/*
 * Builds a circuit from its XML element, then serves it during play by drawing weather and ranking
 * lap times. Read hands the larger groups to helpers, which store values in flat arrays whose
 * index formulas must match the getters in the header. Lap times go through AddLapRecord to one of
 * three pairs of dry and wet tables: live, provisional or second. A provisional phase works on
 * copies that are either committed over the live tables or discarded, while a snapshot is a
 * separate copy used for display. Only records and the target flag are serialized.
 */
#include "gamelib/database/roster/CDB_Track.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBTypes.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/xmllib/XmlFile.h"
#include "pl/time.h"

namespace {

// "Sunny", "Wet", "Cloudy", "Rainy"; any other word is Sunny.
int32_t ConditionOf(const char16_t* word) {
  // Callers index arrays of four with the answer, so a known word whose value lies past Rainy has
  // to fall back as well.
  int32_t c = DB::WEATHER_SUNNY;
  if (!DB::FindEnumWord(DB::kWeatherWords, word, &c) || c > DB::WEATHER_RAINY) c = DB::WEATHER_SUNNY;
  return c;
}

bool Is(const char16_t* a, const char16_t* b) { return GenericLib::KDwcsicmp(a, b) == 0; }

// An integer percent as a probability; outside 0-100 it counts as 0.
float Percent(CKD_AbsXmlElement* e) {
  // For example 35 gives 0.35, while 120 and -5 both give 0 rather than being clamped to the
  // nearest bound.
  int32_t p = e->GetInt(0);
  return p < 0 || p > 100 ? 0.f : static_cast<float>(p) / 100.f;
}

int32_t SeedFromClock() {
  int64_t freq = pl::PerfFrequency();
  int64_t ticks = pl::PerfCounter();
  // The counter is turned into microseconds in double, because ticks times a million could
  // overflow 64 bits. With no usable frequency the raw ticks serve, since a seed only has to vary.
  int64_t us = freq > 0 ? static_cast<int64_t>(static_cast<double>(ticks) * 1e6 / static_cast<double>(freq)) : ticks;
  return static_cast<int32_t>(us);
}

}  // namespace

CDB_Track::CDB_Track() {
  m_aiIdealTyres[0] = 0;
  m_iWeatherSeed = SeedFromClock();
}

CDB_Track::~CDB_Track() {
  // The provisional and snapshot tables are heap copies owned by the track, as are the curve flags
  // and the strings below.
  DiscardProvisionalRecords();
  DropBestTimesSnapshot();
  DB::DeleteArray(m_poCurveFlags);
  DB::FreeString(m_pcOnlineSvcName);
  DB::FreeString(m_pcStartingGridScene);
  for (char*& m : m_apcModels) DB::FreeString(m);
  DB::FreeString(m_pcTextureSet);
  DB::FreeString(m_pcMovie);
  DB::FreeString(m_pcMapName);
  DB::FreeString(m_pcTribune);
}

int32_t CDB_Track::RaceLaps(int32_t fullLaps, int32_t percentage) {
  if (fullLaps <= 0) return 0;
  // Adding a half before the cast truncates rounds to the nearest lap: 20 laps at 33 percent give
  // 6.6 + 0.5 = 7.1, so 7. At 2 percent the sum is 0.9 and the last line lifts it to 1. The upper
  // limit is tested while the value is still a float, before any conversion.
  const float share = static_cast<float>(fullLaps) * static_cast<float>(percentage) / 100.f + 0.5f;
  if (share >= 255.f) return 255;
  return share >= 1.f ? static_cast<int32_t>(share) : 1;
}

// ---------------------------------------------------------------- reading

void CDB_Track::Read(CKD_AbsXmlElement* element) {
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"Meteorology")) {
      ReadMeteorology(c);
    } else if (DB::NameIs(c, u"Data")) {
      for (CKD_AbsXmlElement* d = DB::FirstElement(c); d; d = DB::NextElement(d)) {
        int32_t laps = 0;
        if (DB::ReadInt(&laps, d, u"Laps")) {
          // The cap at 30 comes before the narrowing to int8_t, so a large number cannot wrap. A
          // negative count is ignored and keeps the earlier value.
          if (laps >= 0) m_iLaps = static_cast<int8_t>(laps > 30 ? 30 : laps);
          continue;
        }
        DB::ReadText(&m_oWinner1, d, u"PreviousYearWinner1") || DB::ReadText(&m_oWinner2, d, u"PreviousYearWinner2");
      }
    } else if (DB::NameIs(c, u"Menu")) {
      for (CKD_AbsXmlElement* m = DB::FirstElement(c); m; m = DB::NextElement(m)) {
        if (DB::ReadText(&m_oCountry, m, u"Country")) {
          m_oCountry.m_uRow = 0xFFFF;
          continue;
        }
        DB::ReadText(&m_oTitle, m, u"Texts") || DB::ReadString(&m_pcTextureSet, m, u"TextureSet") ||
            DB::ReadString(&m_pcMapName, m, u"MapName") || DB::ReadString(&m_pcMovie, m, u"Movie");
      }
    } else if (DB::NameIs(c, u"Gfx_Orv")) {
      // Each model goes to the slot of its weather, and one with an unknown condition word lands
      // in the Sunny slot.
      for (CKD_AbsXmlElement* m = DB::FirstElement(c); m; m = DB::NextElement(m))
        if (DB::NameIs(m, u"Model"))
          DB::ReadString(&m_apcModels[ConditionOf(DB::AttributeOrEmpty(m, u"condition"))], m, u"Model");
    } else if (DB::NameIs(c, u"RecordList")) {
      ReadRecords(c);
    } else if (DB::NameIs(c, u"IdealSettings")) {
      ReadIdealSettings(c);
    } else if (DB::NameIs(c, u"AI")) {
      ReadAI(c);
    } else if (DB::NameIs(c, u"ResultBackgroundCamera")) {
      for (CKD_AbsXmlElement* v = DB::FirstElement(c); v; v = DB::NextElement(v))
        DB::ReadVector(&m_oCameraPosition, v, u"Position") || DB::ReadVector(&m_oCameraInterest, v, u"Interest") ||
            DB::ReadVector(&m_oCameraUp, v, u"Up") || DB::ReadFloat(&m_fCameraFocal, v, u"Focal");
    } else if (DB::NameIs(c, u"CurveFlagList")) {
      // The flags are counted first so that the array can be allocated once at its exact size. The
      // old array goes and the count returns to zero before that, so a failed allocation leaves no
      // flags instead of a count without an array, and a second list replaces the first.
      uint32_t n = 0;
      for (CKD_AbsXmlElement* f = DB::FirstElement(c); f; f = DB::NextElement(f))
        if (DB::NameIs(f, u"CurveFlag")) ++n;
      DB::DeleteArray(m_poCurveFlags);
      m_uCurveFlagCount = 0;
      m_poCurveFlags = DB::NewArray<SCurveFlag>(n);
      for (CKD_AbsXmlElement* f = DB::FirstElement(c); f && m_poCurveFlags && m_uCurveFlagCount < n;
           f = DB::NextElement(f)) {
        if (!DB::NameIs(f, u"CurveFlag")) continue;
        m_poCurveFlags[m_uCurveFlagCount++] = {DB::AttributeInt(f, u"type"), DB::AttributeFloat(f, u"distance")};
      }
    } else if (DB::NameIs(c, u"DisabledInAttractMode")) {
      // The presence of the element is enough; its text is not looked at.
      m_bDisabledInAttractMode = true;
    } else if (DB::NameIs(c, u"CupKey")) {
      char* cup = nullptr;
      DB::ReadString(&cup, c, u"CupKey");
      m_oCupKey.Set(cup);
      DB::FreeString(cup);
    } else if (DB::NameIs(c, u"Public")) {
      ReadCrowd(c);
    } else {
      DB::ReadUInt(&m_uLastId, c, u"XLastId") || DB::ReadString(&m_pcOnlineSvcName, c, u"OnlineSvcName") ||
          DB::ReadString(&m_pcStartingGridScene, c, u"StartingGridScene");
    }
  }
}

void CDB_Track::ReadMeteorology(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* list = DB::FirstElement(element); list; list = DB::NextElement(list)) {
    if (DB::NameIs(list, u"WeatherList")) {
      for (CKD_AbsXmlElement* w = DB::FirstElement(list); w; w = DB::NextElement(w)) {
        int32_t cond = ConditionOf(DB::AttributeOrEmpty(w, u"condition"));
        // The entry is chosen by condition, not by position, so the order in the file does not
        // matter. A condition listed twice overwrites just the values that the later entry gives.
        SWeather& e = m_aoWeather[cond];
        e.m_iCondition = cond;
        for (CKD_AbsXmlElement* v = DB::FirstElement(w); v; v = DB::NextElement(v)) {
          int32_t n = 0;
          if (DB::NameIs(v, u"Probability")) {
            e.m_fProbability = Percent(v);
          } else if (DB::ReadInt(&n, v, u"Temperature")) {
            e.m_iTemperature = static_cast<int8_t>(n);
          } else if (DB::ReadInt(&n, v, u"AsphaltTemperature")) {
            e.m_iAsphaltTemperature = static_cast<int8_t>(n);
          } else if (DB::ReadInt(&n, v, u"Humidity")) {
            e.m_uHumidity = static_cast<uint8_t>(n < 0 || n > 100 ? 0 : n);
          }
        }
      }
    } else if (DB::NameIs(list, u"WeatherChangeList")) {
      for (CKD_AbsXmlElement* w = DB::FirstElement(list); w; w = DB::NextElement(w)) {
        int32_t from = ConditionOf(DB::AttributeOrEmpty(w, u"from"));
        int32_t to = ConditionOf(DB::AttributeOrEmpty(w, u"to"));
        // The table is a square with one row per starting weather: from Wet (1) to Rainy (3) is
        // entry 1 * 4 + 3 = 7. PickWeatherChange depends on a row being four neighbouring entries.
        // Pairs that are not listed keep a probability of 0.
        m_aoWeatherChange[from * kWeathers + to] = {from, to, Percent(w)};
      }
    }
  }
}

void CDB_Track::ReadRecords(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* r = DB::FirstElement(element); r; r = DB::NextElement(r)) {
    if (!DB::NameIs(r, u"Record")) continue;
    const char16_t* type = DB::AttributeOrEmpty(r, u"type");
    if (Is(type, u"Event")) {
      m_oEventRecord.ReadXML(r);
      // The event time read from the data is also the time to beat in AddLapRecord. AddRecord may
      // later replace the event record but leaves this target alone. Without an event record the
      // target keeps its default of 999.
      m_fTargetTime = m_oEventRecord.m_fTime;
    } else if (Is(type, u"Dry")) {
      // The data gives only the first place of a table, so a repeated Dry or Wet record is read
      // into the same entry again.
      m_oDry.m_aoRecords[0].ReadXML(r);
    } else if (Is(type, u"Wet")) {
      m_oWet.m_aoRecords[0].ReadXML(r);
    }
  }
}

void CDB_Track::ReadIdealSettings(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* set = DB::FirstElement(element); set; set = DB::NextElement(set)) {
    // Only Rainy selects the wet set here, unlike the lap tables, where Wet counts too. Any other
    // word means dry, and any mode but Qualifications means the race set.
    int wet = Is(DB::AttributeOrEmpty(set, u"Weather"), u"Rainy") ? 1 : 0;
    int qual = Is(DB::AttributeOrEmpty(set, u"Mode"), u"Qualifications") ? 1 : 0;
    int n = 0;
    // The children are taken by position and their names are not checked: the first 20 are
    // settings, the next two the front and rear tyre, and the rest are ignored. Inserting or
    // reordering elements in the data therefore shifts every value after them.
    for (CKD_AbsXmlElement* v = DB::FirstElement(set); v && n < kIdealSettings + 2; v = DB::NextElement(v), ++n) {
      if (n < kIdealSettings) {
        // Weather and session are the inner dimensions, as in GetIdealSetting: setting 3, wet,
        // qualifying is (3 * 2 + 1) * 2 + 1 = 15. The highest index is 79, the last of the 80
        // entries.
        m_afIdeal[(n * 2 + wet) * 2 + qual] = v->GetFloat(0.f);
        continue;
      }
      // The compound is the text of the element's one child element, or
      // the element's own text.
      CKD_AbsXmlElement* inner = DB::FirstElement(v);
      // This has no value until a word is found, so an unknown compound must skip the store and
      // leave the tyre as it was.
      int32_t compound;
      if (DB::FindEnumWord(DB::kTyreCompoundWords, DB::FirstChildText(inner ? inner : v), &compound))
        m_aiIdealTyres[((n - kIdealSettings) * 2 + wet) * 2 + qual] = compound;
    }
  }
}

void CDB_Track::ReadAI(CKD_AbsXmlElement* element) {
  static const char16_t* const kDifficulty[] = {u"Easy", u"Normal", u"Hard", u"Legend"};
  static const char16_t* const kSector[] = {u"First", u"Second", u"Final"};
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"SlowSectors")) {
      // Restarting the count lets a later list overwrite an earlier one from the front. Every
      // child element takes a place whatever its name, and those past the third are dropped.
      m_uSlowSectorCount = 0;
      for (CKD_AbsXmlElement* s = DB::FirstElement(c); s && m_uSlowSectorCount < kSlowSectors;
           s = DB::NextElement(s)) {
        SSlowSector& sector = m_aoSlowSectors[m_uSlowSectorCount++];
        for (CKD_AbsXmlElement* v = DB::FirstElement(s); v; v = DB::NextElement(v))
          DB::ReadFloat(&sector.m_fStart, v, u"StartDistance") || DB::ReadFloat(&sector.m_fEnd, v, u"EndDistance") ||
              DB::ReadFloat(&sector.m_fSpeed, v, u"Speed");
      }
    } else if (DB::NameIs(c, u"IdealQualTime")) {
      int wet = Is(DB::AttributeOrEmpty(c, u"Weather"), u"Rainy") ? 1 : 0;
      // An unknown difficulty word stays at Easy and an unknown sector word at First, so the index
      // below is always in range.
      int difficulty = 0, sector = 0;
      for (int i = 0; i < 4; ++i)
        if (Is(DB::AttributeOrEmpty(c, u"Difficulty"), kDifficulty[i])) difficulty = i;
      for (int i = 0; i < 3; ++i)
        if (Is(DB::AttributeOrEmpty(c, u"Sector"), kSector[i])) sector = i;
      // This is the layout GetIdealQualTime reads: Hard (2), wet, Final (2) is (2 * 2 + 1) * 3 + 2
      // = 17 of the 24 entries.
      m_afIdealQualTimes[(difficulty * 2 + wet) * 3 + sector] = c->GetFloat(0.f);
    } else {
      DB::ReadBool(&m_bGuardrailTrack, c, u"GuardrailTrack") ||
          DB::ReadInt(&m_iBoxAutodriveStart, c, u"BoxAutodriveStart") ||
          DB::ReadInt(&m_iBoxAutodriveEnd, c, u"BoxAutodriveEnd") ||
          DB::ReadInt(&m_iBoxPitStopPoint, c, u"BoxPitStopPoint") ||
          DB::ReadFloat(&m_fSlowSectorTreshold, c, u"SlowSectorTreshold") ||
          DB::ReadFloat(&m_fCutTreshold, c, u"CutTreshold") || DB::ReadFloat(&m_fCutMinDistance, c, u"CutMinDistance") ||
          DB::ReadFloat(&m_fPlayerDecelerationPar, c, u"PlayerDecelerationPar") ||
          DB::ReadFloat(&m_fDecelerationPar, c, u"DecelerationPar");
    }
  }
}

void CDB_Track::ReadCrowd(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"FactorList")) {
      int n = 0;
      // Children of any name count towards the limit, since the loop below takes them all as
      // factors.
      for (CKD_AbsXmlElement* f = DB::FirstElement(c); f; f = DB::NextElement(f)) ++n;
      if (n > 4) continue;  // a list of more than four is ignored whole
      int further = 0;
      // Only the Global factor is recognised by its key. The others are told apart by their order
      // alone, and Global does not use up one of their places wherever it stands in the list.
      for (CKD_AbsXmlElement* f = DB::FirstElement(c); f; f = DB::NextElement(f)) {
        uint8_t value = static_cast<uint8_t>(f->GetInt(0));
        if (Is(DB::AttributeOrEmpty(f, u"key"), u"Global"))
          m_uGlobalCrowdFactor = value;
        else if (further < kCrowdFactors)  // a fourth further factor has no place
          m_auCrowdFactors[further++] = value;
      }
      continue;
    }
    DB::ReadString(&m_pcTribune, c, u"TribuneFilename") ||
        DB::ReadBool(&m_bForceStandingCrowd, c, u"ForceStandingCrowd");
  }
}

// ---------------------------------------------------------------- records

SDB_RecordsMng* CDB_Track::GetRecordList(int32_t kind) {
  // The event record is a single entry and not a list, so its kind answers null here and AddRecord
  // handles it separately.
  return kind == SKD_TrackRecord::DRY ? &m_oDry : kind == SKD_TrackRecord::WET ? &m_oWet : nullptr;
}

// Partials may be null, otherwise it must point to at least two values. Without a rider, or
// without a team and bike, the texts concerned keep what the record's constructor gave them, and
// the record is still made.
SKD_TrackRecord CDB_Track::MakeRecord(const CDB_Pilot* pilot, float time, const float* partials,
                                      int32_t condition) const {
  SKD_TrackRecord r(condition);
  r.m_fTime = time;
  if (partials) r.m_afPartial[0] = partials[0], r.m_afPartial[1] = partials[1];
  if (pilot) {
    r.m_oDriver = pilot->m_oMenu.m_oTexts;
    if (pilot->m_poTeam && pilot->m_poTeam->m_poVehicle) {
      // The bike by its name, the first column, as the sample records give
      // it (the vehicle's own entry leaves the column to its reader).
      r.m_oBike = pilot->m_poTeam->m_poVehicle->m_oTexts;
      r.m_oBike.m_uRow = 0;
    }
  }
  r.m_iOrigin = SKD_TrackRecord::FROM_PLAY;
  pl::SystemTime now;
  pl::GetLocalTime(&now);
  r.m_iYear = now.year;
  r.m_uMonth = static_cast<uint8_t>(now.month);
  r.m_uDay = static_cast<uint8_t>(now.day);
  return r;
}

void CDB_Track::AddRecord(const CDB_Pilot* pilot, float time, const float* partials, int32_t kind) {
  // The test is exact: -1 is the mark for no time, and nothing is recorded for it.
  if (time == -1.f) return;
  SKD_TrackRecord r = MakeRecord(pilot, time, partials, kind);
  if (kind == SKD_TrackRecord::EVENT) {
    if (time < m_oEventRecord.m_fTime) m_oEventRecord = r;
  } else if (SDB_RecordsMng* list = GetRecordList(kind)) {
    // This goes to the live table even during a provisional phase; only AddLapRecord looks at the
    // provisional copies.
    list->Insert(r);
  }
}

void CDB_Track::AddLapRecord(const CDB_Pilot* pilot, float time, const float* partials, int32_t weather,
                             bool secondPair) {
  bool wet = weather == DB::WEATHER_WET || weather == DB::WEATHER_RAINY;
  SDB_RecordsMng* list = wet ? &m_oWet : &m_oDry;
  // The second pair takes precedence over a running provisional phase. If a provisional copy could
  // not be allocated, the lap goes to the live table instead of being lost.
  if (secondPair)
    list = wet ? &m_oSecondWet : &m_oSecondDry;
  else if (m_bProvisional && (wet ? m_poProvisionalWet : m_poProvisionalDry))
    list = wet ? m_poProvisionalWet : m_poProvisionalDry;
  // The condition comes from the chosen list, so the record's kind agrees with the table it
  // enters.
  list->Insert(MakeRecord(pilot, time, partials, list->m_iCondition));
  // The flag is raised whichever list took the lap, provisional ones included, and discarding the
  // phase does not lower it again. The lower bound keeps the -1 mark from passing as a very fast
  // lap.
  if (time > -1.f && time < m_fTargetTime) m_bTargetBeaten = true;
}

void CDB_Track::BeginProvisionalRecords() {
  // Copies left from an unfinished phase are released first, as the pointers are about to be
  // overwritten.
  DiscardProvisionalRecords();
  m_bProvisional = true;
  // The copies start from the live tables, so laps of the phase are ranked against the standing
  // records.
  m_poProvisionalWet = DB::New<SDB_RecordsMng>(m_oWet);
  m_poProvisionalDry = DB::New<SDB_RecordsMng>(m_oDry);
}

void CDB_Track::DiscardProvisionalRecords() {
  DB::Delete(m_poProvisionalDry);
  DB::Delete(m_poProvisionalWet);
  m_bProvisional = false;
}

void CDB_Track::CommitProvisionalRecords() {
  // Each copy replaces its live table whole, with no merging. A copy that is null, because no
  // phase is running or its allocation failed, leaves the live table untouched.
  if (m_poProvisionalWet) m_oWet = *m_poProvisionalWet;
  if (m_poProvisionalDry) m_oDry = *m_poProvisionalDry;
  DiscardProvisionalRecords();
}

void CDB_Track::SnapshotBestTimes() {
  DropBestTimesSnapshot();
  m_poSnapshotDry = DB::New<SDB_RecordsMng>(m_oDry);
  m_poSnapshotWet = DB::New<SDB_RecordsMng>(m_oWet);
  // It is both copies or none: HasBestTimesSnapshot looks only at the dry one, so half a snapshot
  // would be reported wrongly and CopyBestTimes would mix old and live tables.
  if (!m_poSnapshotDry || !m_poSnapshotWet) DropBestTimesSnapshot();
}

void CDB_Track::CopyBestTimes(SDB_RecordsMng& out, int32_t weather) const {
  const bool wet = weather == DB::WEATHER_WET || weather == DB::WEATHER_RAINY;
  const SDB_RecordsMng* snapshot = wet ? m_poSnapshotWet : m_poSnapshotDry;
  // A snapshot ignores provisional laps and later changes to the live tables, and without one the
  // caller gets the current standings.
  out = snapshot ? *snapshot : (wet ? m_oWet : m_oDry);
}

void CDB_Track::DropBestTimesSnapshot() {
  DB::Delete(m_poSnapshotDry);
  DB::Delete(m_poSnapshotWet);
}

// The pointer leads into the live table even while a snapshot is held, so a later insert or commit
// can change what it shows.
const SKD_TrackRecord* CDB_Track::GetBestTimeEntry(int index, int32_t weather) const {
  if (index < 0 || index >= SDB_RecordsMng::kRecords) return nullptr;
  const bool wet = weather == DB::WEATHER_WET || weather == DB::WEATHER_RAINY;
  return &(wet ? m_oWet : m_oDry).m_aoRecords[index];
}

// ---------------------------------------------------------------- weather

int32_t CDB_Track::Draw(float sunny, float cloudy, float rainy, float wet) {
  // One random number is compared with a running sum of the probabilities. With 0.5 sunny, 0.3
  // cloudy, 0.1 rainy and 0.1 wet, a draw of 0.85 passes 0.5 and 0.8 and stops at 0.9, which is
  // Rainy.
  float r = Ran0(m_iWeatherSeed);
  float sum = sunny;
  if (r <= sum) return DB::WEATHER_SUNNY;
  if (r <= (sum += cloudy)) return DB::WEATHER_CLOUDY;
  if (r <= (sum += rainy)) return DB::WEATHER_RAINY;
  if (r <= (sum += wet)) return DB::WEATHER_WET;
  // Probabilities that add up to less than 1 leave a remainder, and it goes to Sunny. A table with
  // all zeros therefore gives Sunny every time.
  return DB::WEATHER_SUNNY;
}

int32_t CDB_Track::PickWeather() {
  // Draw takes its arguments as sunny, cloudy, rainy, wet, which is not the order of the weather
  // numbers, so the entries are picked by name.
  return Draw(m_aoWeather[DB::WEATHER_SUNNY].m_fProbability, m_aoWeather[DB::WEATHER_CLOUDY].m_fProbability,
              m_aoWeather[DB::WEATHER_RAINY].m_fProbability, m_aoWeather[DB::WEATHER_WET].m_fProbability);
}

int32_t CDB_Track::PickWeatherChange(int32_t current) {
  // An unknown current weather uses the Sunny row, which keeps the row pointer inside the table.
  if (current < 0 || current >= kWeathers) current = DB::WEATHER_SUNNY;
  const SWeatherChange* row = &m_aoWeatherChange[current * kWeathers];
  return Draw(row[DB::WEATHER_SUNNY].m_fProbability, row[DB::WEATHER_CLOUDY].m_fProbability,
              row[DB::WEATHER_RAINY].m_fProbability, row[DB::WEATHER_WET].m_fProbability);
}

// ---------------------------------------------------------------- walk

void CDB_Track::Serialize(uint16_t id) {
  // Loading runs the same calls, so their order is the stored layout and must not change. The
  // second pair goes wet first, the reverse of the live pair. Provisional tables and snapshots are
  // left out, so laps not yet committed are not part of a save.
  SerializeObj(&m_oEventRecord, id);
  SerializeObj(&m_oDry, id);
  SerializeObj(&m_oWet, id);
  SerializeObj(&m_oSecondWet, id);
  SerializeObj(&m_oSecondDry, id);
  SerializeGBool(&m_bTargetBeaten);
}
