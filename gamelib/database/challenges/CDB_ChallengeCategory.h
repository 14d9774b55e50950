// CDB_ChallengeCategory: a named group of challenges (the game shows at
// most four categories of five). Its element must open with "Name".
#pragma once

#include <cstdint>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/master/SDB_Key.h"

class CDB_ChallengeCategory {
 public:
  CDB_ChallengeCategory() = default;
  ~CDB_ChallengeCategory();
  CDB_ChallengeCategory(const CDB_ChallengeCategory&) = delete;
  CDB_ChallengeCategory& operator=(const CDB_ChallengeCategory&) = delete;

  // The key, the "Name" that must come first, then every "Challenge". A
  // category whose first child is not "Name" stays empty (false).
  bool ReadXML(CKD_AbsXmlElement* element);
  void Read(CKD_AbsXmlElement* element) { ReadXML(element); }

  uint32_t GetCount() const { return m_uCount; }
  CDB_Challenge* GetChallenge(uint32_t number) const { return number < m_uCount ? &m_poChallenges[number] : nullptr; }

  uint32_t m_uCount = 0;
  CDB_Challenge* m_poChallenges = nullptr;
  SDB_Key m_oKey;
  CDB_TextEntry m_oName;
};
