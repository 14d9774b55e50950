/*
 * Places all variables in one array and links the unused ones into a free list through their own
 * members. GetVar takes the head and PutVar puts a variable back there, so the last one returned
 * is the next handed out. Release destroys the whole array, including variables still in use,
 * whose pointers are then invalid.
 */
#include "libs/genericlib/CVariantMng.h"

#include <new>

#include "libs/genericlib/EngineDelete.h"

namespace {
CVariantMng* g_poDefaultMng = nullptr;
}

namespace GenericLib {
CVariantMng* GetDefaultVariantMng() { return g_poDefaultMng; }
void SetDefaultVariantMng(CVariantMng* manager) { g_poDefaultMng = manager; }
}  // namespace GenericLib

bool CVariantMng::Create(uint32_t count) {
  Release();
  void* block = ORV::GMemArrayAlloc(count, sizeof(CVariant), 32, "", 0, "");
  if (!block) return false;
  m_paVars = static_cast<CVariant*>(block);
  m_uCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    CVariant* v = ::new (static_cast<void*>(m_paVars + i)) CVariant();
    // This back pointer leads CVariant::Release here instead of to the default manager.
    v->_poVarList = this;
    PutVar(v);
  }
  return true;
}

CVariant* CVariantMng::GetVar() {
  CVariant* v = m_poFree;
  if (!v) return nullptr;
  m_poFree = v->m_poNext;
  if (m_poFree) m_poFree->m_poPrev = nullptr;
  v->m_poNext = v->m_poPrev = nullptr;
  --m_uFree;
  return v;
}

void CVariantMng::PutVar(CVariant* v) {
  // A sole free variable has two null links, just like one in use; only the comparison with the
  // head tells them apart.
  if (!v || v->m_poPrev || v->m_poNext || v == m_poFree) return;  // already back
  v->Clear();
  v->m_poNextParam = nullptr;
  v->m_poNext = m_poFree;
  if (m_poFree) m_poFree->m_poPrev = v;
  m_poFree = v;
  ++m_uFree;
}

void CVariantMng::Release() {
  if (!m_paVars) return;
  for (uint32_t i = 0; i < m_uCount; ++i) m_paVars[i].~CVariant();
  EngineDeleteArray(m_paVars);
  m_paVars = nullptr;
  m_poFree = nullptr;
  m_uCount = m_uFree = 0;
}
