// CDB_BasicManager: the shape of most database lists, an array of records
// and its count, filled from the children of one tag under a data file's
// root. Records are found by index or by key. A record type provides
// m_oKey and Read(element), which reads one element into it.
#pragma once

#include <cstdint>

#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

template <class T>
class CDB_BasicManager : public CKD_SaveObj {
 public:
  CDB_BasicManager() = default;
  ~CDB_BasicManager() override { Clear(); }
  CDB_BasicManager(const CDB_BasicManager&) = delete;
  CDB_BasicManager& operator=(const CDB_BasicManager&) = delete;

  // The generic load: counts the root's children named tag, allocates that
  // many default records and reads the matching children into them in
  // order. Other children are ignored. False (and an empty list) when the
  // file cannot be read or memory is short; a reload replaces the list.
  bool LoadByTag(const char* path, const char16_t* tag) {
    Clear();
    CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
    if (!doc) return false;
    CKD_AbsXmlElement* root = DB::RootOf(doc);
    uint32_t n = 0;
    for (CKD_AbsXmlElement* c = DB::FirstElement(root); c; c = DB::NextElement(c))
      if (DB::NameIs(c, tag)) ++n;
    m_poItems = DB::NewArray<T>(n);
    if (m_poItems) {
      for (CKD_AbsXmlElement* c = DB::FirstElement(root); c && m_uCount < n; c = DB::NextElement(c))
        if (DB::NameIs(c, tag)) m_poItems[m_uCount++].Read(c);
    }
    DB::CloseDocument(doc);
    return n == 0 || m_poItems != nullptr;
  }

  void Clear() {
    DB::DeleteArray(m_poItems);
    m_uCount = 0;
  }

  uint32_t GetCount() const { return m_uCount; }
  // Null when the index is not below the count.
  T* GetItem(uint32_t index) const { return index < m_uCount ? &m_poItems[index] : nullptr; }
  // The first record with the key; null when none has it.
  T* FindById(const SDB_Key& key) const {
    for (uint32_t i = 0; i < m_uCount; ++i)
      if (m_poItems[i].m_oKey == key) return &m_poItems[i];
    return nullptr;
  }
  T* FindByKey(const char* name) const { return FindById(SDB_Key(name)); }
  // The position of a record of this list; -1 for any other object.
  int32_t IndexOf(const T* item) const {
    for (uint32_t i = 0; i < m_uCount; ++i)
      if (&m_poItems[i] == item) return static_cast<int32_t>(i);
    return -1;
  }

  void Serialize(uint16_t) override {}

  T* m_poItems = nullptr;
  uint32_t m_uCount = 0;
};
