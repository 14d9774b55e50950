// SKD_TrackRecord: one lap record of a track: the time and two split times,
// the date, the rider's and the bike's name texts, where it came from (the
// data file or play) and the list it belongs to (event, dry or wet).
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

class SKD_TrackRecord : public CKD_SaveObj {
 public:
  enum ECondition : int32_t { EVENT = 0, DRY = 1, WET = 2 };
  enum EOrigin : int32_t { FROM_DATA = 0, FROM_PLAY = 5 };

  explicit SKD_TrackRecord(int32_t condition = EVENT) : m_iCondition(condition) {}
  ~SKD_TrackRecord() override;
  SKD_TrackRecord(const SKD_TrackRecord& other);
  // Copies every field but the bike texture name, which stays with this
  // record (the texture belongs to the place, not to the time).
  SKD_TrackRecord& operator=(const SKD_TrackRecord& other);

  // The children of a "Record" element.
  void ReadXML(CKD_AbsXmlElement* element);
  bool HasTime() const { return m_fTime != -1.f; }
  // Both without a time, or the same time, driver and bike rows, year,
  // origin and condition.
  bool Equals(const SKD_TrackRecord& other) const;
  // This record has a time and the other none or a greater one.
  bool IsBetterThan(const SKD_TrackRecord& other) const;
  // The bike texture name is not saved: a loaded record has none.
  void Serialize(uint16_t id) override;

  float m_fTime = -1.f;
  float m_afPartial[2] = {-1.f, -1.f};
  int32_t m_iYear = -1;
  uint8_t m_uMonth = 255;
  uint8_t m_uDay = 255;
  CDB_TextEntry m_oDriver;
  CDB_TextEntry m_oBike;
  int32_t m_iOrigin = FROM_DATA;
  char* m_pcBikeTexture = nullptr;
  int32_t m_iCondition = EVENT;
};
