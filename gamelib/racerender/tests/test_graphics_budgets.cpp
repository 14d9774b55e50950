// The module's detail and effect budgets and the draw order of a frame.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/racerender/bikes/SKD_DetailBudgets.h"
#include "gamelib/racerender/bikes/SKD_DrawOrderList.h"

namespace {

using namespace SKD_DetailBudgets;

// One expected budget: its number of slots and the value GetLimit should return, in the unit that
// Advance counts in.
struct BudgetShape {
  EBudget budget;
  int32_t count;
  float hold;
};

void ExpectShapes(const std::vector<BudgetShape>& shapes, const char* what) {
  for (const BudgetShape& s : shapes) {
    EXPECT_EQ(s.count, Budget(s.budget).GetCount()) << what << " budget " << s.budget;
    EXPECT_FLOAT_EQ(s.hold, Budget(s.budget).GetLimit()) << what << " budget " << s.budget;
  }
}

TEST(DetailBudgetsTest, TheFieldSizeChoosesTheLimits) {
  Configure(27);
  ExpectShapes({{kEffect, 27, 5.0f}, {kBikeDetail0, 1, 0}, {kBikeDetail1, 7, 0}, {kBikeDetail2, 10, 0},
                {kRiderDetail0, 4, 0}, {kRiderDetail1, 4, 0}, {kRiderDetail2, 8, 0}},
               "grid");
  // The menu limit changes the level 0 budgets of bikes and riders together: -1 gives both 8 and 5
  // gives both 5. Level 1 keeps its 7.
  SetLevel0Limit(-1, 3);
  ExpectShapes({{kBikeDetail0, 8, 0}, {kRiderDetail0, 8, 0}, {kBikeDetail1, 7, 0}}, "menu limit -1");
  SetLevel0Limit(5, 3);
  ExpectShapes({{kBikeDetail0, 5, 0}, {kRiderDetail0, 5, 0}}, "menu limit 5");
  Configure(2);
  ExpectShapes({{kEffect, 2, 1000000.0f}, {kBikeDetail0, 2, 1000000.0f}, {kBikeDetail2, 2, 1000000.0f},
                {kRiderDetail2, 2, 1000000.0f}},
               "two bikes");
  // The same -1 in a field of two stays at 2 slots and leaves the long hold alone.
  SetLevel0Limit(-1, 2);
  ExpectShapes({{kBikeDetail0, 2, 1000000.0f}, {kRiderDetail0, 2, 1000000.0f}}, "two bikes, menu limit");
}

TEST(DetailBudgetsTest, NearestBikesWinTheFineLevels) {
  Configure(27);
  ClearDetail();
  // Twenty bikes, nearest first; the first wants level 0, the rest have
  // model level 1.
  int bikes[20];
  std::vector<int32_t> levels, riders;
  for (int i = 0; i < 20; ++i) {
    // Bikes ask in order of distance and a full level passes the request on to the next coarser
    // one: 1 + 7 + 10 = 18 bikes get levels 0 to 2, the last two get 3.
    const int32_t level = GrantBikeLevel(i == 0 ? 0 : 1, i == 0, &bikes[i]);
    levels.push_back(level);
    // The rider starts from the level its bike was granted, so the bike has to ask first. The
    // rider budgets hold 4 + 4 + 8 = 16, hence level 3 from the seventeenth on.
    riders.push_back(GrantRiderLevel(level, &bikes[i]));
  }
  const std::vector<int32_t> wantBikes = {0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3};
  const std::vector<int32_t> wantRiders = {0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3};
  EXPECT_EQ(wantBikes, levels);
  EXPECT_EQ(wantRiders, riders);
  // A model already coarser than 2 keeps its level and takes no slot.
  EXPECT_EQ(4, GrantBikeLevel(4, false, &bikes[0]));
  ClearDetail();
  EXPECT_EQ(1, GrantBikeLevel(1, false, &bikes[0]));
}

TEST(DetailBudgetsTest, EffectSlotsAgeOutAfterTheirHoldTime) {
  Configure(27);
  int owner = 0;
  ASSERT_TRUE(Take(kEffect, &owner));
  // 4.0 is inside the hold of 5.0 and the owner stays; another 1.5 makes 5.5 and the slot is
  // freed.
  Budget(kEffect).Advance(4.0f);
  EXPECT_EQ(&owner, Budget(kEffect).GetSlot(0).owner);
  Budget(kEffect).Advance(1.5f);
  EXPECT_EQ(nullptr, Budget(kEffect).GetSlot(0).owner);
}

// Distinct, non-null addresses 16 apart (Fake(0) is 16, Fake(3) is 64) that serve as identities
// only and must not be dereferenced.
CKD_GraphicsComponent* Fake(int i) { return reinterpret_cast<CKD_GraphicsComponent*>(static_cast<uintptr_t>(16 * (i + 1))); }

TEST(DrawOrderListTest, FocusFirstThenAscendingKeysInInsertionOrder) {
  SKD_DrawOrderList list;
  list.Reset(Fake(3));
  // Component 3 is the focus, so its 900 is replaced by -1 and it leads. Components 1 and 2 share
  // the key 10 and keep their insertion order.
  const float keys[] = {50.0f, 10.0f, 10.0f, 900.0f, 0.5f, 1000.0f};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(list.Insert(Fake(i), keys[i]));
  std::vector<CKD_GraphicsComponent*> order;
  std::vector<float> seen;
  for (int32_t n = list.First(); n != -1; n = list.Next(n)) {
    order.push_back(list.Component(n));
    seen.push_back(list.Key(n));
  }
  EXPECT_EQ((std::vector<CKD_GraphicsComponent*>{Fake(3), Fake(4), Fake(1), Fake(2), Fake(0), Fake(5)}), order);
  EXPECT_FLOAT_EQ(-1.0f, seen[0]);
}

TEST(DrawOrderListTest, TheTwentyNinthBikeIsLeftOut) {
  SKD_DrawOrderList list;
  list.Reset(nullptr);
  for (int i = 0; i < SKD_DrawOrderList::kNodes; ++i) EXPECT_TRUE(list.Insert(Fake(i), static_cast<float>(i)));
  // With key -5 it would sort to the front if it were let in, so the walk below would meet it at
  // once.
  EXPECT_FALSE(list.Insert(Fake(99), -5.0f));
  EXPECT_EQ(SKD_DrawOrderList::kNodes, list.GetCount());
  int walked = 0;
  for (int32_t n = list.First(); n != -1; n = list.Next(n), ++walked) EXPECT_NE(Fake(99), list.Component(n));
  EXPECT_EQ(SKD_DrawOrderList::kNodes, walked);
}

TEST(GraphicsManagerTest, RecoveryFadeRunsFromThirtyPercentToOpaque) {
  // The expected values are fade times 255 rounded to nearest: 76.5 gives 77 and 165.75 gives 166,
  // where truncation would give 76 and 165.
  const struct {
    float fade;
    int32_t alpha;
  } cases[] = {{0.3f, 77}, {1.0f, 255}, {0.65f, 166}, {0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.alpha, CKD_GraphicsManager::FadeAlpha(c.fade)) << c.fade;
}

}  // namespace
