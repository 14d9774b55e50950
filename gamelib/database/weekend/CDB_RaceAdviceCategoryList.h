// The race-advice categories of "Data\DB_Advices.xml": each category
// ("Weather", "Rider", "Bike Status", "Track Tips", ...) holds its advice
// definitions, a text, and how often (minutes) and how likely (percent) the
// race draws one of its advices by itself. Registered in manager slot 4.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"

class CKD_AbsXmlElement;

struct SDB_AdviceDefinition {
  SDB_Key m_oKey;
  CDB_TextEntry m_oText;
  CDB_TextEntry m_oDescription;  // its row selects one of the texts
  uint8_t m_uTextCount = 0;
  int32_t m_iShowMode = 0;       // ONE_SHOW, ONE_SESSION, ENTIRE_WEEKEND
  int32_t m_iRepeatPolicy = 0;   // ALLOWED, DELETE_OLD, FLAG_READED_OLD
};

struct SDB_AdviceCategory {
  SDB_AdviceCategory() = default;
  ~SDB_AdviceCategory();
  SDB_AdviceCategory(const SDB_AdviceCategory&) = delete;
  SDB_AdviceCategory& operator=(const SDB_AdviceCategory&) = delete;
  void ReadXML(CKD_AbsXmlElement* element);
  const SDB_AdviceDefinition* Find(const SDB_Key& key) const;

  uint32_t m_uAdviceCount = 0;
  SDB_AdviceDefinition* m_poAdvices = nullptr;
  SDB_Key m_oKey;
  CDB_TextEntry m_oText;
  uint8_t m_uFrequency = 0;    // minutes, 0: never drawn by the timers
  uint8_t m_uProbability = 0;  // percent
};

class CDB_RaceAdviceCategoryList {
 public:
  CDB_RaceAdviceCategoryList();
  ~CDB_RaceAdviceCategoryList();
  CDB_RaceAdviceCategoryList(const CDB_RaceAdviceCategoryList&) = delete;
  CDB_RaceAdviceCategoryList& operator=(const CDB_RaceAdviceCategoryList&) = delete;

  bool Load(const char* path);
  const SDB_AdviceCategory* FindCategory(const SDB_Key& key) const;
  const SDB_AdviceDefinition* FindAdviceDefinition(const SDB_Key& category, const SDB_Key& advice) const;
  uint32_t GetCount() const { return m_uCount; }
  const SDB_AdviceCategory& Get(uint32_t i) const { return m_poCategories[i]; }

  static CDB_RaceAdviceCategoryList* Instance();

 private:
  uint32_t m_uCount = 0;
  SDB_AdviceCategory* m_poCategories = nullptr;
};
