// RaceWorldTest: a headless engine with a race world (ORV::CGameWorld) on a
// one-scene race pipeline, set up for a race as the race has it when its
// bikes, effects and cockpit come; torn down with its race jobs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/scene/WorldManager.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"

namespace RaceRender {

class RaceWorldTest : public RenderLib::WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    RaceRender::RegisterRaceRenderClasses();
  }
  void TearDown() override {
    if (game_) {
      game_->ResetState();
      game_->RemoveRaceJobs();
    }
    game_ = nullptr;
    WorldEngineTest::TearDown();
  }
  // The race world of that pipeline text, set up for the race type.
  void StartRaceWorld(
      const char* pipeline =
          "<WorldXmlConfig WorldName=\"Race\"><Scene Type=\"Race\" ClassId=\"Default\"/></WorldXmlConfig>",
      int32_t type = 0) {
    const std::string pipe = xmltest::MakeCache(dir_, "race.xml", pipeline);
    game_ = dynamic_cast<ORV::CGameWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CGameWorld));
    ASSERT_NE(game_, nullptr);
    world_ = game_;
    game_->SetSchedulerEnabled(false);
    game_->SetEngine(engine_, &targets_);
    ASSERT_TRUE(game_->Load(pipe.c_str(), ""));
    EXPECT_EQ(game_->SetupRace(type), 1);
    Sync();
  }

  // The race's teardown order: state and race jobs, then the world,
  // released once its jobs have seen two synchronisations.
  void ReleaseRaceWorld() {
    game_->ResetState();
    game_->RemoveRaceJobs();
    world_->Terminate();
    Sync();
    Sync();
    world_->Release();
    world_ = nullptr;
    game_ = nullptr;
  }

  ORV::CGameWorld* game_ = nullptr;
};

}  // namespace RaceRender
