// SKD_DetailBudgets: the module's seven per-frame budgets of the bike
// graphics, kept in the shared slot pools (SKD_SlotBudget): how many bikes
// may run their car effects, and how many bikes and riders may be drawn at
// each of the levels of detail 0 to 2. The graphics manager configures and
// clears them; each bike asks for its level, nearest bike first, so the
// nearest bikes win the few fine levels.
#pragma once

#include <cstdint>

#include "gamelib/scene/EffectSlotPool.h"

namespace SKD_DetailBudgets {

enum EBudget : int32_t {
  kEffect = 0,
  kBikeDetail0 = 1,
  kBikeDetail1 = 2,
  kBikeDetail2 = 3,
  kRiderDetail0 = 4,
  kRiderDetail1 = 5,
  kRiderDetail2 = 6,
};

inline SKD_SlotBudget& Budget(EBudget which) { return SKD_SlotBudget::Pool(which); }

// The set-up for a race of `entries` bikes (more than two: the full grid's
// limits; two or fewer: two of everything, held for good).
void Configure(int32_t entries);
// Level-0 budgets of bike and rider for the menu screens that show several
// bikes: count (-1 means 8) when there are more than two entries.
void SetLevel0Limit(int32_t count, int32_t entries);
// Takes a slot for owner when one is free.
bool Take(EBudget which, const void* owner);
// The bike level granted for the model's level: a wanted level 0 (or a
// model at 0) tries level 0, then 1, then 2; other levels above 2 stay as
// they are.
int32_t GrantBikeLevel(int32_t modelLevel, bool wantLevel0, const void* owner);
// The rider's level for a bike level.
int32_t GrantRiderLevel(int32_t bikeLevel, const void* owner);
// The six detail budgets emptied (every frame, before the bikes ask).
void ClearDetail();

}  // namespace SKD_DetailBudgets
