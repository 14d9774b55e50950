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
  // The pole time at a checkpoint (0 and 1 the splits, 2 the lap) for the
  // next checkpoint; 0 when there is none.
  virtual float GetPoleTime(int32_t checkpoint) = 0;
  // Queues a race advice of the "Session Stats" category by its key.
  virtual void PushAdvice(const char* advice) = 0;
};
