/*
 * Runs the queue of advices shown to the player. PushAdvice looks up the definition in the
 * category list, applies its repeat policy to the copies already queued and appends a new advice
 * that the queue owns. Removals go through RemoveAt, which keeps the array dense, the selection
 * valid and the saved count in step. The category timers run parallel to the category list and are
 * rebuilt by BindCategories whenever that list changes.
 */
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"

#include <algorithm>
#include <cmath>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceCategoryList.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBTypes.h"
#include "libs/genericlib/PerformanceTimer.h"
#include "libs/physics/PhysicsMath.h"

namespace {
CDB_RaceAdviceMng* s_poRaceAdviceMng = nullptr;
}

CDB_RaceAdviceMng* CDB_RaceAdviceMng::GetInstance() {
  if (!s_poRaceAdviceMng) s_poRaceAdviceMng = DB::New<CDB_RaceAdviceMng>();
  return s_poRaceAdviceMng;
}

void CDB_RaceAdviceMng::DestroyInstance() { DB::Delete(s_poRaceAdviceMng); }

CDB_RaceAdviceMng* CDB_RaceAdviceMng::Existing() { return s_poRaceAdviceMng; }

CDB_RaceAdviceMng::CDB_RaceAdviceMng() {
  m_iSeed = static_cast<int32_t>(GetCachedTimeMicroseconds());
  // Binds to a list that is already there; one loaded later calls BindCategories itself through
  // Existing().
  BindCategories();
}

CDB_RaceAdviceMng::~CDB_RaceAdviceMng() {
  Clear();
  DB::DeleteArray(m_piCategoryKeys);
  DB::DeleteArray(m_pfTimers);
  if (s_poRaceAdviceMng == this) s_poRaceAdviceMng = nullptr;
}

void CDB_RaceAdviceMng::BindCategories() {
  DB::DeleteArray(m_piCategoryKeys);
  DB::DeleteArray(m_pfTimers);
  m_uCategoryCount = 0;
  const CDB_RaceAdviceCategoryList* list = CDB_RaceAdviceCategoryList::Instance();
  uint32_t n = list ? list->GetCount() : 0;
  m_piCategoryKeys = DB::NewArray<int32_t>(n);
  m_pfTimers = DB::NewArray<float>(n);
  // Both arrays are needed together: if either is missing, both are dropped and the count stays 0,
  // so nothing indexes them.
  if (!m_piCategoryKeys || !m_pfTimers) {
    DB::DeleteArray(m_piCategoryKeys);
    DB::DeleteArray(m_pfTimers);
    return;
  }
  m_uCategoryCount = n;
  for (uint32_t i = 0; i < n; ++i) {
    m_piCategoryKeys[i] = list->Get(i).m_oKey.m_iKey;
    m_pfTimers[i] = 0.0f;
  }
}

void CDB_RaceAdviceMng::RemoveAt(uint32_t i) {
  if (i >= m_uCount) return;
  // The selection points into the queue without owning the advice, so it is dropped before the
  // object is deleted.
  if (m_poSelected == m_apoQueue[i]) m_poSelected = nullptr;
  DB::Delete(m_apoQueue[i]);
  // Closing the gap keeps the order of the rest and leaves no null among the first m_uCount
  // entries, which other loops use without checking.
  for (uint32_t j = i + 1; j < m_uCount; ++j) m_apoQueue[j - 1] = m_apoQueue[j];
  m_apoQueue[--m_uCount] = nullptr;
  m_uSavedCount = static_cast<uint8_t>(m_uCount);
}

void CDB_RaceAdviceMng::Clear() {
  while (m_uCount) RemoveAt(m_uCount - 1);
  m_poSelected = nullptr;
}

CDB_RaceAdvice* CDB_RaceAdviceMng::PushAdvice(float time, const SDB_Key& categoryKey, const SDB_Key& adviceKey,
                                              int32_t row) {
  const CDB_RaceAdviceCategoryList* list = CDB_RaceAdviceCategoryList::Instance();
  const SDB_AdviceCategory* category = list ? list->FindCategory(categoryKey) : nullptr;
  const SDB_AdviceDefinition* def = category ? category->Find(adviceKey) : nullptr;
  if (!def) return nullptr;
  // What a new push does to the queued copies of the same advice.
  for (uint32_t i = 0; i < m_uCount;) {
    CDB_RaceAdvice* a = m_apoQueue[i];
    // Copies are recognised by their title and category text entries. The advice key would not do,
    // since it is not saved and a loaded advice lacks it.
    bool same = a->m_oTitle.m_iEntry == def->m_oText.m_iEntry &&
                a->m_oCategoryText.m_iEntry == category->m_oText.m_iEntry;
    // RemoveAt moves the next advice into place i, so the index must not advance after a removal.
    if (same && def->m_iRepeatPolicy == DB::REPEAT_DELETE_OLD) {
      RemoveAt(i);
      continue;
    }
    if (same && def->m_iRepeatPolicy == DB::REPEAT_FLAG_READED_OLD) {
      // The older copy stays queued as read, unless it is a one-show advice, which is removed.
      a->m_iRead = 1;
      if (a->m_iShowMode == DB::ONE_SHOW) {
        RemoveAt(i);
        continue;
      }
    }
    ++i;
  }
  // Scales a random fraction to a text index: with 4 texts, 0.7 gives 2.8 and so row 2.
  if (row < 0) row = static_cast<int32_t>(std::floor(Ran0(m_iSeed) * def->m_uTextCount));
  // Also covers a definition with no texts, where the draw gives 0 and 0 is not below the count.
  if (row >= def->m_uTextCount) row = 0;
  CDB_RaceAdvice* advice = DB::New<CDB_RaceAdvice>();
  if (!advice) return nullptr;
  advice->m_oAdvice = def->m_oKey;
  advice->m_fTime = time;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  advice->m_iSession = db ? db->m_eRaceSession : 0;
  advice->m_oTitle = def->m_oText;
  // The title always shows row 0; the chosen row applies to the description alone.
  advice->m_oTitle.m_uRow = 0;
  advice->m_oDescription = def->m_oDescription;
  advice->m_oDescription.m_uRow = static_cast<uint16_t>(row);
  advice->m_oCategoryText = category->m_oText;
  advice->m_iShowMode = def->m_iShowMode;
  // The saved count is one byte: a full queue gives up its oldest advice.
  if (m_uCount >= kMaxQueued) RemoveAt(0);
  m_apoQueue[m_uCount++] = advice;
  m_uSavedCount = static_cast<uint8_t>(m_uCount);
  return advice;
}

