// CVariantMng: a fixed set of variables handed out and taken back; a
// released CVariant returns to the manager it came from. The module keeps
// one default manager for variables without one; the game installs none, so
// the manager only has to exist and tear down safely when empty.
#pragma once

#include <cstdint>

#include "libs/genericlib/CVariant.h"

class CVariantMng {
 public:
  CVariantMng() = default;
  ~CVariantMng() { Release(); }
  CVariantMng(const CVariantMng&) = delete;
  CVariantMng& operator=(const CVariantMng&) = delete;

  // Makes count variables; false when the allocator refuses.
  bool Create(uint32_t count);
  // A free variable, or null when all are out.
  CVariant* GetVar();
  void PutVar(CVariant* variable);
  uint32_t GetFreeCount() const { return m_uFree; }
  // Clears every variable and frees the array.
  void Release();

 private:
  CVariant* m_paVars = nullptr;
  uint32_t m_uCount = 0;
  CVariant* m_poFree = nullptr;
  uint32_t m_uFree = 0;
};

namespace GenericLib {

// The module's manager, used for variables without one; none unless installed.
CVariantMng* GetDefaultVariantMng();
void SetDefaultVariantMng(CVariantMng* manager);

}  // namespace GenericLib
