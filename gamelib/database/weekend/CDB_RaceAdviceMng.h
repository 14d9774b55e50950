// CDB_RaceAdviceMng: the queue of advices the engineer pages show. The
// weekend, the race and the technical meeting push advices by category and
// advice key; each definition says what a new push does to the copies
// already queued. Timed categories are drawn by the race clock. The queue is
// saved with weekend and championship saves (categories 1 and 2); it holds
// at most 255 advices, since the saved count is one byte.
#pragma once

#include <cstdint>

#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

class CDB_RaceAdvice;

class CDB_RaceAdviceMng : public CKD_SaveObj {
 public:
  static constexpr uint32_t kMaxQueued = 255;

  CDB_RaceAdviceMng();
  ~CDB_RaceAdviceMng() override;

  // The process-wide manager, created on the first call.
  static CDB_RaceAdviceMng* GetInstance();
  // Frees the instance (module shutdown); the next GetInstance makes a new one.
  static void DestroyInstance();
  // The manager when it exists, without creating it.
  static CDB_RaceAdviceMng* Existing();

  // Sizes the per-category keys and timers to the category list (timers 0,
  // so every timed category is drawn at the first update).
  void BindCategories();
  // The advice pushed, null when the category or advice is unknown. A row
  // below 0 is drawn at random; a row beyond the texts shows text 0.
  CDB_RaceAdvice* PushAdvice(float time, const SDB_Key& category, const SDB_Key& advice, int32_t row);
  CDB_RaceAdvice* PushAdvice(const SDB_Key& category, const SDB_Key& advice, int32_t row) {
    return PushAdvice(0.0f, category, advice, row);
  }
  void UpdateTimers(float dt);
  void SelectAdvice(uint32_t index);
  void RemoveByShowMode(int32_t mode);
  void RemoveAdvice(CDB_RaceAdvice* advice);
  // Stable: 0 by session then time; 1 by category text, session, time.
  void SortQueue(int32_t mode);
  void Clear();
  void Serialize(uint16_t id) override;

  uint32_t GetCount() const { return m_uCount; }
  CDB_RaceAdvice* GetAdvice(uint32_t i) const { return i < m_uCount ? m_apoQueue[i] : nullptr; }
  CDB_RaceAdvice* GetSelected() const { return m_poSelected; }
  void SetSeed(int32_t seed) { m_iSeed = seed; }
  float GetTimer(uint32_t category) const { return category < m_uCategoryCount ? m_pfTimers[category] : 0.0f; }

 private:
  void RemoveAt(uint32_t i);

  CDB_RaceAdvice* m_apoQueue[kMaxQueued] = {};
  uint32_t m_uCount = 0;
  uint8_t m_uSavedCount = 0;
  int32_t* m_piCategoryKeys = nullptr;
  float* m_pfTimers = nullptr;
  uint32_t m_uCategoryCount = 0;
  CDB_RaceAdvice* m_poSelected = nullptr;
  int32_t m_iSeed = 0;
};
