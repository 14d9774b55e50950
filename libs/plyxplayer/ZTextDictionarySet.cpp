/*
 * Keeps up to five dictionaries in fixed slots and answers text lookups by asking them in slot
 * order. A new dictionary goes into the first free slot, so the order of loading decides which one
 * wins when two hold the same key. The set owns what its slots hold and releases it in FreeAll. A
 * process-wide atomic pointer, which does not own its set, lets CurrentText reach one set without
 * being handed it.
 */
#include "libs/plyxplayer/ZTextDictionarySet.h"

#include <atomic>
#include <cstring>

#include "libs/plyxplayer/ZTextDictionary.h"

namespace {

std::atomic<CKD_ZTextDictionarySet*> g_poCurrentTexts{nullptr};

// Names agree up to and including their first '.', or wholly when neither
// has one (case-sensitive).
bool ZtdSameStem(const char* a, const char* b) {
  // "Common.swf" and "Common.ztd" agree at the '.', while "Common" and "Common.ztd" differ,
  // because the terminator is compared with the '.'.
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == '.' || *a == 0) return true;
  }
}

}  // namespace

CKD_ZTextDictionarySet::~CKD_ZTextDictionarySet() {
  FreeAll();
  CKD_ZTextDictionarySet* self = this;
  // Only a pointer that still names this set is cleared; a set made current later stays current.
  g_poCurrentTexts.compare_exchange_strong(self, nullptr);
}

CKD_ZTextDictionarySet* CKD_ZTextDictionarySet::Current() { return g_poCurrentTexts.load(); }
void CKD_ZTextDictionarySet::SetCurrent(CKD_ZTextDictionarySet* set) { g_poCurrentTexts.store(set); }

const char16_t* CKD_ZTextDictionarySet::CurrentText(uint32_t key, unsigned column) {
  CKD_ZTextDictionarySet* set = Current();
  return set ? set->GetText(key, column) : CKD_ZTextDictionary::Undefined();
}

void CKD_ZTextDictionarySet::FreeAll() {
  for (CKD_ZTextDictionary*& slot : m_apSlots) {
    if (slot) slot->Free();
    slot = nullptr;
  }
}

void CKD_ZTextDictionarySet::LoadTextDictionary(const char* name) {
  if (!name) return;
  for (CKD_ZTextDictionary* slot : m_apSlots)
    if (slot && slot->GetName() && ZtdSameStem(slot->GetName(), name)) return;
  for (CKD_ZTextDictionary*& slot : m_apSlots)
    if (!slot) {
      // A failed load stores null, so the slot stays free for the next name.
      slot = CKD_ZTextDictionary::Load(this, name);
      return;
    }
}

bool CKD_ZTextDictionarySet::AddDictionary(CKD_ZTextDictionary* dictionary) {
  if (!dictionary) return false;
  for (CKD_ZTextDictionary*& slot : m_apSlots)
    if (!slot) {
      slot = dictionary;
      return true;
    }
  dictionary->Free();
  return false;
}

const char16_t* CKD_ZTextDictionarySet::GetText(uint32_t key, unsigned column) const {
  const char16_t* undefined = CKD_ZTextDictionary::Undefined();
  for (CKD_ZTextDictionary* slot : m_apSlots) {
    if (!slot) continue;
    const char16_t* text = slot->GetString(key, column);
    if (text && text != undefined) return text;
  }
  return undefined;
}

bool CKD_ZTextDictionarySet::HasText(uint32_t key, unsigned column) const {
  for (CKD_ZTextDictionary* slot : m_apSlots)
    if (slot && slot->HasString(key, column)) return true;
  return false;
}

void CKD_ZTextDictionarySet::ReloadTextDictionaries() {
  for (int i = kSlots - 1; i >= 0; --i) {
    CKD_ZTextDictionary* old = m_apSlots[i];
    if (!old) continue;
    // The name belongs to old, so old is freed only after Load has read it.
    m_apSlots[i] = old->GetName() ? CKD_ZTextDictionary::Load(this, old->GetName()) : nullptr;
    old->Free();
  }
}
