// IKD_SoundVehicle: a vehicle as race audio sees it: its sound component
// and the record of values its sounds follow, refreshed by the owner once
// per frame before the race sound manager's update.
#pragma once

#include "gamelib/raceaudio/SKD_VehicleSoundState.h"

class CKD_SoundComponent;

class IKD_SoundVehicle {
 public:
  virtual ~IKD_SoundVehicle() = default;
  virtual CKD_SoundComponent* GetSoundComponent() = 0;
  virtual const SKD_VehicleSoundState& GetSoundState() const = 0;
};
