/*
 * Answers the race pages' questions about a player by finding the player's map with MapOf and then
 * the action by the hash of its name. No index is kept, so a map loaded or dropped between calls
 * is noticed.
 */
#include "gamelib/shell/input/CKD_RacePageEngineInput.h"

#include "engine/runtime/InputManager.h"
#include "orv/Hash.h"

namespace {
constexpr const char* kRacePageActionMap = "GameActionMap";
}

// A null m_poInput gives -1 too, so callers must test the result before they use the pointer.
int CKD_RacePageEngineInput::MapOf(int32_t player) const {
  return m_poInput && player >= 0 ? m_poInput->FindActionMap(kRacePageActionMap, player) : -1;
}

bool CKD_RacePageEngineInput::ActionExists(int32_t player, const char* action) {
  const int map = MapOf(player);
  return map >= 0 && action && m_poInput->ActionExist(map, ORV::Hash64(action));
}

int32_t CKD_RacePageEngineInput::GetActionValue(int32_t player, const char* action) {
  const int map = MapOf(player);
  const ORV::SInputAction* a = map >= 0 && action ? m_poInput->GetActionByHash(map, ORV::Hash64(action)) : nullptr;
  return a ? a->value : 0;
}

uint32_t CKD_RacePageEngineInput::GetActionPresses(int32_t player, const char* action) {
  const int map = MapOf(player);
  const ORV::SInputAction* a = map >= 0 && action ? m_poInput->GetActionByHash(map, ORV::Hash64(action)) : nullptr;
  return a ? a->presses : 0;
}

bool CKD_RacePageEngineInput::IsMapDeviceConnected(int32_t player) {
  if (MapOf(player) < 0) return true;
  return m_poInput->IsDeviceConnected(kRacePageActionMap, player);
}
