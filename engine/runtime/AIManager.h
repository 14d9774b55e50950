// ORV::CAIManager: the AIs of the application's entities.
#pragma once

#include "engine/runtime/AIBase.h"
#include "orv/Manager.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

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

}  // namespace ORV
