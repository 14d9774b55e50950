#include "gamelib/shell/input/CKD_EngineCheatInput.h"

#include "engine/runtime/InputManager.h"
#include "gamelib/database/unlocks/CDB_CheatActionMng.h"

bool CKD_EngineCheatInput::HasActionMap(const char* map) {
  return m_poManager && map && m_poManager->FindActionMap(map, 0) >= 0;
}

bool CKD_EngineCheatInput::LoadActionMap(const char* path) {
  if (!m_poManager || !m_pfRead || !path) return false;
  // Read here rather than by the input manager: a missing file is an
  // answer, not the file layer's fatal error.
  const std::string text = m_pfRead(path);
  if (text.empty()) return false;
  return m_poManager->GetActionMaps().LoadActionMapFromText(text.data(), static_cast<unsigned>(text.size()),
                                                             CDB_CheatActionMng::kMapName, 0, 0);
}

bool CKD_EngineCheatInput::IsActionPressed(const char* map, const char* action) {
  if (!m_poManager || !map || !action) return false;
  const int id = m_poManager->FindActionMap(map, 0);
  const ORV::SInputAction* a = id >= 0 ? m_poManager->GetActionByName(id, action) : nullptr;
  return a && a->value > 0;
}
