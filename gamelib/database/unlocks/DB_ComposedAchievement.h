// DB_ComposedAchievement: a goal reached when every one of its children
// (simple or composed, at most 50) is.
#pragma once

#include "gamelib/database/unlocks/DB_Achievement.h"

class DB_ComposedAchievement : public DB_Achievement {
 public:
  static constexpr uint32_t kMaxChildren = 50;
  ~DB_ComposedAchievement() override;
  void OnWeekEndReset() override;
  void OnChampionshipReset() override;
  void Update(const SDB_RaceSummary& summary) override;
  bool IsAchieved() const override;
  // The reset attributes, then the child elements in order; children past
  // the fiftieth are not read.
  void ReadXML(CKD_AbsXmlElement* element) override;
  void Reset() override;
  void AfterLoad() override;
  void Serialize(uint16_t id) override;

  DB_Achievement* m_apoChildren[kMaxChildren] = {};
  uint32_t m_uCount = 0;
};
