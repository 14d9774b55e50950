// DB_SimpleAchievement: a goal made of conditions on one race's summary,
// reached after NOfCompletedToReach races that pass them (in a row when
// "Consecutives" is set).
#pragma once

#include "gamelib/database/unlocks/DB_Achievement.h"

class DB_SimpleAchievement : public DB_Achievement {
 public:
  enum ECondition {
    C_OPPONENTS_LEVEL, C_FINAL_POS, C_MIN_FINAL_POS, C_START_POS, C_FINAL_POS_ONLINE, C_MAX_FINAL_POS_ONLINE,
    C_WEATHER, C_TRACK, C_PILOT, C_VEHICLE, C_TEAM, C_CHALLENGE, C_AUTO_TRANSMISSION, C_ALL_CUPS, C_ALL_DECKS,
    C_SUPERPOLE, C_CHAMPIONSHIP, C_CHAMPIONSHIP_ONLINE, C_CHALLENGE_PASSED, C_TRACK_RECORD, C_SKIDS, C_WHEELIE,
    C_MIN_GAP, C_MAX_GAP, C_TIRES_DAMAGE, C_BIKE_DAMAGE, C_GAME_MODE, C_ZERO_BURNOUTS, C_CUTS, C_FALLS,
    C_CHALLENGE_MEDAL, C_REALISM_STYLE, C_COUNT
  };

  void Update(const SDB_RaceSummary& summary) override;
  bool IsAchieved() const override { return m_iCompleted == m_iTarget; }
  void ReadXML(CKD_AbsXmlElement* element) override;
  void Reset() override { m_iCompleted = 0; }
  // The completed count.
  void Serialize(uint16_t id) override;
  // Whether summary passes every condition set.
  bool Passes(const SDB_RaceSummary& summary) const;

  bool m_abSet[C_COUNT] = {};
  int32_t m_aiValue[C_COUNT] = {};  // integers, words and keys
  float m_afValue[C_COUNT] = {};    // measures
  int32_t m_iCompleted = 0;
  int32_t m_iTarget = 1;
  uint8_t m_uConsecutive = 0;
};
