/*
 * Keeps a fixed-size ranking of records for one condition, best first. Insert places a new record
 * by comparison, and Serialize passes every place in order, empty ones included.
 */
#include "gamelib/database/roster/SDB_RecordsMng.h"

SDB_RecordsMng::SDB_RecordsMng(int32_t condition) : m_iCondition(condition) {
  for (SKD_TrackRecord& r : m_aoRecords) r.m_iCondition = condition;
}

SDB_RecordsMng::SDB_RecordsMng(const SDB_RecordsMng& other) : CKD_SaveObj(), m_iCondition(other.m_iCondition) {
  *this = other;
}

SDB_RecordsMng& SDB_RecordsMng::operator=(const SDB_RecordsMng& other) {
  m_iCondition = other.m_iCondition;
  for (int i = 0; i < kRecords; ++i) m_aoRecords[i] = other.m_aoRecords[i];
  return *this;
}

bool SDB_RecordsMng::Insert(const SKD_TrackRecord& record) {
  if (!record.HasTime()) return false;
  for (int place = 0; place < kRecords; ++place) {
    if (m_aoRecords[place].Equals(record)) return false;
    if (!record.IsBetterThan(m_aoRecords[place])) continue;
    // Moving from the bottom up copies each record before it is overwritten, and the last one
    // drops out. Empty places are not copied down.
    for (int i = kRecords - 2; i >= place; --i)
      if (m_aoRecords[i].HasTime()) m_aoRecords[i + 1] = m_aoRecords[i];
    m_aoRecords[place] = record;
    return true;
  }
  return false;
}

void SDB_RecordsMng::Serialize(uint16_t id) {
  for (SKD_TrackRecord& r : m_aoRecords) SerializeObj(&r, id);
}
