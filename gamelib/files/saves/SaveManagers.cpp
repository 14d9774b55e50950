/*
 * Implements the slot headers of the save types and the managers that register those types and
 * hold their header arrays. A header gets its values from Reset, from Stamp through the shared
 * header source, or from Serialize, and its display texts are then rebuilt from those values. A
 * manager's constructor registers type ids and slot counts only; CreateSlotObjects later makes the
 * headers and attaches them, and FreeSlotObjects releases them. The ids and counts are repeated in
 * these three places and must agree.
 */
#include "gamelib/files/saves/SaveManagers.h"

namespace {

IKD_SaveHeaderSource* g_poHeaderSource = nullptr;

void SetEmpty(CKD_SlotText& text, int32_t column = 1) { text.SetId("EMPTY_STRING", column); }

// A name looked up through the header source; "EMPTY_STRING" for an unused
// slot, without a source, or when the record does not exist.
template <class Lookup>
void SetName(CKD_SlotText& text, bool used, Lookup lookup) {
  // The order of the tests matters: the lookup runs only for a used slot with a source installed.
  // When it fails, SetEmpty replaces the text, so an unknown id never leaves an old name on
  // display.
  if (!used || !g_poHeaderSource || !lookup(g_poHeaderSource, &text)) SetEmpty(text);
}

// Needs no header source, unlike SetName: the text comes from a table key, and the column is
// passed on unchecked.
void SetIdText(CKD_SlotText& text, bool used, const char* key, int32_t column) {
  if (used)
    text.SetId(key, column);
  else
    SetEmpty(text);
}

}  // namespace

IKD_SaveHeaderSource::~IKD_SaveHeaderSource() = default;

// The source is not owned, so it must outlive its use here. Installing another one does not
// refresh texts already built; they change when a header next rebuilds them.
void KD_SetSaveHeaderSource(IKD_SaveHeaderSource* source) { g_poHeaderSource = source; }

IKD_SaveHeaderSource* KD_GetSaveHeaderSource() { return g_poHeaderSource; }

// Kinds 3, 4 and 5 are permuted, while 6 to 12 shift down by two: 6 gives 4 and 12 gives 10. Other
// kinds, negative ones included, give column 0.
int32_t KD_RaceSessionTextColumn(int32_t session) {
  switch (session) {
    case 3: return 2;
    case 4: return 3;
    case 5: return 1;
    default: return session >= 6 && session <= 12 ? session - 2 : 0;
  }
}

// ---------------------------------------------------------------- headers

void CKD_SHeaderDated::BuildDateTexts() {
  // An unused slot shows the no-time display (-1 s - 1 min - 1 h). The
  // fields come from a save file: summed wide, so that no value overflows.
  const int64_t seconds =
      m_bUsed ? int64_t(m_iSecond) + 60 * int64_t(m_iMinute) + 3600 * int64_t(m_iHour) : int64_t(-3661);
  // A used slot with hour 1, minute 2 and second 5 gives 3600 + 120 + 5 = 3725. An ordinary time
  // of day stays below 86400, which a float holds exactly.
  m_oTime.FormatTime(static_cast<float>(seconds), 0x07, nullptr);
  // The date counts as missing only when all three fields are -1, whatever m_bUsed says; a single
  // -1 still goes to FormatDate.
  if (m_iDay == -1 && m_iMonth == -1 && m_iYear == -1)
    SetEmpty(m_oDate, 3);
  else
    m_oDate.FormatDate(static_cast<uint32_t>(m_iDay), static_cast<uint32_t>(m_iMonth),
                       static_cast<uint32_t>(m_iYear), 0xE0);
}

// Game settings: type 0.
CKD_SHeaderGameSett::CKD_SHeaderGameSett() { CKD_SHeaderGameSett::Reset(); }

// Foreign ids return before a field is touched. For type 0 the calls fix the stored order, base
// fields first and then the value, so reordering them would misread existing saves.
void CKD_SHeaderGameSett::Serialize(uint16_t id) {
  if (id != 0) return;
  SerializeBase();
  SerializeGInt32(&m_iValue);
  if (IsWriting()) BuildDateTexts();
}

