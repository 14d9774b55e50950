// IKD_BoxFlow: what the pit-box pages need of the game flow and of the
// race behind the box: the movie name of the flow's current state (a box
// page acts only while its own movie is the current state's), events
// posted to the flow with a priority (a lower number wins), the race's
// session-time skip and the current race's rider count and weather. The
// shell registers its one instance; without one every page is in charge,
// events go nowhere and the race has no riders.
#pragma once

#include <cstdint>

class IKD_BoxFlow {
 public:
  virtual ~IKD_BoxFlow() {}
  // Null when the flow has no current state.
  virtual const char* GetCurrentMovieName() = 0;
  virtual bool PostEvent(const char* event, int priority) = 0;
  virtual void SkipSessionTime() {}
  // The current race's parameters: 0 riders and sunny without a race.
  virtual int32_t GetRaceVehicleCount() { return 0; }
  virtual int32_t GetRaceWeather() { return 0; }
  // Seconds left in the running session; negative when it has no end.
  virtual float GetRemainingSessionTime() { return -1.0f; }

  static IKD_BoxFlow* Instance() { return s_poInstance; }
  static void SetInstance(IKD_BoxFlow* flow) { s_poInstance = flow; }

 private:
  static inline IKD_BoxFlow* s_poInstance = nullptr;
};
