// EffectSlotPool: up to 27 slots that all vehicles share for one kind of
// bike effect (smoke, sparks, ...). A vehicle takes a free slot, the slot
// ages with the race clock and frees itself when it has lived longer than
// the pool's limit. The game module keeps seven pools, one per effect kind,
// for the life of the process.
#pragma once

#include <cstdint>

class EffectSlotPool {
 public:
  enum { kSlots = 27, kKinds = 7 };
  struct SSlot {
    float time;
    const void* owner;
  };

  EffectSlotPool();

  // Zeroes every slot; the count is clamped to 0 .. 27.
  void SetCapacity(int32_t count, float limit);
  // Frees the slots between the new and the old count.
  void Resize(int32_t count);
  void Clear();
  // Ages the owned slots among the first `count`; one older than the limit
  // is freed.
  void Advance(float dt);
  // The first free slot among the first `count`, or null.
  SSlot* FindFree();

  int32_t GetCount() const { return m_count; }
  float GetLimit() const { return m_limit; }
  const SSlot& GetSlot(int32_t i) const { return m_slots[i]; }

  // The module's seven pools.
  static EffectSlotPool& Pool(int32_t kind);

 private:
  SSlot m_slots[kSlots];
  int32_t m_count = 0;
  float m_limit = 0.0f;
};

// The bike graphics' name for the same pool.
using SKD_SlotBudget = EffectSlotPool;
