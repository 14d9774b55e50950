// DB_Achievement: a goal tested after every race against the race summary,
// or, for the special goals, against named events of the menus. The three
// kinds (simple, composed, special) derive it; their progress travels in the
// profile.
#pragma once

#include <cstdint>

#include "gamelib/database/unlocks/SDB_RaceSummary.h"
#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

class DB_Achievement : public CKD_SaveObj {
 public:
  virtual void OnWeekEndReset() {
    if (m_uResetWeekEnd) Reset();
  }
  virtual void OnChampionshipReset() {
    if (m_uResetChampionship) Reset();
  }
  virtual void Update(const SDB_RaceSummary& summary) = 0;
  virtual bool IsAchieved() const = 0;
  virtual void ReadXML(CKD_AbsXmlElement* element) = 0;
  virtual void Reset() = 0;
  virtual void OnSpecialEvent(int32_t /*id*/) {}
  virtual void AfterLoad() {}

  int32_t m_iId = 0;  // never given by the data
  uint8_t m_uReport = 0;
  uint8_t m_uResetWeekEnd = 0;
  uint8_t m_uResetChampionship = 0;

 protected:
  // "ResetWeekEnd" and "ResetChampionship" ("yes" sets them).
  void ReadResetFlags(CKD_AbsXmlElement* element);
};
