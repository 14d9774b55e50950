/*
 * Turns one award element into a condition and a linked list of things to give, then hands them
 * out on request. ReadXML builds the list through Append; Matches tests the condition; Give raises
 * the flag and walks the list, and the card and item entries then call back into the award
 * manager, or the cups, through their singletons. Only the given flag is serialized, since the
 * rest is read again from XML.
 */
#include "gamelib/database/unlocks/CDB_Award.h"

#include "gamelib/database/unlocks/CDB_AwardItems.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/unlocks/CDB_ShopCups.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/xmllib/XmlFile.h"

CDB_Award::~CDB_Award() {
  while (m_poFirstItem) {
    // The link has to be read before the delete, because the item's own destructor clears
    // m_poNext.
    IDB_AwardItemInterface* next = m_poFirstItem->m_poNext;
    DB::Delete(m_poFirstItem);
    m_poFirstItem = next;
  }
  m_poLastItem = nullptr;
}

void CDB_Award::Append(IDB_AwardItemInterface* item) {
  if (!item) return;
  // The tail pointer makes appending direct and keeps the items in file order, which is also the
  // order Give uses.
  if (m_poLastItem)
    m_poLastItem->m_poNext = item;
  else
    m_poFirstItem = item;
  m_poLastItem = item;
}

void CDB_Award::ReadXML(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"gamecondition")) {
      // Without a gamecondition element the kind stays 0, and Matches then refuses every
      // situation.
      m_iConditionKind = 1;
      m_oCondition.ReadXML(c);
    } else if (DB::NameIs(c, u"card")) {
      auto* card = DB::New<CDB_AwardCard>();
      if (card) card->m_iCards = DB::AttributeInt(c, u"number");
      Append(card);
    } else if (DB::NameIs(c, u"money")) {
      auto* money = DB::New<CDB_AwardMoney>();
      if (money) money->m_iAmount = DB::AttributeInt(c, u"value");
      Append(money);
    } else if (DB::NameIs(c, u"item")) {
      const char16_t* action = DB::AttributeOrEmpty(c, u"action");
      int32_t kind = GenericLib::KDwcsicmp(action, u"BUYABLE") == 0    ? CDB_AwardItem::ACTION_BUYABLE
                     : GenericLib::KDwcsicmp(action, u"UNLOCKED") == 0 ? CDB_AwardItem::ACTION_UNLOCKED
                                                                       : CDB_AwardItem::ACTION_NONE;
      if (kind == CDB_AwardItem::ACTION_NONE) continue;  // other actions refuse the item
      auto* item = DB::New<CDB_AwardItem>();
      if (!item) continue;
      item->m_iAction = kind;
      item->m_oItem.Set(DB::AttributeOrEmpty(c, u"key"));
      // Just the first child element is read as the text, whatever its name.
      if (CKD_AbsXmlElement* text = DB::FirstElement(c)) item->m_oText.ReadXML(text);
      Append(item);
    }
  }
}

void CDB_Award::Serialize(uint16_t) { SerializeGBool(&m_bGiven); }

bool CDB_Award::Matches(const CDB_GameCondition& situation) const {
  return m_iConditionKind == 1 && m_oCondition.Matches(situation);
}

void CDB_Award::Give() {
  m_bGiven = true;
  for (IDB_AwardItemInterface* i = m_poFirstItem; i; i = i->m_poNext) i->Give();
}

void CDB_AwardCard::Give() {
  if (CDB_AwardMng* awards = CDB_AwardMng::Instance()) awards->AddCards(m_iCards);
}

void CDB_AwardItem::Give() {
  if (m_oItem.IsEmpty()) return;
  CDB_AwardMng* awards = CDB_AwardMng::Instance();
  // Taking the item removes it from the loose list, so a later award with the same key no longer
  // finds it there and goes on to the cups.
  CDB_LockableItem* item = awards ? awards->TakeLooseItem(m_oItem) : nullptr;
  if (!item && CDB_ShopCups::Instance()) item = CDB_ShopCups::Instance()->FindCup(m_oItem);
  if (!item) return;
  if (m_iAction == ACTION_BUYABLE || m_iAction == ACTION_UNLOCKED) item->SetLocked(false);
}
