/*
 * Stores a weekday as its index in a word table and serializes that index.
 */
#include "gamelib/database/CDB_Weekday.h"

#include "gamelib/database/DBReaders.h"
#include "gamelib/database/DBTypes.h"

void CDB_Weekday::ReadXML(CKD_AbsXmlElement* element) {
  DB::FindEnumWord(DB::kWeekdayWords, DB::FirstChildText(element), &m_iWeekday);
}

void CDB_Weekday::Serialize(uint16_t) { SerializeGInt32(&m_iWeekday); }
