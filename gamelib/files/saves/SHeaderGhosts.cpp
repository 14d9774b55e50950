/*
 * Keeps the track, rider, flag and lap time of a training ghost and builds its display texts.
 * Stamp or Serialize supplies the fields and BuildTexts derives the rest; no date texts are made
 * here.
 */
#include "gamelib/files/saves/SHeaderGhosts.h"

#include "gamelib/files/saves/SaveHeaderTexts.h"

using namespace saveheader;

// Training ghosts: types 48 and 80.
CKD_SHeaderGhosts::CKD_SHeaderGhosts() { CKD_SHeaderGhosts::Reset(); }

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
  // The same -1 that BuildTexts formats for an unused slot, so both give the same lap text.
  m_fLapTime = -1.0f;
  BuildTexts();
}

void CKD_SHeaderGhosts::Stamp() {
  CKD_SlotHeader::Stamp();
  SKD_GhostStamp s{m_iTrackId, m_iRiderId, m_bFlag, m_fLapTime};
  if (KD_GetSaveHeaderSource() && KD_GetSaveHeaderSource()->GetGhostStamp(&s)) {
    m_iTrackId = s.trackId;
    m_iRiderId = s.riderId;
    m_bFlag = s.flag;
    m_fLapTime = s.lapTime;
  }
  BuildTexts();
}

void CKD_SHeaderGhosts::BuildTexts() {
  int32_t track = m_iTrackId, rider = m_iRiderId;
  SetName(m_oTrack, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetTrackName(track, t); });
  SetName(m_oRider, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderName(rider, t); });
  // Team and bike names are looked up through the rider id, so the record needs no ids of their
  // own.
  SetName(m_oTeam, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderTeamName(rider, t); });
  SetName(m_oBike, m_bUsed, [&](IKD_SaveHeaderSource* s, CKD_SlotText* t) { return s->SetRiderBikeName(rider, t); });
  m_oLapTime.FormatTime(m_bUsed ? m_fLapTime : -1.0f, 0x0E, "' .");
}
