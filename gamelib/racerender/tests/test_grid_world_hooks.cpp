// Race rendering's hooks of the starting-grid scene on the recording device
// with the real thread manager: the grid world's hold on the race world and
// the race world's shadows while it is held, the race world's update byte,
// and the girls' reflections carried to the race world's render side and
// taken back before their jobs go. Worlds of other classes are left alone.
#include <gtest/gtest.h>

#include "engine/scene/GenericWorld.h"
#include "engine/scene/NullObject.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/CRaceGridWorld.h"
#include "gamelib/racerender/worlds/RaceGridHooks.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/renderlib/RenderItem.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "orv/GPlane.h"

namespace {

class GridHooksTest : public RaceRender::RaceWorldTest {
 protected:
  void SetUp() override {
    RaceWorldTest::SetUp();
    if (HasFatalFailure()) return;
    hooks_ = RaceRender::GridWorldHooks();
    StartRaceWorld("<WorldXmlConfig WorldName=\"Race\"/>");
    if (HasFatalFailure()) return;
    game_->OnRaceLoaded();
    Sync();
  }
  SKD_GridWorldHooks hooks_;
};

TEST_F(GridHooksTest, GridWorldHoldsTheRaceWorldInGridShadowsUntilDropped) {
  auto* grid = dynamic_cast<ORV::CRaceGridWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CRaceGridWorld));
  ASSERT_NE(grid, nullptr);
  const int before = game_->GetRefCounter();
  // Loading and starting the grid both give the race world: one hold.
  hooks_.giveGameWorld(grid, game_);
  hooks_.giveGameWorld(grid, game_);
  EXPECT_EQ(game_->GetRefCounter(), before + 1);
  EXPECT_EQ(grid->GetOwner(), game_);
  ASSERT_EQ(grid->Initialize(), ORV::eWorldResult_Success);
  EXPECT_EQ(game_->GetShadowMode(), ORV::CGameWorld::SHADOW_GRID);
  hooks_.dropGameWorld(grid);
  EXPECT_EQ(grid->GetOwner(), nullptr);
  EXPECT_EQ(game_->GetShadowMode(), ORV::CGameWorld::SHADOW_NORMAL);
  EXPECT_EQ(game_->GetRefCounter(), before);
  hooks_.dropGameWorld(grid);  // twice is once
  EXPECT_EQ(game_->GetRefCounter(), before);
  // A world of another class is not a grid world: nothing is held.
  ORV::CWorld* plain = ORV::CGenericWorld::Create();
  hooks_.giveGameWorld(plain, game_);
  hooks_.dropGameWorld(plain);
  EXPECT_EQ(game_->GetRefCounter(), before);
  plain->Release();
  static_cast<ORV::CWorld*>(grid)->Release();
}

TEST_F(GridHooksTest, UpdateByteSwitchesTheRaceWorldAtTheSynchronisationPoint) {
  const struct {
    uint8_t value;
    uint32_t enabled;
  } cases[] = {{0, 0u}, {255, 255u}, {0, 0u}, {255, 255u}};
  for (const auto& c : cases) {
    hooks_.setUpdateByte(game_, c.value);
    Sync();
    EXPECT_EQ(game_->GetEnabled(), c.enabled) << int(c.value);
  }
  // Another world keeps its state.
  ORV::CWorld* plain = ORV::CGenericWorld::Create();
  plain->SetEnabled(3);
  hooks_.setUpdateByte(plain, 0);
  EXPECT_EQ(plain->GetEnabled(), 3u);
  plain->Release();
}

TEST_F(GridHooksTest, ReflectionReachesTheRenderSideAndLeavesBeforeItsJobGoes) {
  ORV::CObject3d* girl = ORV::CNullObject::Create();
  ASSERT_NE(girl, nullptr);
  ORV::GMatrix mirror;
  mirror.BuildReflectionMatrix(ORV::GPlane(ORV::GVector3(0.0f, 2.0f, 0.0f), ORV::GVector3(0.0f, 1.0f, 0.0f)));
  ORV::CThreadManager& threads = engine_->GetThreadManager();
  const unsigned jobs = threads.GetActiveCount();
  ORV::ThreadSync* job = hooks_.addReflection(game_, girl, mirror);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(game_->GetDynamicReflectionCount(), 0u) << "queued until the synchronisation point";
  // Over several synchronisations the render side reads the girl's mirror.
  for (int sync = 0; sync < 3; ++sync) {
    Sync();
    ASSERT_EQ(game_->GetDynamicReflectionCount(), 1u);
    const RenderLib::IDynamicReflection* read = game_->GetDynamicReflection(girl);
    ASSERT_NE(read, nullptr);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(read->ReadMatrix()(r, k), mirror(r, k)) << sync << r << k;
  }
  EXPECT_EQ(threads.GetActiveCount(), jobs + 1);
  hooks_.removeReflection(game_, job);
  Sync();
  EXPECT_EQ(game_->GetDynamicReflectionCount(), 0u);
  EXPECT_EQ(threads.GetActiveCount(), jobs);
  // A world that is not the race world takes no reflection.
  ORV::CWorld* plain = ORV::CGenericWorld::Create();
  EXPECT_EQ(hooks_.addReflection(plain, girl, mirror), nullptr);
  plain->Release();
  girl->Release();
}

}  // namespace
