/*
 * Keeps the track, rider, team and weather of a telemetry slot with the texts made from them.
 * Stamp takes the four values from the save-header source, Serialize moves them through the
 * record, and BuildTexts refreshes the name, weather and date texts afterwards.
 */
#include "gamelib/files/saves/SHeaderTelemetry.h"

#include "gamelib/files/saves/SaveHeaderTexts.h"

using namespace saveheader;

// Telemetry: type 8.
CKD_SHeaderTelemetry::CKD_SHeaderTelemetry() { CKD_SHeaderTelemetry::Reset(); }

void CKD_SHeaderTelemetry::Serialize(uint16_t id) {
  // Another id leaves the header as it was, with no field passed through the record.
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
  // Without a source, or when it has no answer, the earlier values stay, yet the base stamp has
  // already been applied.
  if (KD_GetSaveHeaderSource() && KD_GetSaveHeaderSource()->GetTelemetryStamp(&s)) {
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
