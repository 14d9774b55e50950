/*
 * Sets each reset flag to 1 when its attribute is "yes" in any letter case, and to 0 for any other
 * value.
 */
#include "gamelib/database/unlocks/DB_Achievement.h"

#include "gamelib/database/master/DBReaders.h"
#include "libs/genericlib/KDWideString.h"

void DB_Achievement::ReadResetFlags(CKD_AbsXmlElement* element) {
  m_uResetWeekEnd = GenericLib::KDwcsicmp(DB::AttributeOrEmpty(element, u"ResetWeekEnd"), u"yes") == 0;
  m_uResetChampionship = GenericLib::KDwcsicmp(DB::AttributeOrEmpty(element, u"ResetChampionship"), u"yes") == 0;
}
