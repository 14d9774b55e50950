// CDB_ShopSection: one list of media items of a shop section (the umbrella
// pictures, the race pictures, the legends' videos...) with the category
// name the extras menu shows above it. Every item gets the section's item
// type before it is read.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"

template <class T>
struct CDB_ShopList {
  CDB_ShopList() = default;
  ~CDB_ShopList() { DB::DeleteArray(m_poItems); }
  CDB_ShopList(const CDB_ShopList&) = delete;
  CDB_ShopList& operator=(const CDB_ShopList&) = delete;

  // Every child of section named tag, in order.
  void Read(CKD_AbsXmlElement* section, const char16_t* tag, int32_t itemType) {
    DB::DeleteArray(m_poItems);
    m_uCount = 0;
    uint32_t n = 0;
    for (CKD_AbsXmlElement* c = DB::FirstElement(section); c; c = DB::NextElement(c))
      if (DB::NameIs(c, tag)) ++n;
    m_poItems = DB::NewArray<T>(n);
    if (!m_poItems) return;
    for (CKD_AbsXmlElement* c = DB::FirstElement(section); c && m_uCount < n; c = DB::NextElement(c)) {
      if (!DB::NameIs(c, tag)) continue;
      m_poItems[m_uCount].m_iItemType = itemType;
      m_poItems[m_uCount++].ReadItem(c);
    }
  }
  T* Get(uint32_t i) const { return i < m_uCount ? &m_poItems[i] : nullptr; }
  // Stores the new flag of item i (nothing for an index past the list).
  void SetNew(uint32_t i, bool flag) {
    if (T* item = Get(i)) item->m_bNew = flag;
  }

  T* m_poItems = nullptr;
  uint32_t m_uCount = 0;
  CDB_TextEntry m_oCategory;
};
