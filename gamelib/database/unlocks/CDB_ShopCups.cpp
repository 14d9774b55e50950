/*
 * Fills a fixed array of cups from XML, then finds, unlocks and saves them by key or position. The
 * latest object constructed is the one Instance returns.
 */
#include "gamelib/database/unlocks/CDB_ShopCups.h"

#include "gamelib/database/master/DBReaders.h"

namespace {
CDB_ShopCups* s_poShopCups = nullptr;
}

CDB_ShopCups::CDB_ShopCups() { s_poShopCups = this; }
CDB_ShopCups::~CDB_ShopCups() {
  if (s_poShopCups == this) s_poShopCups = nullptr;
}
CDB_ShopCups* CDB_ShopCups::Instance() { return s_poShopCups; }

void CDB_ShopCups::ReadXML(CKD_AbsXmlElement* element) {
  m_uCount = 0;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c && m_uCount < kCups; c = DB::NextElement(c)) {
    if (!DB::NameIs(c, u"Cup")) continue;
    CDB_Cup& cup = m_aoCups[m_uCount];
    // The result is not used: a cup whose read stopped early still takes its place, so the indices
    // follow file order.
    cup.ReadItem(c);
    cup.m_iIndex = cup.m_iIndex2 = static_cast<int32_t>(m_uCount);
    ++m_uCount;
  }
}

CDB_Cup* CDB_ShopCups::FindCup(const SDB_Key& key) {
  if (key.IsEmpty()) return nullptr;  // the key of every unused place
  for (CDB_Cup& c : m_aoCups)
    if (c.m_oKey == key) return &c;
  return nullptr;
}

bool CDB_ShopCups::UnlockCup(const SDB_Key& key) {
  CDB_Cup* cup = FindCup(key);
  if (!cup) return false;
  if (cup->m_bLocked) cup->SetLocked(false);
  return true;
}

// Walks all 16 places, not just m_uCount, so the number of objects walked does not depend on the
// XML.
void CDB_ShopCups::Serialize(uint16_t id) {
  for (CDB_Cup& c : m_aoCups) SerializeObj(&c, id);
}
