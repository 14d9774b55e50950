// ORV::CWorldManager: the engine's list of worlds (one reference per
// listing, insertion order) and the factory of worlds by class id through
// TRegistry<CWorld>. A created world is not listed: its owner adds it.
#pragma once

#include "engine/scene/World.h"
#include "orv/Manager.h"
#include "orv/OrvExport.h"
#include "orv/Registry.h"
#include "orv/TString.h"

namespace ORV {

class ORV_API CWorldManager : public TManager<CWorld> {
 public:
  CWorldManager();
  ~CWorldManager() override;

  // A new world of the class registered under id (one reference), or null
  // when no creator is registered or it failed.
  static CWorld* Create(unsigned classId);
  // Releases every listed world and empties the list.
  bool Terminate();
  // Orders the list by class id, so that worlds draw in a fixed order
  // whatever order they were added in.
  void Sort();

  const char* GetWorkingDirectory() const { return m_oWorkingDirectory.c_str(); }
  void SetWorkingDirectory(const char* directory) { m_oWorkingDirectory = directory ? directory : ""; }

 private:
  TString<char> m_oWorkingDirectory;
};

}  // namespace ORV
