// CKD_HighlightList: the best moments of a race for its highlights. During
// the race the race reports candidate events with a score (falls,
// overtakes, wheelies, skids); the list keeps the best, one per window of
// time. At the race's end they become segments on the manager's clock with
// the start and the finish added; during the highlights playback the
// vehicle manager steps through them: each segment plays (and repeats) from
// a snapshot, and the gap to the next is crossed at full speed for at most
// "MaxBlackTime" of wall-clock time, then a black pause of "AfterBlackTime"
// on the replay clock. Tuning comes from the game configuration.
#pragma once

#include <cstdint>

class CKD_HighlightList {
 public:
  enum EKind : int32_t {
    KIND_FALL = 0, KIND_OVERTAKE = 1, KIND_WHEELIE = 2, KIND_STOPPIE = 3, KIND_SKID = 4,
    KIND_START = 5, KIND_FINISH = 6,
  };
  static constexpr int32_t kMaxCapacity = 64;
  // The game configuration's highlights section (times in seconds, the two
  // black times in milliseconds).
  struct SKD_Config {
    float m_fBeforeEventTime = 3.0f;
    float m_fAfterEventTime = 3.0f;
    int32_t m_iMaxBlackTime = 1000;
    int32_t m_iAfterBlackTime = 1000;
    int32_t m_iNumberOfItems = 10;
    int32_t m_iMaxNumberOfItems = 20;
    int32_t m_aiRepeat[5] = {0, 0, 0, 0, 0};  // fall, overtake, skid, wheelie, start/end
  };
  struct SKD_Item {
    int32_t m_iVehicle = 0;
    int32_t m_iScore = 0;
    int32_t m_iTimesPlayed = 0;
    int32_t m_iRepeat = 0;
    int32_t m_iKind = 0;
    float m_fStart = 0.0f;
    float m_fEnd = 0.0f;
  };

  void SetConfig(const SKD_Config& config) { m_oConfig = config; }
  const SKD_Config& GetConfig() const { return m_oConfig; }
  // From the race's laps (once, at the first reset): NumberOfItems up to 3
  // laps, MaxNumberOfItems from 25, rising linearly between.
  void SetCapacityForLaps(int32_t laps);
  int32_t GetCapacity() const { return m_iCapacity; }
  int32_t RepeatOf(int32_t kind) const;
  // Adds a candidate, or replaces the one within the event window when the
  // new score is higher.
  void Add(int32_t vehicle, int32_t score, float time, int32_t kind);
  // Turns the candidates into segments on the manager's clock. D: the
  // manager clock at the race start; player: the player's vehicle;
  // finishTime: the first finish on the race clock, or < 0 when the player
  // retired (no finish segment); leader: the leading vehicle.
  void Build(float D, int32_t player, float finishTime, int32_t leader);
  // A race reset: back to the first segment; the candidates stay.
  void ResetPlayback();
  void Clear() { m_iCount = 0; }

  int32_t GetCount() const { return m_iCount; }
  const SKD_Item& GetItem(int32_t i) const { return m_aoItems[i < 0 || i >= m_iCount ? 0 : i]; }
  SKD_Item& Item(int32_t i) { return m_aoItems[i < 0 || i >= m_iCount ? 0 : i]; }

  // Playback state.
  int32_t m_iIndex = 0;
  int32_t m_iRepeatCounter = 0;
  bool m_bBlack = true;
  bool m_bSkip = false;
  uint64_t m_uStamp = 0;

 private:
  void SortByScore(int32_t count);
  void SortByTime(int32_t count);

  SKD_Config m_oConfig;
  int32_t m_iCapacity = 20;
  int32_t m_iCount = 0;
  SKD_Item m_aoItems[kMaxCapacity + 3];
};
