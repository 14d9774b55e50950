/*
 * Keeps the championship fields of a slot and derives the texts shown for them. Stamp copies a
 * snapshot from the save-header source, Serialize passes the fields through the record in a fixed
 * order, and Reset returns to defaults; BuildTexts then brings the texts in line. In Serialize
 * that last step depends on IsWriting.
 */
#include "gamelib/files/saves/SHeaderChamp.h"

#include "gamelib/files/saves/SaveHeaderTexts.h"

using namespace saveheader;

// Championship: type 2.
CKD_SHeaderChamp::CKD_SHeaderChamp() { CKD_SHeaderChamp::Reset(); }

void CKD_SHeaderChamp::Serialize(uint16_t id) {
  if (id != 2) return;
  SerializeBase();
  SerializeGInt32(&m_iTrackId);
  SerializeGInt32(&m_iRiderId);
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
  // The snapshot starts from the current members, so a field the source doesn't fill keeps its
  // value.
  SKD_ChampStamp s{m_iTrackId,
                   m_iRiderId,
                   {m_aiTopRiders[0], m_aiTopRiders[1], m_aiTopRiders[2]},
                   m_iTeamId,
                   m_iEventId,
                   m_iRiderLevel,
                   m_iRaceSession,
                   m_iScore};
  if (KD_GetSaveHeaderSource() && KD_GetSaveHeaderSource()->GetChampStamp(&s)) {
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
  // Text 0 is the player's rider, texts 1 to 3 are the leading riders in order.
  const int32_t riders[4] = {m_iRiderId, m_aiTopRiders[0], m_aiTopRiders[1], m_aiTopRiders[2]};
  for (int i = 0; i < 4; ++i) {
    int32_t rider = riders[i];
    SetName(m_aoRiders[i], m_bUsed,
            [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderName(rider, t); });
  }
  SetIdText(m_oLevel, m_bUsed, "RIDER_LEVEL", m_iRiderLevel);
  // Sessions 0 and 1 show no session text, so a header just reset, with session 1, has an empty
  // one.
  if (m_iRaceSession == 1 || m_iRaceSession == 0)
    SetEmpty(m_oSession);
  else
    SetIdText(m_oSession, m_bUsed, "RACE_SESSION", KD_RaceSessionTextColumn(m_iRaceSession));
  // Name and date are cleared together: an unused slot, an absent source or a failed lookup leaves
  // neither.
  if (!m_bUsed || !KD_GetSaveHeaderSource() || !KD_GetSaveHeaderSource()->SetChampEvent(event, &m_oEventName, &m_oEventDate)) {
    SetEmpty(m_oEventName);
    SetEmpty(m_oEventDate);
  }
  BuildDateTexts();
}
