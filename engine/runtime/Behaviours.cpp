/*
 * Loads plug-in modules by name, makes behaviour objects through their exports and drives those
 * objects from entities. An update passes from an entity to its AI and on to the AI's behaviour,
 * and each level turns the answer into its own result code. Records made under the same module
 * name share one counted module, which is unloaded when the count falls to zero. A behaviour's
 * code lives in that module, so its holders must let go first; CEntityManager keeps that order at
 * shutdown.
 */
#include "engine/runtime/Behaviours.h"

#include "pl/module.h"

namespace ORV {

// This count is separate from the records' own reference counts. Three records of one name give 3
// users, and destroying them takes it to 2, 1 and 0, where the module is unloaded; a HoldModule
// call adds one more user.
struct SBehaviourModule {
  pl::Module* module;
  int32_t users;  // behaviour records using the module
};

namespace {

// The count starts at one for the record about to own the share. On null the module is still
// loaded and remains the caller's to unload.
SBehaviourModule* NewModuleShare(pl::Module* module) {
  SBehaviourModule* share = GMemNew<SBehaviourModule>(gmem, __FILE__, __LINE__, __func__);
  if (!share) return nullptr;
  share->module = module;
  share->users = 1;
  return share;
}

void ReleaseModuleShare(SBehaviourModule* share) {
  if (!share) return;
  // The atomic call answers the new value, so when several threads release at once just one of
  // them sees zero and unloads.
  if (__atomic_sub_fetch(&share->users, 1, __ATOMIC_SEQ_CST) != 0) return;
  pl::ModuleUnload(share->module);
  GMemDelete(gmem, share);
}

}  // namespace

// ---------------------------------------------------------------- CBehaviour

CBehaviour::CBehaviour()
    : m_pInterface(nullptr), m_pfnCreate(nullptr), m_pfnDestroy(nullptr), m_pModule(nullptr) {}

CBehaviour::~CBehaviour() {
  if (m_pModule) {
    // The destroy function is code inside the module, so it has to run before the share is
    // released. The interface is null when the create call made no object.
    if (m_pInterface && m_pfnDestroy) m_pfnDestroy(&m_pInterface);
    m_pInterface = nullptr;
    ReleaseModuleShare(m_pModule);
    m_pModule = nullptr;
  }
}

// ---------------------------------------------------------------- CAIBase

CAIBase::CAIBase() : m_pBehaviour(nullptr) {}

CAIBase::~CAIBase() { ReleaseAndClear(m_pBehaviour); }

void CAIBase::SetBehaviour(IBehaviourBase* behaviour) {
  // Taking the new reference first matters when the same behaviour is set again: a count of 1 goes
  // to 2 and back to 1 instead of touching 0.
  if (behaviour) behaviour->AddRef();
  IBehaviourBase* old = m_pBehaviour;
  m_pBehaviour = behaviour;
  if (old) old->Release();
}

eAIResult CAIBase::Init(CEngine* engine) {
  return m_pBehaviour && m_pBehaviour->Init(engine) == 1 ? eAIResult_Success : eAIResult_Failure;
}

eAIResult CAIBase::Update(float& time, float& elapsed) {
  if (!m_pBehaviour) return eAIResult_Failure;
  // A disabled behaviour counts as success, so CEntity::Update does not report it as a failure.
  if (!m_pBehaviour->IsEnabled()) return eAIResult_Success;
  return m_pBehaviour->Update(time, elapsed) == 1 ? eAIResult_Success : eAIResult_Failure;
}

eAIResult CAIBase::Terminate() {
  return m_pBehaviour && m_pBehaviour->Terminate() == 1 ? eAIResult_Success : eAIResult_Failure;
}

// ---------------------------------------------------------------- CEntity

CEntity::CEntity() : m_pAI(nullptr) {}

CEntity::~CEntity() { ReleaseAndClear(m_pAI); }

void CEntity::SetAI(CAIBase* ai) {
  if (ai) ai->AddRef();
  CAIBase* old = m_pAI;
  m_pAI = ai;
  if (old) old->Release();
}

eEntityResult CEntity::Update(float& time, float& elapsed) {
  if (!m_pAI) return eEntityResult_NoAI;
  return m_pAI->Update(time, elapsed) == eAIResult_Success ? eEntityResult_Success : eEntityResult_Failure;
}

// ---------------------------------------------------------------- behaviours manager

CBehavioursManager::CBehavioursManager() : m_sWorkingDirectory("./"), m_pAllocator(nullptr) {}

CBehavioursManager::~CBehavioursManager() {}

CBehaviour* CBehavioursManager::FindByName(const TString<char>& name) const {
  // Names may repeat, because LoadBehaviour appends a new record on each successful call; the
  // earliest one wins.
  for (unsigned i = 0; i < m_objects.size(); ++i)
    if (m_objects[i] && m_objects[i]->m_sName == name) return m_objects[i];
  return nullptr;
}

TString<char> CBehavioursManager::GetModulePath(const TString<char>& name) const {
  // The directory is joined as it stands, so it needs its own trailing slash: "plugins/" and "foo"
  // give "plugins/libfoo.so".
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
      // The new record needs its own place in the count because its destructor drops one.
      __atomic_add_fetch(&existing->m_pModule->users, 1, __ATOMIC_SEQ_CST);
      record->m_pModule = existing->m_pModule;
    }
    record->m_pfnCreate = existing->m_pfnCreate;
    record->m_pfnDestroy = existing->m_pfnDestroy;
    record->m_sName = name;
    // A create call that leaves the interface null does not stop the record from being added, so
    // callers have to check GetInterface.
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
    // Reached when an export is missing or the share could not be allocated. The record's module
    // pointer is still null in both cases, so releasing the record below does not unload the
    // module a second time.
    pl::ModuleUnload(module);
  }
  record->Release();
  return nullptr;
}

// The hold is one more user in the shared count, so each successful call needs one matching
// ReleaseModuleHold.
SBehaviourModule* CBehavioursManager::HoldModule(const CBehaviour* record) {
  if (!record || !record->m_pModule) return nullptr;
  __atomic_add_fetch(&record->m_pModule->users, 1, __ATOMIC_SEQ_CST);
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

// ---------------------------------------------------------------- AI and entity managers

CAIManager::CAIManager() : m_sWorkingDirectory("./") {}
CAIManager::~CAIManager() {}

// The new AI is not put in any manager; the caller adds it, unlike CBehavioursManager::Create,
// which adds its record itself.
CAIBase* CAIManager::Create() { return GMemNew<CAIBase>(gmem, __FILE__, __LINE__, __func__); }

CEntityManager::CEntityManager() : m_sWorkingDirectory("./") {}

// The members would go in the opposite order: behaviour records (and their
// modules) first, while the AIs still hold behaviour objects whose code and
// deallocator live in those modules.
CEntityManager::~CEntityManager() {
  RemoveAll();
  m_oAIs.RemoveAll();
  m_oBehaviours.RemoveAll();
}

CEntity* CEntityManager::Create() { return GMemNew<CEntity>(gmem, __FILE__, __LINE__, __func__); }

bool CEntityManager::Terminate() {
  RemoveAll();
  m_oAIs.RemoveAll();
  // The AIs have let go by now, but each record still has its own reference to its behaviour, so
  // Terminate can be called before RemoveAll drops the records and their modules.
  for (unsigned i = 0; i < m_oBehaviours.GetSize(); ++i) {
    IBehaviourBase* behaviour = m_oBehaviours.GetAt(i)->GetInterface();
    if (behaviour) behaviour->Terminate();
  }
  m_oBehaviours.RemoveAll();
  return true;
}

}  // namespace ORV