void CKD_SHeaderGameSett::Reset() {
  CKD_SlotHeader::Reset();
  BuildDateTexts();
}

// The base stamp runs first because the date texts are built from the date and time it takes.
void CKD_SHeaderGameSett::Stamp() {
  CKD_SlotHeader::Stamp();
  BuildDateTexts();
}

// Training ghosts: types 48 and 80.
CKD_SHeaderGhosts::CKD_SHeaderGhosts() { CKD_SHeaderGhosts::Reset(); }

// Both ghost types share this layout: track, rider, flag, lap time. The texts themselves are not
// serialized but derived from these ids.
void CKD_SHeaderGhosts::Serialize(uint16_t id) {
  if (id != 48 && id != 80) return;
  SerializeBase();
  SerializeGInt32(&m_iTrackId);
  SerializeGInt32(&m_iRiderId);
  SerializeGBool(&m_bFlag);
  SerializeGReal(&m_fLapTime);
  if (IsWriting()) BuildTexts();
}

void CKD_SHeaderGhosts::Reset() {
  CKD_SlotHeader::Reset();
  m_iTrackId = m_iRiderId = 0;
  m_bFlag = false;
  // Negative means no lap time; BuildTexts passes the same -1 for an unused slot.
  m_fLapTime = -1.0f;
  BuildTexts();
}

void CKD_SHeaderGhosts::Stamp() {
  CKD_SlotHeader::Stamp();
  // The record starts with the current values, so a field the source leaves alone survives the
  // copy back. If the source returns false, the whole record is dropped, even if partly changed.
  SKD_GhostStamp s{m_iTrackId, m_iRiderId, m_bFlag, m_fLapTime};
  if (g_poHeaderSource && g_poHeaderSource->GetGhostStamp(&s)) {
    m_iTrackId = s.trackId;
    m_iRiderId = s.riderId;
    m_bFlag = s.flag;
    m_fLapTime = s.lapTime;
  }
  BuildTexts();
}

// A ghost stores no team id, so the team and bike names are both looked up through the rider.
void CKD_SHeaderGhosts::BuildTexts() {
  int32_t track = m_iTrackId, rider = m_iRiderId;
  SetName(m_oTrack, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTrackName(track, t); });
  SetName(m_oRider, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderName(rider, t); });
  SetName(m_oTeam, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderTeamName(rider, t); });
  SetName(m_oBike, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderBikeName(rider, t); });
  m_oLapTime.FormatTime(m_bUsed ? m_fLapTime : -1.0f, 0x0E, "' .");
}

// Bike settings: every id with bit 8 set (257 to 263).
CKD_SHeaderBikeSettings::CKD_SHeaderBikeSettings() { CKD_SHeaderBikeSettings::Reset(); }

void CKD_SHeaderBikeSettings::Serialize(uint16_t id) {
  // Tests one bit instead of listing ids: 257 is 0x101 and passes, while 80 is 0x50 and does not.
  if (!(id & 0x100)) return;
  SerializeBase();
  SerializeGInt32(&m_iTrackId);
  SerializeGInt32(&m_iTeamId);
  SerializeGInt32(&m_iWeather);
  SerializeGBool(&m_bFlag);
  if (IsWriting()) BuildTexts();
}

void CKD_SHeaderBikeSettings::Reset() {
  CKD_SlotHeader::Reset();
  m_iTrackId = m_iTeamId = m_iWeather = 0;  // the flag keeps its value
  BuildTexts();
}

