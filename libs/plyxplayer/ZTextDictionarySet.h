// CKD_ZTextDictionarySet: the player's five global text dictionaries, filled
// in loading order at start-up (Common, CommonMenu, CommonExtra,
// CommonExtraMenu, Credits). A key is looked up slot by slot; the first
// real string wins. The set that the player owns is also the process's
// current set, which the text entries' formatting routines (weekday names,
// unit names, compound texts) read.
#pragma once

#include <cstdint>

class CKD_ZTextDictionary;

class CKD_ZTextDictionarySet {
 public:
  static constexpr int kSlots = 5;

  CKD_ZTextDictionarySet() = default;
  // A set made current at construction stays so until it is destroyed.
  explicit CKD_ZTextDictionarySet(bool makeCurrent) {
    if (makeCurrent) SetCurrent(this);
  }
  ~CKD_ZTextDictionarySet();
  CKD_ZTextDictionarySet(const CKD_ZTextDictionarySet&) = delete;
  CKD_ZTextDictionarySet& operator=(const CKD_ZTextDictionarySet&) = delete;

  // Into the first free slot, unless a slot already holds a dictionary of
  // that name (compared up to its first '.'); a sixth is ignored.
  void LoadTextDictionary(const char* name);
  // Takes an already loaded dictionary into the first free slot (tests and
  // tools); false (and the dictionary freed) when all slots are filled.
  bool AddDictionary(CKD_ZTextDictionary* dictionary);
  const char16_t* GetText(uint32_t key, unsigned column) const;
  bool HasText(uint32_t key, unsigned column) const;
  // Each filled slot, from the last to the first, is read again from its
  // stored name; a failed reload empties the slot.
  void ReloadTextDictionaries();
  void FreeAll();
  CKD_ZTextDictionary* GetSlot(int i) const { return (i >= 0 && i < kSlots) ? m_apSlots[i] : nullptr; }

  static CKD_ZTextDictionarySet* Current();
  static void SetCurrent(CKD_ZTextDictionarySet* set);
  // The current set's text, "#UNDEF#" without one.
  static const char16_t* CurrentText(uint32_t key, unsigned column);

 private:
  CKD_ZTextDictionary* m_apSlots[kSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};
