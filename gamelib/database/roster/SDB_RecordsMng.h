// SDB_RecordsMng: the ten best laps of one weather on one track, best
// first; free places have no time.
#pragma once

#include <cstdint>

#include "gamelib/database/roster/SKD_TrackRecord.h"

class SDB_RecordsMng : public CKD_SaveObj {
 public:
  static constexpr int kRecords = 10;

  explicit SDB_RecordsMng(int32_t condition);
  SDB_RecordsMng(const SDB_RecordsMng& other);
  SDB_RecordsMng& operator=(const SDB_RecordsMng& other);

  // Inserts a record at the first place it beats, moving the later ones
  // down (the tenth falls out). A record without a time, or one equal to a
  // record met before that place, changes nothing. True when inserted.
  bool Insert(const SKD_TrackRecord& record);
  void Serialize(uint16_t id) override;

  int32_t m_iCondition;
  SKD_TrackRecord m_aoRecords[kRecords];
};
