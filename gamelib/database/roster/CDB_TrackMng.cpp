/*
 * Sends lap records, weather picks and profile data to the right track of the list, found by key
 * or checked by pointer. The object stays registered under SLOT_TRACKS for its lifetime.
 * Provisional records are begun and committed one track at a time, and discarded for one track or
 * the whole list.
 */
#include "gamelib/database/roster/CDB_TrackMng.h"

#include "gamelib/database/unlocks/CDB_ShopCups.h"
#include "gamelib/database/master/DBRegistry.h"

CDB_TrackMng::CDB_TrackMng() { DB::RegisterManager(DB::SLOT_TRACKS, this); }
CDB_TrackMng::~CDB_TrackMng() { DB::UnregisterManager(DB::SLOT_TRACKS, this); }

void CDB_TrackMng::AddRecordByKey(const SDB_Key& key, const CDB_Pilot* pilot, float time, const float* partials,
                                  int32_t kind) {
  if (CDB_Track* t = FindById(key)) t->AddRecord(pilot, time, partials, kind);
}

void CDB_TrackMng::AddLapRecord(CDB_Track* track, const CDB_Pilot* pilot, float time, const float* partials,
                                int32_t weather, bool secondPair) {
  // The membership test comes before the first use of the pointer, so an object outside this list
  // is not touched.
  if (IndexOf(track) < 0) return;
  // The record goes in first: the cup test below reads m_bTargetBeaten as this call leaves it.
  track->AddLapRecord(pilot, time, partials, weather, secondPair);
  // Beating the last target time wins the time-attack cup.
  if (track->m_bTargetBeaten && AllTargetsBeaten())
    if (CDB_ShopCups* cups = CDB_ShopCups::Instance()) cups->UnlockCup(SDB_Key("TimeAttackCup"));
}

bool CDB_TrackMng::AllTargetsBeaten() const {
  for (uint32_t i = 0; i < m_uCount; ++i)
    if (!m_poItems[i].m_bTargetBeaten) return false;
  // An empty list has no unbeaten track, but must not win the cup.
  return m_uCount > 0;
}

int32_t CDB_TrackMng::PickWeatherByKey(const SDB_Key& key) {
  CDB_Track* t = FindById(key);
  return t ? t->PickWeather() : 0;
}

void CDB_TrackMng::BeginProvisionalRecords(CDB_Track* track) {
  if (IndexOf(track) >= 0) track->BeginProvisionalRecords();
}

void CDB_TrackMng::CommitProvisionalRecords(CDB_Track* track) {
  if (IndexOf(track) >= 0) track->CommitProvisionalRecords();
}

void CDB_TrackMng::DiscardProvisionalRecords() {
  for (uint32_t i = 0; i < m_uCount; ++i) m_poItems[i].DiscardProvisionalRecords();
}

void CDB_TrackMng::DiscardProvisionalRecords(CDB_Track* track) {
  int32_t i = IndexOf(track);
  if (i >= 0) m_poItems[i].DiscardProvisionalRecords();
}

void CDB_TrackMng::Serialize(uint16_t id) {
  for (uint32_t i = 0; i < m_uCount; ++i) {
    int32_t key = m_poItems[i].m_oKey.m_iKey;
    SerializeGInt32(&key);
    CDB_Track* t = &m_poItems[i];
    if (IsWriting()) {
      // In a write pass the key has just come from the save, so the data follows the key and not
      // the table position.
      t = FindById(SDB_Key(key));
      if (!t) {
        FailPass();
        return;
      }
    }
    SerializeObj(t, id);
  }
}
