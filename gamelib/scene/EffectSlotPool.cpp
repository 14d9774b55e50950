/*
 * Hands out timed slots from a fixed array. A null owner marks a free slot, and only the first
 * m_count are searched or aged. FindFree reserves nothing, so the caller must set the owner before
 * the next call.
 */
#include "gamelib/scene/EffectSlotPool.h"

namespace {
int32_t ClampSlotCount(int32_t count) {
  return count < 0 ? 0 : (count > EffectSlotPool::kSlots ? static_cast<int32_t>(EffectSlotPool::kSlots) : count);
}
}  // namespace

EffectSlotPool::EffectSlotPool() { Clear(); }

void EffectSlotPool::SetCapacity(int32_t count, float limit) {
  Clear();
  m_limit = limit;
  m_count = ClampSlotCount(count);
}

void EffectSlotPool::Resize(int32_t count) {
  count = ClampSlotCount(count);
  // Emptying the tail means that growing again brings back no old owner.
  for (int32_t i = count; i < m_count; ++i) m_slots[i] = {0.0f, nullptr};
  m_count = count;
}

void EffectSlotPool::Clear() {
  for (SSlot& s : m_slots) s = {0.0f, nullptr};
}

void EffectSlotPool::Advance(float dt) {
  for (int32_t i = 0; i < m_count; ++i) {
    SSlot& s = m_slots[i];
    if (!s.owner) continue;
    s.time += dt;
    // The test is strict: with limit 1.0 and steps of 0.5, a slot survives at 1.0 and is freed at
    // 1.5.
    if (m_limit < s.time) s = {0.0f, nullptr};
  }
}

EffectSlotPool::SSlot* EffectSlotPool::FindFree() {
  for (int32_t i = 0; i < m_count; ++i)
    if (!m_slots[i].owner) return &m_slots[i];
  return nullptr;
}

EffectSlotPool& EffectSlotPool::Pool(int32_t kind) {
  static EffectSlotPool pools[kKinds];
  if (kind < 0 || kind >= kKinds) kind = 0;
  return pools[kind];
}
