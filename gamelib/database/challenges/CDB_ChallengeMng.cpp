/*
 * Finds challenges by category and number, keeps their best medals and locks, and walks them all
 * for the save. The other lookups go through GetChallenge, which returns null for an index out of
 * range, so a bad index reads as no medal and changes nothing.
 */
#include "gamelib/database/challenges/CDB_ChallengeMng.h"

#include "gamelib/database/master/DBRegistry.h"

// Both lists register; the one built later holds the slot.
CDB_ChallengeMng::CDB_ChallengeMng() { DB::RegisterManager(DB::SLOT_CHALLENGES, this); }
CDB_ChallengeMng::~CDB_ChallengeMng() { DB::UnregisterManager(DB::SLOT_CHALLENGES, this); }

CDB_Challenge* CDB_ChallengeMng::GetChallenge(int32_t category, int32_t number) const {
  if (category < 0 || number < 0) return nullptr;
  const CDB_ChallengeCategory* c = GetItem(static_cast<uint32_t>(category));
  return c ? c->GetChallenge(static_cast<uint32_t>(number)) : nullptr;
}

int32_t CDB_ChallengeMng::GetBestMedal(int32_t category, int32_t number) const {
  const CDB_Challenge* c = GetChallenge(category, number);
  return c ? c->m_iBestMedal : CDB_Challenge::NO_MEDAL;
}

bool CDB_ChallengeMng::SetBestMedal(int32_t category, int32_t number, int32_t medal) {
  CDB_Challenge* c = GetChallenge(category, number);
  // An equal medal is not stored again, and MEDAL_NOT_SET, being 4, is refused as above platinum.
  if (!c || medal <= c->m_iBestMedal || medal > CDB_Challenge::PLATINUM) return false;
  c->m_iBestMedal = medal;
  return true;
}

void CDB_ChallengeMng::SetLocked(int32_t category, int32_t number, bool locked) {
  if (CDB_Challenge* c = GetChallenge(category, number)) c->SetLocked(locked);
}

bool CDB_ChallengeMng::AllPlatinum(const CDB_Challenge* current, int32_t medal) const {
  for (uint32_t k = 0; k < m_uCount && k < kMaxCategories; ++k) {
    const CDB_ChallengeCategory& cat = m_poItems[k];
    for (uint32_t i = 0; i < cat.GetCount(); ++i) {
      const CDB_Challenge* c = cat.GetChallenge(i);
      // The medal just won may not be in the list yet, as ScoreRun asks before Leave stores it, so
      // the better of the two counts.
      const int32_t best = c == current && medal > c->m_iBestMedal ? medal : c->m_iBestMedal;
      if (best != CDB_Challenge::PLATINUM) return false;
    }
  }
  return true;
}

void CDB_ChallengeMng::Serialize(uint16_t id) {
  if (id != 0) return;
  uint32_t categories = m_uCount;
  SerializeGUInt32(&categories);
  if (IsWriting() && categories != m_uCount) return FailPass();
  // Nothing but order ties a saved record to its challenge, so reordering the data moves medals to
  // other challenges.
  for (uint32_t k = 0; k < m_uCount; ++k) {
    CDB_ChallengeCategory& cat = m_poItems[k];
    uint32_t n = cat.GetCount();
    SerializeGUInt32(&n);
    if (IsWriting() && n != cat.GetCount()) return FailPass();
    for (uint32_t i = 0; i < cat.GetCount(); ++i) SerializeObj(cat.GetChallenge(i), id);
  }
}
