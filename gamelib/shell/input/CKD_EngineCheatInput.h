// CKD_EngineCheatInput: the cheat keys' input over the engine's input
// manager, for the cheat-action handler the application runs each frame in
// QA mode. The handler's map ("CheatActions", keyboard keys) is read
// through the reader the application gives (the game's files) and loaded
// into slot 0; an action counts as pressed while its value is above 0.
#pragma once

#include <string>

#include "gamelib/database/unlocks/IDB_CheatInput.h"

namespace ORV {
class CInputManager;
}

class CKD_EngineCheatInput : public IDB_CheatInput {
 public:
  // A whole file's bytes, "" when it cannot be read.
  using FileReader = std::string (*)(const char* path);

  CKD_EngineCheatInput(ORV::CInputManager* manager, FileReader reader) : m_poManager(manager), m_pfRead(reader) {}

  bool HasActionMap(const char* map) override;
  // False for a file that is missing, empty or not an action map.
  bool LoadActionMap(const char* path) override;
  bool IsActionPressed(const char* map, const char* action) override;

 private:
  ORV::CInputManager* m_poManager;
  FileReader m_pfRead;
};
