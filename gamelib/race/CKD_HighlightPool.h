// CKD_HighlightPool: the race's open fall highlights. Riders falling at one
// spot within a short time make one highlight, not one each: a fall opens
// a record (when one of the four is free) that later falls within 15 m
// join, each adding a point, a human's fall also the human bonus once (the
// record then follows that human). A record is handed on, as a highlight
// candidate at the time of its first fall, once its window has passed or
// when the race ends.
#pragma once

#include <cstdint>

struct SKD_HighlightRecord {
  float m_fStart = 0.0f;     // race clock at the first fall
  float m_fDistance = 0.0f;  // metres along the guidance spline
  bool m_bHuman = false;
  int32_t m_iVehicle = -1;
  int32_t m_iScore = 0;
};

class CKD_HighlightPool {
 public:
  static constexpr int32_t kRecords = 4;
  static constexpr float kSameSpot = 15.0f;
  // Receives a finished record.
  using Hand = void (*)(void* context, const SKD_HighlightRecord& record);

  CKD_HighlightPool() { Reset(); }
  // Every record free.
  void Reset();
  // A fall of vehicle at distance d on a spline of length L (the distance
  // wraps round the lap) at race clock `clock`, worth score. Records whose
  // window (open afterEvent seconds) has passed are handed on as the walk
  // meets them.
  void AddFall(float clock, float d, float L, bool human, int32_t vehicle, int32_t score, int32_t humanBonus,
               float afterEvent, Hand hand, void* context);
  // Hands on every open record and frees it.
  void Flush(Hand hand, void* context);

  int32_t GetOpenCount() const;
  // Open record i, newest first (i below the open count).
  const SKD_HighlightRecord& GetOpen(int32_t i) const;

 private:
  struct SKD_Node {
    SKD_HighlightRecord m_oRecord;
    int8_t m_iNext = -1;
  };
  void Unlink(int8_t node, int8_t previous);
  SKD_Node m_aoNodes[kRecords];
  int8_t m_iActive = -1;
  int8_t m_iFree = -1;
};
