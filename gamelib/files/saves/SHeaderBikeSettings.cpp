/*
 * Keeps the track, team, weather and flag of a bike-settings slot and turns the first three into
 * display texts. Stamp fills the fields from the save-header source, Serialize passes them through
 * the record, and BuildTexts brings the texts in line with the fields.
 */
#include "gamelib/files/saves/SHeaderBikeSettings.h"

#include "gamelib/files/saves/SaveHeaderTexts.h"

using namespace saveheader;

// Bike settings: every id with bit 8 set (257 to 263).
CKD_SHeaderBikeSettings::CKD_SHeaderBikeSettings() { CKD_SHeaderBikeSettings::Reset(); }

void CKD_SHeaderBikeSettings::Serialize(uint16_t id) {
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
  // The source is asked before the base stamp, so a refusal leaves a reset header instead of a
  // freshly stamped one; with no source the current values stay.
  if (KD_GetSaveHeaderSource() && !KD_GetSaveHeaderSource()->GetBikeSettingsStamp(&s)) {
    // No entry of the garage session is selected: nothing to describe.
    Reset();
    return;
  }
  CKD_SlotHeader::Stamp();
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
  SetIdText(m_oWeather, m_bUsed, "WEATHER_CONDITION", m_iWeather);
  BuildDateTexts();
}
