/*
 * Reads a weekday from its XML word and walks it as a 32-bit number for saves.
 */
#include "gamelib/database/master/CDB_Weekday.h"

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBTypes.h"

void CDB_Weekday::ReadXML(CKD_AbsXmlElement* element) {
  DB::FindEnumWord(DB::kWeekdayWords, DB::FirstChildText(element), &m_iWeekday);
}

void CDB_Weekday::Serialize(uint16_t) { SerializeGInt32(&m_iWeekday); }