void CDB_RaceAdviceMng::UpdateTimers(float dt) {
  const CDB_RaceAdviceCategoryList* list = CDB_RaceAdviceCategoryList::Instance();
  // Timer i belongs to category i. If the counts differ the arrays are out of step with the list,
  // and indexing could run past their end.
  if (!list || list->GetCount() != m_uCategoryCount) return;
  for (uint32_t i = 0; i < m_uCategoryCount; ++i) {
    const SDB_AdviceCategory& category = list->Get(i);
    if (!category.m_uFrequency) continue;
    m_pfTimers[i] -= dt;
    if (m_pfTimers[i] >= 0.0f) continue;
    if (Ran0(m_iSeed) * 100.0f < category.m_uProbability && category.m_oKey == SDB_Key("Track Tips")) {
      // The advice named after the current track; the track comes with the
      // race manager.
    }
    // The timer counts down in milliseconds, so a frequency of 5 minutes restarts it at 300000. It
    // restarts whether or not the draw succeeded, and the overshoot is not carried over.
    m_pfTimers[i] = category.m_uFrequency * 60000.0f;
  }
}

void CDB_RaceAdviceMng::SelectAdvice(uint32_t index) {
  uint8_t i = static_cast<uint8_t>(index);
  m_poSelected = i < m_uCount ? m_apoQueue[i] : nullptr;
}

void CDB_RaceAdviceMng::RemoveByShowMode(int32_t mode) {
  // The index advances only when nothing was removed, since a removal brings the next advice to
  // place i.
  for (uint32_t i = 0; i < m_uCount;) {
    if (m_apoQueue[i]->m_iShowMode == mode)
      RemoveAt(i);
    else
      ++i;
  }
}

// Matches by pointer, not by content; an advice that is not in the queue changes nothing.
void CDB_RaceAdviceMng::RemoveAdvice(CDB_RaceAdvice* advice) {
  for (uint32_t i = 0; i < m_uCount; ++i) {
    if (m_apoQueue[i] != advice) continue;
    RemoveAt(i);
    return;
  }
}

void CDB_RaceAdviceMng::SortQueue(int32_t mode) {
  auto bySessionTime = [](const CDB_RaceAdvice* a, const CDB_RaceAdvice* b) {
    // Time counts only within a session: time 50 in session 3 comes before time 10 in session 4.
    if (a->m_iSession != b->m_iSession) return a->m_iSession < b->m_iSession;
    return a->m_fTime < b->m_fTime;
  };
  // Modes other than 0 and 1 leave the queue as it is.
  if (mode == 0) {
    std::stable_sort(m_apoQueue, m_apoQueue + m_uCount, bySessionTime);
  } else if (mode == 1) {
    std::stable_sort(m_apoQueue, m_apoQueue + m_uCount, [&](const CDB_RaceAdvice* a, const CDB_RaceAdvice* b) {
      if (a->m_oCategoryText.m_iEntry != b->m_oCategoryText.m_iEntry)
        return a->m_oCategoryText.m_iEntry < b->m_oCategoryText.m_iEntry;
      return bySessionTime(a, b);
    });
  }
}

void CDB_RaceAdviceMng::Serialize(uint16_t id) {
  // Other save categories neither read nor write a byte here, not even the count.
  if (id != 1 && id != 2) return;
  // The count leads the image so that a load knows how many advices follow.
  uint8_t count = static_cast<uint8_t>(m_uCount);
  SerializeGUInt8(&count);
  // Writing here means filling this object from a save. The count is already in a local variable,
  // so it survives Clear, which resets m_uCount. Empty advices are then made for the loop below to
  // fill.
  if (IsWriting()) {
    Clear();
    for (uint32_t i = 0; i < count; ++i) {
      CDB_RaceAdvice* advice = DB::New<CDB_RaceAdvice>();
      if (!advice) {
        // The advices that follow in the save would have no object to go into, so the whole pass
        // is marked as failed.
        FailPass();
        return;
      }
      m_apoQueue[m_uCount++] = advice;
    }
  }
  for (uint32_t i = 0; i < m_uCount; ++i) SerializeObj(m_apoQueue[i], id);
  m_uSavedCount = static_cast<uint8_t>(m_uCount);
}