void CKD_SHeaderBikeSettings::Stamp() {
  SKD_BikeSettingsStamp s{m_iTrackId, m_iTeamId, m_iWeather, m_bFlag};
  // The source is asked before the base stamp, so a refusal clears the slot instead of dating it.
  // Without a source the test is false and stamping goes on.
  if (g_poHeaderSource && !g_poHeaderSource->GetBikeSettingsStamp(&s)) {
    // No entry of the garage session is selected: nothing to describe.
    Reset();
    return;
  }
  CKD_SlotHeader::Stamp();
  // Without a source, the record still holds the header's own values and these copies change
  // nothing.
  m_iTrackId = s.trackId;
  m_iTeamId = s.teamId;
  m_iWeather = s.weather;
  m_bFlag = s.flag;
  BuildTexts();
}

void CKD_SHeaderBikeSettings::BuildTexts() {
  int32_t track = m_iTrackId, team = m_iTeamId;
  SetName(m_oTrack, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTrackName(track, t); });
  SetName(m_oTeam, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTeamName(team, t); });
  // The stored weather value is itself the text column, with no mapping as for race sessions.
  SetIdText(m_oWeather, m_bUsed, "WEATHER_CONDITION", m_iWeather);
  BuildDateTexts();
}

// Telemetry: type 8.
CKD_SHeaderTelemetry::CKD_SHeaderTelemetry() { CKD_SHeaderTelemetry::Reset(); }

void CKD_SHeaderTelemetry::Serialize(uint16_t id) {
  if (id != 8) return;
  SerializeBase();
  SerializeGInt32(&m_iTrackId);
  SerializeGInt32(&m_iRiderId);
  SerializeGInt32(&m_iTeamId);
  SerializeGInt32(&m_iWeather);
  if (IsWriting()) BuildTexts();
}

void CKD_SHeaderTelemetry::Reset() {
  CKD_SlotHeader::Reset();
  m_iTrackId = m_iRiderId = m_iTeamId = 0;  // the weather keeps its value
  BuildTexts();
}

void CKD_SHeaderTelemetry::Stamp() {
  CKD_SlotHeader::Stamp();
  SKD_TelemetryStamp s{m_iTrackId, m_iRiderId, m_iTeamId, m_iWeather};
  // A refusal here keeps the old ids, unlike in the bike settings header, and the slot still takes
  // the new date and time.
  if (g_poHeaderSource && g_poHeaderSource->GetTelemetryStamp(&s)) {
    m_iTrackId = s.trackId;
    m_iRiderId = s.riderId;
    m_iTeamId = s.teamId;
    m_iWeather = s.weather;
  }
  BuildTexts();
}

void CKD_SHeaderTelemetry::BuildTexts() {
  int32_t track = m_iTrackId, rider = m_iRiderId, team = m_iTeamId;
  SetName(m_oTrack, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTrackName(track, t); });
  SetName(m_oTeam, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTeamName(team, t); });
  SetName(m_oRider, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderName(rider, t); });
  SetIdText(m_oWeather, m_bUsed, "WEATHER_CONDITION", m_iWeather);
  BuildDateTexts();
}

// Race weekend: type 1.
CKD_SHeaderWeekEnd::CKD_SHeaderWeekEnd() { CKD_SHeaderWeekEnd::Reset(); }

// The order of these calls is the stored layout, and the record in Stamp lists the fields in the
// same order.
void CKD_SHeaderWeekEnd::Serialize(uint16_t id) {
  if (id != 1) return;
  SerializeBase();
  SerializeGInt32(&m_iTrackId);
  SerializeGInt32(&m_iRiderId);
  SerializeGInt32(&m_iTeamId);
  SerializeGInt32(&m_iRiderLevel);
  SerializeGInt32(&m_iRaceSession);
  SerializeGInt32(&m_iWeather);
  if (IsWriting()) BuildTexts();
}

void CKD_SHeaderWeekEnd::Reset() {
  CKD_SlotHeader::Reset();
  m_iTrackId = m_iRiderId = m_iTeamId = m_iRiderLevel = m_iWeather = 0;
  // Session 1 is the default that BuildTexts shows as empty, even in a used slot.
  m_iRaceSession = 1;
  BuildTexts();
}

