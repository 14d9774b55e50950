/*
 * Keeps the list of behaviour records and turns a module name into a working behaviour object. A
 * first load opens the file, binds both exports and creates a module share; a later load of the
 * same name reuses the earlier record's share and entry points but still makes its own object. A
 * record joins the list only once it is filled in, except for the empty ones from Create.
 */
#include "engine/runtime/BehavioursManager.h"

#include "engine/runtime/BehaviourModule.h"
#include "pl/module.h"

namespace ORV {

CBehavioursManager::CBehavioursManager() : m_sWorkingDirectory("./"), m_pAllocator(nullptr) {}

CBehavioursManager::~CBehavioursManager() {}

CBehaviour* CBehavioursManager::FindByName(const TString<char>& name) const {
  for (unsigned i = 0; i < m_objects.size(); ++i)
    if (m_objects[i] && m_objects[i]->m_sName == name) return m_objects[i];
  return nullptr;
}

TString<char> CBehavioursManager::GetModulePath(const TString<char>& name) const {
  TString<char> path(m_sWorkingDirectory.IsEmpty() ? TString<char>("./") : m_sWorkingDirectory);
  path += "lib";
  path += name;
  path += ".so";
  return path;
}

CBehaviour* CBehavioursManager::LoadBehaviour(TString<char>& name) {
  CBehaviour* record = GMemNew<CBehaviour>(gmem, __FILE__, __LINE__, __func__);
  if (!record) return nullptr;

  if (CBehaviour* existing = FindByName(name)) {
    if (existing->m_pModule) {
      // The user is added before the pointer is stored, so the record never refers to a share it
      // is not counted in.
      AddModuleUser(existing->m_pModule);
      record->m_pModule = existing->m_pModule;
    }
    record->m_pfnCreate = existing->m_pfnCreate;
    record->m_pfnDestroy = existing->m_pfnDestroy;
    record->m_sName = name;
    if (record->m_pfnCreate) record->m_pfnCreate(&record->m_pInterface, m_pAllocator);
    Add(record);
    return record;
  }

  const TString<char> path = GetModulePath(name);
  pl::Module* module = pl::ModuleLoad(path.c_str());
  if (module) {
    (void)pl::ModuleSymbol(module, "BackDoor");  // looked up, not used
    auto create = reinterpret_cast<PFN_CreateInterface>(pl::ModuleSymbol(module, "CreateInterface"));
    auto destroy = reinterpret_cast<PFN_DestroyInterface>(pl::ModuleSymbol(module, "DestroyInterface"));
    // Both exports are required: without the destroy function the record could not give its object
    // back to the module.
    if (create && destroy) {
      record->m_pModule = NewModuleShare(module);
      if (record->m_pModule) {
        record->m_pfnCreate = create;
        record->m_pfnDestroy = destroy;
        record->m_sName = name;
        create(&record->m_pInterface, m_pAllocator);
        Add(record);
        return record;
      }
    }
    pl::ModuleUnload(module);
  }
  // Drops the only reference, as the record was not added to the list on this path.
  record->Release();
  return nullptr;
}

// Lets a caller that keeps a behaviour object beyond its record keep the object's code loaded too.
SBehaviourModule* CBehavioursManager::HoldModule(const CBehaviour* record) {
  if (!record || !record->m_pModule) return nullptr;
  AddModuleUser(record->m_pModule);
  return record->m_pModule;
}

void CBehavioursManager::ReleaseModuleHold(SBehaviourModule* hold) { ReleaseModuleShare(hold); }

IBehaviourBase* CBehavioursManager::Create() {
  CBehaviour* record = GMemNew<CBehaviour>(gmem, __FILE__, __LINE__, __func__);
  if (!record) return nullptr;
  Add(record);
  record->Release();  // the manager's reference keeps it
  return record->m_pInterface;
}

}  // namespace ORV
