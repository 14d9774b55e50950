// IKD_RacePageFiles: the movies the game model names for the race being
// run, per player view (null: none for that view). The shell answers it
// from its game model.
#pragma once

#include <cstdint>

class IKD_RacePageFiles {
 public:
  virtual ~IKD_RacePageFiles() {}
  virtual const char* GetOverprintFile(int32_t view) = 0;
  virtual const char* GetChangeSceneFile(int32_t view) = 0;
  virtual const char* GetEndRaceFile(int32_t view) = 0;
  virtual const char* GetRPMGaugeFile(int32_t view) = 0;
  // The shift point (rpm) of the view's bike, 0 when unknown.
  virtual int32_t GetGaugeShiftPoint(int32_t /*view*/) { return 0; }
};
