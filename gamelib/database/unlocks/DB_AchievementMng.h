// DB_AchievementMng: the achievements of "Data\DB_Achievements.xml" in file
// order (at most 500), the summary of the race that just ended, and the
// evaluation the game flow runs after every race: every achievement, or
// only the six that make sense for a race left early. Special events of
// the menus reach the special achievements. The progress is walked in the
// profile.
#pragma once

#include <cstdint>

#include "gamelib/database/unlocks/SDB_RaceSummary.h"
#include "gamelib/files/saves/SaveObj.h"

class DB_Achievement;

class DB_AchievementMng : public CKD_SaveObj {
 public:
  static constexpr uint32_t kMaxAchievements = 500;
  static constexpr uint32_t kMaxAchieved = 50;

  DB_AchievementMng();
  ~DB_AchievementMng() override;
  DB_AchievementMng(const DB_AchievementMng&) = delete;
  DB_AchievementMng& operator=(const DB_AchievementMng&) = delete;
  static DB_AchievementMng* Instance();

  // False when the file cannot be read; reading stops at 500.
  bool Load(const char* path);
  using CKD_SaveObj::Load;  // the save image form
  // The selection, mode, positions, realism and cups of the race that just
  // ended.
  void CollectRaceSummary();
  void SetChampionshipFlags();
  // The measured fields, from the race that ends (IKD_RaceSide).
  void CollectRaceMeasures();
  // Every achievement, or only the restricted ones; clears the flag.
  void EvaluateAll();
  void CollectAchieved();
  void SpecialEvent(int32_t id);
  void OnWeekEndReset();
  void OnChampionshipReset();
  // The profile (0): every achievement's walk in file order.
  void Serialize(uint16_t id) override;

  uint32_t GetCount() const { return m_uCount; }
  DB_Achievement* GetItem(uint32_t i) const { return i < m_uCount ? m_apoItems[i] : nullptr; }

  SDB_RaceSummary m_oSummary;
  uint8_t m_uRestricted = 0;  // the race was left before its end
  int32_t m_aiAchieved[kMaxAchieved] = {};
  uint32_t m_uAchieved = 0;

 private:
  void Clear();
  DB_Achievement* m_apoItems[kMaxAchievements] = {};
  uint32_t m_uCount = 0;
};