void CKD_SHeaderWeekEnd::Stamp() {
  CKD_SlotHeader::Stamp();
  SKD_WeekEndStamp s{m_iTrackId, m_iRiderId, m_iTeamId, m_iRiderLevel, m_iRaceSession, m_iWeather};
  if (g_poHeaderSource && g_poHeaderSource->GetWeekEndStamp(&s)) {
    m_iTrackId = s.trackId;
    m_iRiderId = s.riderId;
    m_iTeamId = s.teamId;
    m_iRiderLevel = s.riderLevel;
    m_iRaceSession = s.raceSession;
    m_iWeather = s.weather;
  }
  BuildTexts();
}

void CKD_SHeaderWeekEnd::BuildTexts() {
  int32_t track = m_iTrackId, rider = m_iRiderId, team = m_iTeamId;
  SetName(m_oTrack, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTrackName(track, t); });
  SetName(m_oTeam, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTeamName(team, t); });
  SetName(m_oRider, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderName(rider, t); });
  SetIdText(m_oLevel, m_bUsed, "RIDER_LEVEL", m_iRiderLevel);
  // Session 1 is caught before the mapping, which would otherwise turn it into column 0. Session
  // 5, for example, goes on to column 1.
  if (m_iRaceSession == 1)
    SetEmpty(m_oSession);
  else
    SetIdText(m_oSession, m_bUsed, "RACE_SESSION", KD_RaceSessionTextColumn(m_iRaceSession));
  BuildDateTexts();
}

// Championship: type 2.
CKD_SHeaderChamp::CKD_SHeaderChamp() { CKD_SHeaderChamp::Reset(); }

void CKD_SHeaderChamp::Serialize(uint16_t id) {
  if (id != 2) return;
  SerializeBase();
  SerializeGInt32(&m_iTrackId);
  SerializeGInt32(&m_iRiderId);
  // The three top riders are stored between the header's own rider and the team; moving this loop
  // would shift the fields after it.
  for (int32_t& r : m_aiTopRiders) SerializeGInt32(&r);
  SerializeGInt32(&m_iTeamId);
  SerializeGInt32(&m_iEventId);
  SerializeGInt32(&m_iRiderLevel);
  SerializeGInt32(&m_iRaceSession);
  SerializeGInt32(&m_iScore);
  if (IsWriting()) BuildTexts();
}

void CKD_SHeaderChamp::Reset() {
  CKD_SlotHeader::Reset();
  m_iTrackId = m_iRiderId = m_iTeamId = m_iEventId = m_iRiderLevel = m_iScore = 0;
  for (int32_t& r : m_aiTopRiders) r = 0;
  m_iRaceSession = 1;
  BuildTexts();
}

void CKD_SHeaderChamp::Stamp() {
  CKD_SlotHeader::Stamp();
  // The initializers must follow the member order of SKD_ChampStamp. The fields are all 32-bit
  // integers, so a swapped pair would still compile and silently mix up the values.
  SKD_ChampStamp s{m_iTrackId,
                   m_iRiderId,
                   {m_aiTopRiders[0], m_aiTopRiders[1], m_aiTopRiders[2]},
                   m_iTeamId,
                   m_iEventId,
                   m_iRiderLevel,
                   m_iRaceSession,
                   m_iScore};
  if (g_poHeaderSource && g_poHeaderSource->GetChampStamp(&s)) {
    m_iTrackId = s.trackId;
    m_iRiderId = s.riderId;
    for (int i = 0; i < 3; ++i) m_aiTopRiders[i] = s.topRiders[i];
    m_iTeamId = s.teamId;
    m_iEventId = s.eventId;
    m_iRiderLevel = s.riderLevel;
    m_iRaceSession = s.raceSession;
    m_iScore = s.score;
  }
  BuildTexts();
}

