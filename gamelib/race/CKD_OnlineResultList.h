// CKD_OnlineResultList: the final results of an online race as the race
// hands them to the online race kind at its end (KD_GetOnlineResults). The
// online race fills it from what the peers agreed; the list keeps at most
// one result per player of a match and refuses what does not fit. The race
// owns one and installs it while an online race runs.
#pragma once

#include <cstdint>

#include "gamelib/database/online/CDB_OLQuickRace.h"

class CKD_OnlineResultList : public IKD_OnlineResults {
 public:
  static constexpr int32_t kMaxResults = CDB_OLQuickRace::kPlayers;

  CKD_OnlineResultList() = default;
  ~CKD_OnlineResultList() override;
  CKD_OnlineResultList(const CKD_OnlineResultList&) = delete;
  CKD_OnlineResultList& operator=(const CKD_OnlineResultList&) = delete;

  // Makes it the results the online race kind reads; Uninstall only undoes
  // its own installation.
  void Install() { KD_SetOnlineResults(this); }
  void Uninstall();
  // Replaces the list; results beyond kMaxResults are dropped, a null list
  // or a negative count leaves it empty. Answers how many were kept.
  int32_t SetResults(const SKD_OnlineResult* results, int32_t count);
  void Clear() { m_iCount = 0; }

  int32_t GetResultCount() const override { return m_iCount; }
  // False (out untouched) for an index outside the list or a null out.
  bool GetResult(int32_t index, SKD_OnlineResult* out) const override;

 private:
  SKD_OnlineResult m_aoResults[kMaxResults];
  int32_t m_iCount = 0;
};
