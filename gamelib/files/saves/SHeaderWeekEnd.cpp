/*
 * Keeps the state of a race weekend for its slot and the texts that describe it. Reset sets
 * defaults, Stamp asks the save-header source for current values, Serialize moves them through the
 * record, and BuildTexts renews the texts from the fields.
 */
#include "gamelib/files/saves/SHeaderWeekEnd.h"

#include "gamelib/files/saves/SaveHeaderTexts.h"

using namespace saveheader;

// Race weekend: type 1.
CKD_SHeaderWeekEnd::CKD_SHeaderWeekEnd() { CKD_SHeaderWeekEnd::Reset(); }

void CKD_SHeaderWeekEnd::Serialize(uint16_t id) {
  if (id != 1) return;
  SerializeBase();
  SerializeGInt32(&m_iTrackId);
  SerializeGInt32(&m_iRiderId);
  SerializeGInt32(&m_iTeamId);
  SerializeGInt32(&m_iRiderLevel);
  SerializeGInt32(&m_iRaceSession);
  // The weather is stored and stamped, but no text is built from it.
  SerializeGInt32(&m_iWeather);
  if (IsWriting()) BuildTexts();
}

void CKD_SHeaderWeekEnd::Reset() {
  CKD_SlotHeader::Reset();
  m_iTrackId = m_iRiderId = m_iTeamId = m_iRiderLevel = m_iWeather = 0;
  // Session 1 is the value for which BuildTexts leaves the session text empty.
  m_iRaceSession = 1;
  BuildTexts();
}

void CKD_SHeaderWeekEnd::Stamp() {
  CKD_SlotHeader::Stamp();
  SKD_WeekEndStamp s{m_iTrackId, m_iRiderId, m_iTeamId, m_iRiderLevel, m_iRaceSession, m_iWeather};
  if (KD_GetSaveHeaderSource() && KD_GetSaveHeaderSource()->GetWeekEndStamp(&s)) {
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
  // Only session 1 is left blank here; 0 goes through the text column lookup like the others.
  if (m_iRaceSession == 1)
    SetEmpty(m_oSession);
  else
    SetIdText(m_oSession, m_bUsed, "RACE_SESSION", KD_RaceSessionTextColumn(m_iRaceSession));
  BuildDateTexts();
}
