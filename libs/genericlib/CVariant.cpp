/*
 * Holds one tagged value at a time; each setter empties the variable through Clear before it
 * stores, so an owned value is freed by the rule of its old type. The number getters convert
 * between int and double and answer zero for other types. Release handles a whole parameter chain
 * and passes each variable to a manager.
 */
#include "libs/genericlib/CVariant.h"

#include <cstring>

#include "libs/genericlib/CVariantMng.h"
#include "libs/genericlib/EngineDelete.h"
#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/IObject.h"

using namespace GenericLib;

CVariant::~CVariant() { Clear(); }

CVariant* CVariant::GetParam(CVariant* first, int index) {
  CVariant* v = first;
  // A negative index skips the loop and is refused by the test below, even when first is valid.
  for (int i = 0; v && i < index; ++i) v = v->m_poNextParam;
  if (!v || index < 0) {
    Report("Variant", "Missing param: %i.", index);
    return nullptr;
  }
  return v;
}

int CVariant::GetInt() const {
  if (m_uType == eType_Int) return m_uValue.i;
  if (m_uType != eType_Double) return 0;
  const double d = m_uValue.d;
  // Out-of-range doubles saturate instead of converting undefined.
  if (!(d == d)) return 0;
  // Only values strictly between the two limits reach the cast, which drops the fraction: -2.9
  // gives -2.
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}

double CVariant::GetDouble() const {
  if (m_uType == eType_Double) return m_uValue.d;
  if (m_uType == eType_Int) return m_uValue.i;
  return 0.0;
}

const char* CVariant::GetText() const { return m_uType == eType_Text ? static_cast<const char*>(m_uValue.p) : nullptr; }

void CVariant::SetInt(int value) {
  Clear();
  m_uType = eType_Int;
  m_uValue.i = value;
}

void CVariant::SetDouble(double value) {
  Clear();
  m_uType = eType_Double;
  m_uValue.d = value;
}

// text must not be this variable's own text, which Clear frees before the copy. After a failure
// the variable is empty.
bool CVariant::SetText(const char* text) {
  Clear();
  if (!text) return false;
  const size_t n = std::strlen(text) + 1;
  char* copy = EngineNewArray<char>(n);
  if (!copy) return false;
  std::memcpy(copy, text, n);
  m_uType = eType_Text;
  m_uValue.p = copy;
  m_bOwnsValue = 1;
  return true;
}

void CVariant::SetBuffer(void* first, bool owned) {
  Clear();
  m_uType = eType_Buffer;
  m_uValue.p = first;
  m_bOwnsValue = owned;
}

void CVariant::SetObject(IObject* object, bool owned) {
  Clear();
  m_uType = eType_Object;
  m_uValue.p = object;
  m_bOwnsValue = owned;
}

void CVariant::Clear() {
  // The ownership flag must be tested first: numbers share the union with the pointer, so its bits
  // alone prove nothing.
  if (m_bOwnsValue && m_uValue.p) {
    if (m_uType == eType_Text || m_uType == eType_Buffer)
      EngineDeleteArray(m_uValue.p);
    else if (m_uType == eType_Object)
      static_cast<IObject*>(m_uValue.p)->Release();
  }
  m_bOwnsValue = 0;
  m_uType = eType_Empty;
  m_uValue.p = nullptr;
}

void CVariant::Release() {
  // The chain is released from its end, without recursion.
  while (m_poNextParam) {
    // Finds the last but one variable and detaches the tail before releasing it, so the nested
    // call sees no successor. A chain A, B, C goes back as C, B, A.
    CVariant* last = this;
    while (last->m_poNextParam->m_poNextParam) last = last->m_poNextParam;
    CVariant* tail = last->m_poNextParam;
    last->m_poNextParam = nullptr;
    tail->Release();
  }
  Clear();
  CVariantMng* owner = _poVarList ? _poVarList : GetDefaultVariantMng();
  if (!owner) {
    Report("CVariantMng Internal error", "GetVar has NULL _poVarList");
    return;
  }
  owner->PutVar(this);
}
