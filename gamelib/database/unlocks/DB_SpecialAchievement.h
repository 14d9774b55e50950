// DB_SpecialAchievement: a goal reached by a named event of the menus: the
// credits watched (0), a telemetry lap loaded (1), every deck complete (2).
#pragma once

#include "gamelib/database/unlocks/DB_Achievement.h"

class DB_SpecialAchievement : public DB_Achievement {
 public:
  enum ESpecial : int32_t { CREDITS = 0, TELEMETRY = 1, DECKS = 2 };
  void Update(const SDB_RaceSummary&) override {}
  bool IsAchieved() const override { return m_uAchieved != 0; }
  void ReadXML(CKD_AbsXmlElement* element) override;
  void Reset() override { m_uAchieved = 0; }
  void OnSpecialEvent(int32_t id) override {
    if (id == m_iSpecialId) m_uAchieved = 1;
  }
  void Serialize(uint16_t id) override;

  int32_t m_iSpecialId = CREDITS;
  uint8_t m_uAchieved = 0;
};
