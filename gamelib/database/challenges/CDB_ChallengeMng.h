// CDB_ChallengeMng: the challenge list ("Data\DB_Challenges.xml") or the
// tutorial list ("Data\DB_Tutorial.xml"), categories of challenges. The
// profile carries each challenge's best medal and lock state.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_BasicManager.h"
#include "gamelib/database/challenges/CDB_ChallengeCategory.h"

class CDB_ChallengeMng : public CDB_BasicManager<CDB_ChallengeCategory> {
 public:
  static constexpr uint32_t kMaxCategories = 4;

  CDB_ChallengeMng();
  ~CDB_ChallengeMng() override;

  using CKD_SaveObj::Load;  // the save image form
  bool Load(const char* path) { return LoadByTag(path, u"Category"); }

  CDB_Challenge* GetChallenge(int32_t category, int32_t number) const;
  int32_t GetBestMedal(int32_t category, int32_t number) const;
  // Stores the medal when it beats the stored one; true when stored.
  bool SetBestMedal(int32_t category, int32_t number, int32_t medal);
  void SetLocked(int32_t category, int32_t number, bool locked);
  // Every challenge of the first four categories holds platinum, counting
  // the given challenge with medal.
  bool AllPlatinum(const CDB_Challenge* current, int32_t medal) const;

  // The category and challenge counts, then every challenge's walk; counts
  // that differ from the data fail the load.
  void Serialize(uint16_t id) override;
};
