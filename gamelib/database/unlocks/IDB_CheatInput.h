// IDB_CheatInput: what the cheat-key handler needs of the input manager,
// kept narrow so the database does not depend on it. The game shell wires
// it to the input manager's action maps; tests use a fake.
#pragma once

class IDB_CheatInput {
 public:
  virtual ~IDB_CheatInput() = default;
  // True when the action map of that name is loaded.
  virtual bool HasActionMap(const char* map) = 0;
  // Loads an action map file (XML text). False when the file is missing or
  // unreadable; must not raise the file layer's fatal error.
  virtual bool LoadActionMap(const char* path) = 0;
  // True while the action of the map is pressed.
  virtual bool IsActionPressed(const char* map, const char* action) = 0;
};
