// ORV::CEntityManager: the application logic of the engine. An entity
// holds one AI, the AI holds one behaviour object made by a behaviour
// plug-in module; this manager owns the entities and, through its two
// member managers, the AIs and the behaviour records, and takes them down
// in the order the modules need.
#pragma once

#include "engine/runtime/AIManager.h"
#include "engine/runtime/BehavioursManager.h"
#include "engine/runtime/Entity.h"
#include "orv/Manager.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class ORV_API CEntityManager : public TManager<CEntity> {
 public:
  CEntityManager();
  CEntityManager(const CEntityManager& other) = default;
  CEntityManager& operator=(const CEntityManager& other) = default;
  // Releases the entities, then the AIs, then the behaviour records: the
  // behaviour objects the AIs hold must go before their modules are unloaded.
  ~CEntityManager() override;
  // A new entity with one reference owned by the caller; null when out of memory.
  static CEntity* Create();
  void SetWorkingDirectory(const TString<char>& directory) { m_sWorkingDirectory = directory; }
  const TString<char>& GetWorkingDirectory() const { return m_sWorkingDirectory; }
  CBehavioursManager& GetBehavioursManager() { return m_oBehaviours; }
  CAIManager& GetAIManager() { return m_oAIs; }

  // Releases the entities and the AIs, terminates every behaviour, then
  // releases the behaviour records (unloading their modules). True.
  bool Terminate();

 private:
  CBehavioursManager m_oBehaviours;
  CAIManager m_oAIs;
  TString<char> m_sWorkingDirectory;
};

}  // namespace ORV
