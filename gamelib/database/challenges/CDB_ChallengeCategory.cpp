/*
 * Builds a category from its element in two passes, counting the challenges to size one owned
 * array and then reading each into it.
 */
#include "gamelib/database/challenges/CDB_ChallengeCategory.h"

#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"

CDB_ChallengeCategory::~CDB_ChallengeCategory() { DB::DeleteArray(m_poChallenges); }

bool CDB_ChallengeCategory::ReadXML(CKD_AbsXmlElement* element) {
  // Dropping the old array first lets a category be read again, but pointers handed out by
  // GetChallenge do not survive it.
  DB::DeleteArray(m_poChallenges);
  m_uCount = 0;
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  CKD_AbsXmlElement* first = DB::FirstElement(element);
  if (!first || !DB::ReadText(&m_oName, first, u"Name")) return false;
  uint32_t n = 0;
  for (CKD_AbsXmlElement* c = DB::NextElement(first); c; c = DB::NextElement(c))
    if (DB::NameIs(c, u"Challenge")) ++n;
  m_poChallenges = DB::NewArray<CDB_Challenge>(n);
  if (!m_poChallenges) return n == 0;
  for (CKD_AbsXmlElement* c = DB::NextElement(first); c && m_uCount < n; c = DB::NextElement(c))
    if (DB::NameIs(c, u"Challenge")) m_poChallenges[m_uCount++].Read(c);
  return true;
}
