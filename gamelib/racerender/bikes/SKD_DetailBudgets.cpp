/*
 * Shares out levels of detail by taking slots from limited pools. A bike whose level is full falls
 * to the next coarser one, and level 3 is the fallback that needs no slot. Take records the owner
 * in the slot, which then counts as used until its pool lets it go, so every grant lowers what
 * later callers can get.
 */
#include "gamelib/racerender/bikes/SKD_DetailBudgets.h"

#include <initializer_list>

namespace SKD_DetailBudgets {

namespace {
constexpr float kForever = 1000000.0f;
}  // namespace

void Configure(int32_t entries) {
  const bool grid = entries > 2;
  Budget(kEffect).SetCapacity(grid ? 27 : 2, grid ? 5.0f : kForever);
  const struct {
    EBudget budget;
    int32_t count;
  } detail[] = {{kBikeDetail0, 1}, {kBikeDetail1, 7}, {kBikeDetail2, 10},
                {kRiderDetail0, 4}, {kRiderDetail1, 4}, {kRiderDetail2, 8}};
  for (const auto& d : detail) Budget(d.budget).SetCapacity(grid ? d.count : 2, grid ? 0.0f : kForever);
}

void SetLevel0Limit(int32_t count, int32_t entries) {
  const bool grid = entries > 2;
  if (count == -1) count = 8;
  for (EBudget b : {kBikeDetail0, kRiderDetail0}) Budget(b).SetCapacity(grid ? count : 2, grid ? 0.0f : kForever);
}

bool Take(EBudget which, const void* owner) {
  SKD_SlotBudget::SSlot* slot = Budget(which).FindFree();
  if (!slot) return false;
  slot->owner = owner;
  return true;
}

int32_t GrantBikeLevel(int32_t level, bool wantLevel0, const void* owner) {
  if (wantLevel0 || level == 0) {
    if (Take(kBikeDetail0, owner)) return 0;
    level = 1;
  }
  // Level 3 and above passes through without using a slot.
  if (level > 2) return level;
  if (level == 1) {
    if (Take(kBikeDetail1, owner)) return 1;
    level = 2;
  }
  return Take(kBikeDetail2, owner) ? 2 : 3;
}

int32_t GrantRiderLevel(int32_t bikeLevel, const void* owner) {
  if (bikeLevel < 0 || bikeLevel > 2) return 3;
  // This slot grants the bike's own level, not always 0: a bike at 2 gets a rider at 2.
  if (Take(kRiderDetail0, owner)) return bikeLevel;
  if (Take(kRiderDetail1, owner)) return 1;
  if (Take(kRiderDetail2, owner)) return 2;
  return 3;
}

void ClearDetail() {
  // kEffect is left out, so effect slots outlast this clearing.
  for (EBudget b : {kBikeDetail0, kBikeDetail1, kBikeDetail2, kRiderDetail0, kRiderDetail1, kRiderDetail2})
    Budget(b).Clear();
}

}  // namespace SKD_DetailBudgets
