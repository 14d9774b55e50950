// Application logic in the engine: an entity holds one AI, the AI holds one
// behaviour object made by a behaviour plug-in module. The behaviours manager
// loads such a module by name from its working directory and binds its two
// C exports, CreateInterface and DestroyInterface.
#pragma once

#include <cstdint>

#include "orv/Manager.h"
#include "orv/Memory.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class CEngine;

// 1 success, -1 failure; CEntity::Update answers 0 without an AI.
enum eEntityResult : int32_t { eEntityResult_Failure = -1, eEntityResult_NoAI = 0, eEntityResult_Success = 1 };
enum eAIResult : int32_t { eAIResult_Failure = -1, eAIResult_Success = 1 };

// The object a behaviour plug-in makes. Declared by the engine, implemented
// by the plug-in; the engine calls Update once per frame while IsEnabled.
class IBehaviourBase : public Object {
 public:
  // 1 success.
  virtual int32_t Init(CEngine* engine) = 0;
  virtual int32_t Update(float time, float elapsed) = 0;
  virtual int32_t Terminate() = 0;
  // A named auxiliary interface in *out; 0 when the name is not known.
  virtual int32_t GetInterface(const char* name, void** out) = 0;
  virtual void SetEngine(CEngine* engine) { m_pEngine = engine; }
  virtual void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  virtual bool IsEnabled() const { return m_bEnabled; }

  IAllocator* GetAllocator() const { return m_pAllocator; }
  CEngine* GetEngine() const { return m_pEngine; }

 protected:
  explicit IBehaviourBase(IAllocator* allocator) : m_pAllocator(allocator), m_bEnabled(true), m_pEngine(nullptr) {}

  IAllocator* m_pAllocator;  // the one handed to CreateInterface
  bool m_bEnabled;
  CEngine* m_pEngine;
};

// The plug-in's exports (C linkage, looked up by name).
extern "C" {
// Makes the behaviour object with one reference in *out (null when it cannot).
typedef bool (*PFN_CreateInterface)(IBehaviourBase** out, IAllocator* allocator);
// Drops one reference of *object and sets the pointer to null.
typedef void (*PFN_DestroyInterface)(IBehaviourBase** object);
}

// A loaded module shared by the behaviour records made from it: unloaded when
// the last record goes.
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

class ORV_API CAIBase : public Object {
 public:
  CAIBase();
  ~CAIBase() override;

  void SetName(const TString<char>& name) { m_sName = name; }
  const TString<char>& GetName() const { return m_sName; }
  // Takes a reference to the new behaviour, then drops the old one.
  void SetBehaviour(IBehaviourBase* behaviour);
  IBehaviourBase* GetBehaviour() const { return m_pBehaviour; }

  eAIResult Init(CEngine* engine);
  // 1 without calling the behaviour when it is disabled; otherwise 1 when the
  // behaviour's Update answered 1, else -1 (also when there is no behaviour).
  eAIResult Update(float& time, float& elapsed);
  eAIResult Terminate();

 private:
  TString<char> m_sName;
  IBehaviourBase* m_pBehaviour;
};

class ORV_API CEntity : public Object {
 public:
  CEntity();
  ~CEntity() override;

  void SetName(const TString<char>& name) { m_sName = name; }
  const TString<char>& GetName() const { return m_sName; }
  // Takes a reference to the new AI, then drops the old one.
  void SetAI(CAIBase* ai);
  CAIBase* GetAI() const { return m_pAI; }
  // The AI's Update, or 0 without an AI.
  eEntityResult Update(float& time, float& elapsed);

 private:
  CAIBase* m_pAI;
  TString<char> m_sName;
};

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

class ORV_API CAIManager : public TManager<CAIBase> {
 public:
  CAIManager();
  CAIManager(const CAIManager& other) = default;
  CAIManager& operator=(const CAIManager& other) = default;
  ~CAIManager() override;
  // A new AI with one reference owned by the caller; null when out of memory.
  static CAIBase* Create();
  void SetWorkingDirectory(const TString<char>& directory) { m_sWorkingDirectory = directory; }
  const TString<char>& GetWorkingDirectory() const { return m_sWorkingDirectory; }

 private:
  TString<char> m_sWorkingDirectory;
};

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
