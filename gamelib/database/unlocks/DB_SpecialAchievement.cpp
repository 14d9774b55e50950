/*
 * Reads which menu event reaches the goal and saves whether it has happened; OnSpecialEvent sets
 * the flag when the matching id arrives.
 */
#include "gamelib/database/unlocks/DB_SpecialAchievement.h"

#include "gamelib/database/master/DBReaders.h"
#include "libs/genericlib/KDWideString.h"

void DB_SpecialAchievement::ReadXML(CKD_AbsXmlElement* element) {
  ReadResetFlags(element);
  const char16_t* id = DB::AttributeOrEmpty(element, u"SpecialId");
  // Must follow the order of ESpecial, as the index becomes the id. An unknown word leaves
  // m_iSpecialId unchanged.
  const char16_t* const words[] = {u"Credits", u"Telemetry", u"Decks"};
  for (int32_t i = 0; i < 3; ++i)
    if (GenericLib::KDwcsicmp(id, words[i]) == 0) m_iSpecialId = i;
}

void DB_SpecialAchievement::Serialize(uint16_t id) {
  if (id != 0) return;
  SerializeGUInt8(&m_uAchieved);
}