void CKD_SHeaderChamp::BuildTexts() {
  int32_t track = m_iTrackId, team = m_iTeamId, event = m_iEventId;
  SetName(m_oTrack, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTrackName(track, t); });
  SetName(m_oTeam, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTeamName(team, t); });
  // Fixes the meaning of m_aoRiders: entry 0 is the header's own rider, entries 1 to 3 are the top
  // riders in stored order.
  const int32_t riders[4] = {m_iRiderId, m_aiTopRiders[0], m_aiTopRiders[1], m_aiTopRiders[2]};
  for (int i = 0; i < 4; ++i) {
    int32_t rider = riders[i];
    SetName(m_aoRiders[i], m_bUsed,
            [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderName(rider, t); });
  }
  SetIdText(m_oLevel, m_bUsed, "RIDER_LEVEL", m_iRiderLevel);
  // Session 0 is shown as empty here too, whereas the weekend header passes 0 on and gets column
  // 0.
  if (m_iRaceSession == 1 || m_iRaceSession == 0)
    SetEmpty(m_oSession);
  else
    SetIdText(m_oSession, m_bUsed, "RACE_SESSION", KD_RaceSessionTextColumn(m_iRaceSession));
  // One lookup fills two texts, so SetName does not fit. On failure both are emptied, so a name
  // never stands beside a date from another event.
  if (!m_bUsed || !g_poHeaderSource || !g_poHeaderSource->SetChampEvent(event, &m_oEventName, &m_oEventDate)) {
    SetEmpty(m_oEventName);
    SetEmpty(m_oEventDate);
  }
  BuildDateTexts();
}

// ---------------------------------------------------------------- managers

CKD_SaveMngSettWeekChamp::CKD_SaveMngSettWeekChamp() {
  // The null pointers stand for objects not made yet; CreateSlotObjects supplies them through
  // SetSlotTypeObjects.
  AddSlotType(0, 1, nullptr, nullptr);
  AddSlotType(1, 3, nullptr, nullptr);
  AddSlotType(2, 3, nullptr, nullptr);
}

// The headers must be released here, because the base destructor can no longer reach this class's
// override. The qualified name states that this class's own version runs.
CKD_SaveMngSettWeekChamp::~CKD_SaveMngSettWeekChamp() { CKD_SaveMngSettWeekChamp::FreeSlotObjects(); }

void CKD_SaveMngSettWeekChamp::CreateSlotObjects() {
  // The first array stands for all of them: once it is set, a repeated call does nothing, so
  // existing headers are neither replaced nor leaked.
  if (m_apoHeaders[0]) return;
  m_apoHeaders[0] = CreateHeaders<CKD_SHeaderGameSett>(1);
  m_apoHeaders[1] = CreateHeaders<CKD_SHeaderWeekEnd>(3);
  m_apoHeaders[2] = CreateHeaders<CKD_SHeaderChamp>(3);
  // Each type gets its own headers but the same master data object. They are attached before the
  // base class creates its slot objects.
  SetSlotTypeObjects(0, 1, m_apoHeaders[0], GetMasterDataObject());
  SetSlotTypeObjects(1, 3, m_apoHeaders[1], GetMasterDataObject());
  SetSlotTypeObjects(2, 3, m_apoHeaders[2], GetMasterDataObject());
  CKD_SlotMng::CreateSlotObjects();
}

void CKD_SaveMngSettWeekChamp::FreeSlotObjects() {
  // The base class goes first, while the headers attached to its slot types still exist. The
  // counts below must equal those given to CreateHeaders.
  CKD_SlotMng::FreeSlotObjects();
  FreeHeaders(m_apoHeaders[0], 1);
  FreeHeaders(m_apoHeaders[1], 3);
  FreeHeaders(m_apoHeaders[2], 3);
}

CKD_SaveMngGhosts::CKD_SaveMngGhosts() {
  AddSlotType(48, 15, nullptr, nullptr);
  AddSlotType(80, 15, nullptr, nullptr);
}

CKD_SaveMngGhosts::~CKD_SaveMngGhosts() { CKD_SaveMngGhosts::FreeSlotObjects(); }

