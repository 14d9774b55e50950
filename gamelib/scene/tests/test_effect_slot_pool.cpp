// The shared slots of one bike effect kind.
#include <gtest/gtest.h>

#include "gamelib/scene/EffectSlotPool.h"

namespace {

TEST(EffectSlotPoolTest, SlotsAgeOutAndFreeOnlyWithinTheCount) {
  EffectSlotPool pool;
  EXPECT_EQ(nullptr, pool.FindFree());  // no slots until a capacity is set
  pool.SetCapacity(2, 1.0f);
  int a = 0, b = 0;
  EffectSlotPool::SSlot* first = pool.FindFree();
  ASSERT_NE(nullptr, first);
  first->owner = &a;
  EffectSlotPool::SSlot* second = pool.FindFree();
  ASSERT_NE(first, second);
  second->owner = &b;
  EXPECT_EQ(nullptr, pool.FindFree());
  pool.Advance(0.6f);
  second->time = 0.0f;  // b re-armed its effect
  pool.Advance(0.6f);   // a lived 1.2 s, over the limit
  EXPECT_EQ(nullptr, pool.GetSlot(0).owner);
  EXPECT_EQ(&b, pool.GetSlot(1).owner);
  EXPECT_EQ(first, pool.FindFree());
  pool.Resize(1);
  EXPECT_EQ(nullptr, pool.GetSlot(1).owner);
  pool.SetCapacity(100, 1.0f);
  EXPECT_EQ(EffectSlotPool::kSlots, pool.GetCount());
  pool.SetCapacity(-3, 1.0f);
  EXPECT_EQ(0, pool.GetCount());
  EXPECT_EQ(&EffectSlotPool::Pool(6), &EffectSlotPool::Pool(6));
  EXPECT_NE(&EffectSlotPool::Pool(0), &EffectSlotPool::Pool(1));
}

}  // namespace
