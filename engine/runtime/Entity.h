// ORV::CEntity: a named thing of the application logic, driven by the one
// AI it holds.
#pragma once

#include <cstdint>

#include "engine/runtime/AIBase.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

// 1 success, -1 failure; CEntity::Update answers 0 without an AI.
enum eEntityResult : int32_t { eEntityResult_Failure = -1, eEntityResult_NoAI = 0, eEntityResult_Success = 1 };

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

}  // namespace ORV