void CKD_SaveMngGhosts::CreateSlotObjects() {
  if (m_apoHeaders[0]) return;
  // The two types use the same header class but separate arrays, so slot 0 of type 48 and slot 0
  // of type 80 are different headers.
  m_apoHeaders[0] = CreateHeaders<CKD_SHeaderGhosts>(15);
  m_apoHeaders[1] = CreateHeaders<CKD_SHeaderGhosts>(15);
  SetSlotTypeObjects(48, 15, m_apoHeaders[0], GetMasterDataObject());
  SetSlotTypeObjects(80, 15, m_apoHeaders[1], GetMasterDataObject());
  CKD_SlotMng::CreateSlotObjects();
}

void CKD_SaveMngGhosts::FreeSlotObjects() {
  CKD_SlotMng::FreeSlotObjects();
  FreeHeaders(m_apoHeaders[0], 15);
  FreeHeaders(m_apoHeaders[1], 15);
}

CKD_SaveMngBikeSettings::CKD_SaveMngBikeSettings() {
  // Registers seven types of 15 slots each, 105 slots in all.
  for (uint16_t id = 257; id <= 263; ++id) AddSlotType(id, 15, nullptr, nullptr);
}

CKD_SaveMngBikeSettings::~CKD_SaveMngBikeSettings() { CKD_SaveMngBikeSettings::FreeSlotObjects(); }

void CKD_SaveMngBikeSettings::CreateSlotObjects() {
  if (m_apoHeaders[0]) return;
  for (uint16_t i = 0; i < 7; ++i) {
    m_apoHeaders[i] = CreateHeaders<CKD_SHeaderBikeSettings>(15);
    // Index i belongs to id 257 + i, so the last index, 6, serves 263. GetCurrentTypeHeader relies
    // on this mapping.
    SetSlotTypeObjects(static_cast<uint16_t>(257 + i), 15, m_apoHeaders[i], GetMasterDataObject());
  }
  CKD_SlotMng::CreateSlotObjects();
}

void CKD_SaveMngBikeSettings::FreeSlotObjects() {
  CKD_SlotMng::FreeSlotObjects();
  for (auto& headers : m_apoHeaders) FreeHeaders(headers, 15);
}

// Returns null when the current type is not one of the seven, when the slot is outside 0 to 14, or
// when the headers have not been created. The manager keeps ownership of the result.
CKD_SHeaderBikeSettings* CKD_SaveMngBikeSettings::GetCurrentTypeHeader(int16_t slot) const {
  uint16_t id = GetCurrentTypeId();
  if (id < 257 || id > 263 || slot < 0 || slot >= 15) return nullptr;
  // The range check above keeps this index within 0 to 6; id 259 gives 2.
  CKD_SlotHeader** headers = m_apoHeaders[id - 257];
  // The downcast holds because CreateSlotObjects fills these arrays with CKD_SHeaderBikeSettings
  // only.
  return headers ? static_cast<CKD_SHeaderBikeSettings*>(headers[slot]) : nullptr;
}

CKD_SaveMngTelemetry::CKD_SaveMngTelemetry() { AddSlotType(8, 40, nullptr, nullptr); }

CKD_SaveMngTelemetry::~CKD_SaveMngTelemetry() { CKD_SaveMngTelemetry::FreeSlotObjects(); }

void CKD_SaveMngTelemetry::CreateSlotObjects() {
  if (m_apoHeaders[0]) return;
  // The count of 40 must match the registration in the constructor and the release in
  // FreeSlotObjects.
  m_apoHeaders[0] = CreateHeaders<CKD_SHeaderTelemetry>(40);
  SetSlotTypeObjects(8, 40, m_apoHeaders[0], GetMasterDataObject());
  CKD_SlotMng::CreateSlotObjects();
}

void CKD_SaveMngTelemetry::FreeSlotObjects() {
  // As in the other managers, the base class releases its slot objects before the headers go.
  CKD_SlotMng::FreeSlotObjects();
  FreeHeaders(m_apoHeaders[0], 40);
}
