// Tweakable parameters: named parameters in named groups inside one
// process-wide registry. Every parameter reaches its live value through a
// value handler it does not own. When the process ends, the registry writes
// every value to "Params.txt".
#pragma once

#include <cstdint>

#include "orv/GVariant.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/ParamHandler.h"
#include "orv/TString.h"
#include "orv/Thread.h"

namespace ORV {

class ORV_API GFunctor {
 public:
  virtual ~GFunctor() {}
  virtual void operator()() = 0;
};

class ORV_API GParam {
 public:
  GParam() {}
  GParam(const TString<char>& name, bool readOnly, GParamHandler* handler)
      : m_strName(name), m_bReadOnly(readOnly), m_pHandler(handler) {}
  GVariant GetParamValue() const { return m_pHandler ? m_pHandler->GetValue() : GVariant(); }
  void SetParamValue(const GVariant& value) {
    if (!m_bReadOnly && m_pHandler) m_pHandler->SetValue(value);
  }
  TString<char> GetParamName() const { return m_strName; }
  bool IsReadOnly() const { return m_bReadOnly; }
  GParamHandler* GetHandler() const { return m_pHandler; }

 private:
  TString<char> m_strName;
  bool m_bReadOnly = false;
  GParamHandler* m_pHandler = nullptr;
};

class ORV_API GParamGroup {
 public:
  GParamGroup() {}
  GParamGroup(const TString<char>& name, uint32_t classId, GFunctor* inCB = nullptr, GFunctor* outCB = nullptr)
      : m_strName(name), m_uClassId(classId), m_pInCB(inCB), m_pOutCB(outCB) {}

  // Replaces every parameter of the same name; the new one goes to the end.
  void AddParam(const GParam& param);
  GParam* GetParam(const char* name);
  GVariant GetParamValue(const char* name);
  void SetParamValue(const char* name, const GVariant& value);
  bool RemoveParam(const char* name);

  void inCB() {
    if (m_pInCB) (*m_pInCB)();
  }
  void outCB() {
    if (m_pOutCB) (*m_pOutCB)();
  }
  void SetInCB(GFunctor* f) { m_pInCB = f; }
  void SetOutCB(GFunctor* f) { m_pOutCB = f; }
  TString<char> GetParamGroupName() const { return m_strName; }
  void SetParamGroupName(const TString<char>& name) { m_strName = name; }
  uint32_t GetClassId() const { return m_uClassId; }

  GParam* begin() { return m_aParams.begin(); }
  GParam* end() { return m_aParams.end(); }
  const GParam* begin() const { return m_aParams.begin(); }
  const GParam* end() const { return m_aParams.end(); }
  GParam& at(unsigned i) { return m_aParams[i]; }
  bool empty() const { return m_aParams.size() == 0; }
  unsigned size() const { return m_aParams.size(); }

 private:
  TString<char> m_strName;
  uint32_t m_uClassId = 0;
  CGrowableArray<GParam> m_aParams;
  GFunctor* m_pInCB = nullptr;
  GFunctor* m_pOutCB = nullptr;
};

class ORV_API ParamManager {
 public:
  static ParamManager& GetInstance();

  ParamManager();
  // Writes "Params.txt" through the file system current at that moment.
  ~ParamManager();
  ParamManager(const ParamManager&) = delete;
  ParamManager& operator=(const ParamManager&) = delete;

  void Lock() { m_oLock.Lock(); }
  void Unlock() { m_oLock.Unlock(); }

  // Appends a copy of the group, or merges its parameters into the group of
  // that name (keeping that group's class id and callbacks).
  void AddParamGroup(const GParamGroup& group);
  // The operations by group name below answer false / end() / an empty
  // value when the group does not exist.
  bool AddParam(const char* groupName, const GParam& param);
  GParamGroup* GetParamGroup(const char* name);
  GParamGroup* GetParamGroup(uint32_t classId);
  GParam* GetParam(const char* groupName, const char* paramName);
  GVariant GetParamValue(const char* groupName, const char* paramName);
  void SetParamValue(const char* groupName, const char* paramName, const GVariant& value);
  bool RemoveParamGroup(const char* name);
  bool RemoveParamGroup(uint32_t classId);
  // Writes every group's values as text; false when the file cannot be made.
  bool SaveParams(const char* fileName) const;

  GParamGroup* begin() { return m_aGroups.begin(); }
  GParamGroup* end() { return m_aGroups.end(); }
  GParamGroup& at(unsigned i) { return m_aGroups[i]; }
  bool empty() const { return m_aGroups.size() == 0; }

 private:
  CGrowableArray<GParamGroup> m_aGroups;
  CMutex m_oLock;
};

}  // namespace ORV
