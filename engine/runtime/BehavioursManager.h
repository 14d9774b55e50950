// ORV::CBehavioursManager: the behaviour records of the application. It
// loads a behaviour plug-in module by name from its working directory,
// binds the module's two C exports, CreateInterface and DestroyInterface,
// and shares one loaded module among the records made from it.
#pragma once

#include "engine/runtime/Behaviour.h"
#include "engine/runtime/IBehaviourBase.h"
#include "orv/Manager.h"
#include "orv/Memory.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

struct SBehaviourModule;

class ORV_API CBehavioursManager : public TManager<CBehaviour> {
 public:
  CBehavioursManager();
  CBehavioursManager(const CBehavioursManager& other) = default;
  CBehavioursManager& operator=(const CBehavioursManager& other) = default;
  ~CBehavioursManager() override;

  void SetWorkingDirectory(const TString<char>& directory) { m_sWorkingDirectory = directory; }
  const TString<char>& GetWorkingDirectory() const { return m_sWorkingDirectory; }
  void SetManagerAllocator(IAllocator* allocator) { m_pAllocator = allocator; }
  IAllocator* GetManagerAllocator() const { return m_pAllocator; }

  // The first record whose name equals name exactly (case-sensitive).
  CBehaviour* FindByName(const TString<char>& name) const;
  // The file a module name is loaded from: working directory + "lib" + name
  // + ".so". An empty working directory counts as "./": modules are never
  // looked up through the library search path.
  TString<char> GetModulePath(const TString<char>& name) const;
  // Loads the module (or shares the one an earlier record of the same name
  // loaded), asks it for a behaviour object and appends the record. Answers
  // the record with one reference for the caller, or null.
  CBehaviour* LoadBehaviour(TString<char>& name);
  // Appends an empty record; answers its interface (still null).
  IBehaviourBase* Create();

  // Keeps the record's module loaded until ReleaseModuleHold, whatever
  // becomes of the record; null for a record without a module.
  static SBehaviourModule* HoldModule(const CBehaviour* record);
  static void ReleaseModuleHold(SBehaviourModule* hold);

 private:
  TString<char> m_sWorkingDirectory;
  IAllocator* m_pAllocator;
};

}  // namespace ORV
