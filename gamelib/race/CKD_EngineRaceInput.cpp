/*
 * Serves the race's numbered actions and the pad motors from one input manager. A caller first
 * finds a player's map index and passes it to the other queries. Here -1 means no map or device,
 * and without a manager the queries give neutral answers and the motor call does nothing.
 */
#include "gamelib/race/CKD_EngineRaceInput.h"

#include "engine/runtime/InputManager.h"
#include "orv/Hash.h"

namespace {

// The game's action names in the game's order (the first 13 are the race's).
const char* const kRaceActionNames[IKD_RaceInput::kActions] = {
    "ACCELERATE", "FRONTBRAKE", "REVERSE",     "LEFT",    "RIGHT",       "SHIFTUP",     "SHIFTDOWN",
    "REARBRAKE",  "DRIVER_UP",  "DRIVER_DOWN", "GESTURE", "CAMERA_LEFT", "CAMERA_RIGHT"};

}  // namespace

CKD_EngineRaceInput::CKD_EngineRaceInput(ORV::CInputManager* manager) : m_pManager(manager) {
  // Hashed once here, so GetAction needs no string work when it is polled.
  for (int i = 0; i < kActions; ++i) m_auHashes[i] = ORV::Hash64(kRaceActionNames[i]);
}

const char* CKD_EngineRaceInput::GetActionName(int32_t action) {
  return (action >= 0 && action < kActions) ? kRaceActionNames[action] : nullptr;
}

int32_t CKD_EngineRaceInput::FindActionMap(int32_t player) {
  return m_pManager ? m_pManager->FindActionMap(kActionMap, player) : -1;
}

int32_t CKD_EngineRaceInput::GetPhysicalDevice(int32_t map) {
  return (m_pManager && map >= 0) ? m_pManager->GetPhysicalDevice(map) : -1;
}

int32_t CKD_EngineRaceInput::GetAction(int32_t map, int32_t action) {
  // A map of -1 from FindActionMap can be passed straight in and reads as 0.
  if (!m_pManager || map < 0 || action < 0 || action >= kActions) return 0;
  const ORV::SInputAction* a = m_pManager->GetActionByHash(map, m_auHashes[action]);
  if (!a) return 0;
  // Limits the value to 0 to 127: -5 gives 0 and 200 gives 127.
  return a->value < 0 ? 0 : a->value > 127 ? 127 : a->value;
}

void CKD_EngineRaceInput::SetMotors(int pad, int count, const float* values, uint32_t milliseconds) {
  if (!m_pManager || !values || count <= 0 || pad < 0) return;
  m_oSpeeds.clear();
  for (int i = 0; i < count; ++i) m_oSpeeds.push_back(values[i]);
  m_pManager->SetMotors(pad, static_cast<unsigned>(count), m_oSpeeds, milliseconds);
}
