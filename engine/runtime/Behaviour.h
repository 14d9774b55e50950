// ORV::CBehaviour: the record of one loaded behaviour plug-in: its name,
// the behaviour object its module made, the module's two exports and the
// share of the module, which stays loaded while a record made from it lives.
#pragma once

#include "engine/runtime/IBehaviourBase.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

struct SBehaviourModule;

// The record of one loaded plug-in.
class ORV_API CBehaviour : public Object {
 public:
  CBehaviour();
  // Destroys the interface through the module's DestroyInterface, then lets
  // go of the module.
  ~CBehaviour() override;

  const TString<char>& GetName() const { return m_sName; }
  IBehaviourBase* GetInterface() const { return m_pInterface; }
  PFN_CreateInterface GetCreateEntry() const { return m_pfnCreate; }
  PFN_DestroyInterface GetDestroyEntry() const { return m_pfnDestroy; }
  bool HasModule() const { return m_pModule != nullptr; }

 private:
  friend class CBehavioursManager;
  TString<char> m_sName;  // module name without extension
  IBehaviourBase* m_pInterface;
  PFN_CreateInterface m_pfnCreate;
  PFN_DestroyInterface m_pfnDestroy;
  SBehaviourModule* m_pModule;
};

}  // namespace ORV
