/*
 * Joins several achievements into one by passing updates, resets and saves down to its children
 * and asking them when its own state is wanted. ReadXML creates the children, which may be
 * composed in turn, and the destructor deletes them. No progress is held here, so a child's change
 * shows in IsAchieved at once.
 */
#include "gamelib/database/unlocks/DB_ComposedAchievement.h"

#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/unlocks/DB_SimpleAchievement.h"

DB_ComposedAchievement::~DB_ComposedAchievement() {
  for (uint32_t i = 0; i < m_uCount; ++i) DB::Delete(m_apoChildren[i]);
}

void DB_ComposedAchievement::OnWeekEndReset() {
  DB_Achievement::OnWeekEndReset();
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoChildren[i]->OnWeekEndReset();
}

void DB_ComposedAchievement::OnChampionshipReset() {
  DB_Achievement::OnChampionshipReset();
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoChildren[i]->OnChampionshipReset();
}

void DB_ComposedAchievement::Update(const SDB_RaceSummary& summary) {
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoChildren[i]->Update(summary);
}

bool DB_ComposedAchievement::IsAchieved() const {
  // With no children the loop does not run and the goal counts as achieved.
  for (uint32_t i = 0; i < m_uCount; ++i)
    if (!m_apoChildren[i]->IsAchieved()) return false;
  return true;
}

void DB_ComposedAchievement::ReadXML(CKD_AbsXmlElement* element) {
  ReadResetFlags(element);
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c && m_uCount < kMaxChildren; c = DB::NextElement(c)) {
    DB_Achievement* child = nullptr;
    if (DB::NameIs(c, u"SimpleAchievement"))
      child = DB::New<DB_SimpleAchievement>();
    else if (DB::NameIs(c, u"ComposedAchievement"))
      child = DB::New<DB_ComposedAchievement>();
    // An element of another name takes no slot, so it does not count towards kMaxChildren.
    if (!child) continue;
    child->ReadXML(c);
    m_apoChildren[m_uCount++] = child;
  }
}

void DB_ComposedAchievement::Reset() {
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoChildren[i]->Reset();
}

void DB_ComposedAchievement::AfterLoad() {
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoChildren[i]->AfterLoad();
}

void DB_ComposedAchievement::Serialize(uint16_t id) {
  // Children go in the order ReadXML met them, which makes that order part of the save layout.
  for (uint32_t i = 0; i < m_uCount; ++i) SerializeObj(m_apoChildren[i], id);
}
