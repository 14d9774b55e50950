// CKD_EngineRaceInput: the race's actions read from the engine input
// manager: the "GameActionMap" of each local player and the actions found
// by the 64-bit hashes of their names.
#pragma once

#include <cstdint>

#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/vehicles/vehicle/IKD_PadMotors.h"
#include "orv/GrowableArray.h"

namespace ORV {
class CInputManager;
}

class CKD_EngineRaceInput : public IKD_RaceInput, public IKD_PadMotors {
 public:
  static constexpr const char* kActionMap = "GameActionMap";
  explicit CKD_EngineRaceInput(ORV::CInputManager* manager);
  int32_t FindActionMap(int32_t player) override;
  int32_t GetPhysicalDevice(int32_t map) override;
  int32_t GetAction(int32_t map, int32_t action) override;
  // The engine's motors (speeds 0..1; they run only on pads whose motors
  // the player's options enabled).
  IKD_PadMotors* GetPadMotors() override { return this; }
  void SetMotors(int pad, int count, const float* values, uint32_t milliseconds) override;
  // The name of action i (0 to 12), or null.
  static const char* GetActionName(int32_t action);

 private:
  ORV::CInputManager* m_pManager;
  uint64_t m_auHashes[kActions] = {};
  ORV::CGrowableArray<float> m_oSpeeds;
};
