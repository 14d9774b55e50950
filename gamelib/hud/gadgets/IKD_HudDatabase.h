// IKD_HudDatabase: what the HUD asks of the game database during a race:
// the player's place in the current session's ranking (race weekends and
// online championships rank by lap time), reference times of the pole
// sitter, and the race advices the engineer pages show later. The race
// pages hand the database's own implementation to the HUD context.
#pragma once

#include <cstdint>

class IKD_HudDatabase {
 public:
  virtual ~IKD_HudDatabase() {}
  // Rebuilds the current session's ranking and answers the rider's index
  // in it, -1 when he is not ranked.
  virtual int32_t GetSessionRank(int32_t vehicleIndex) = 0;
  // The time of the first item of a session's ranking at a checkpoint
  // (1 the second split, 2 the lap, any other the first split); 0 when
  // the ranking or the time is missing. Session 2 rebuilds the current
  // session's ranking first; kOnlineResults reads the first entry of the
  // online race results while they are valid.
  static constexpr int32_t kOnlineResults = -1;
  virtual float GetPoleTime(int32_t session, int32_t checkpoint) = 0;
  // The current race's track record: first split, second split, lap
  // (false and zeros when it has none).
  virtual bool GetTrackRecord(float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    return false;
  }
  // The first item of the current session's ranking as it stands (asked
  // every frame: no rebuild): its rider's index in the race and its time
  // (false when the ranking is empty).
  virtual bool GetSessionFastest(int32_t* vehicleIndex, float* time) {
    *vehicleIndex = -1;
    *time = -1.0f;
    return false;
  }
  // Queues a race advice of the "Session Stats" category by its key.
  virtual void PushAdvice(const char* advice) = 0;
};
