// The race and its starting-grid scene: which races show it, the pre-start
// state leaving once the grid camera has passed the human riders, and the
// race's teardown unloading the scene.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/scene/GenericWorld.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "libs/xmllib/XmlToBml.h"
#include "orv/Registry.h"

namespace {

// Gives the grid manager a minimal scene file and a plain generic world, so that a race can load
// its grid scene without game data. The fixture sets both up in shared registries and takes them
// out again after the race is gone. One test compares the choice of game modes with what loading
// really does; the other follows a race from its starting state to the grid page and checks
// through the world's reference count that teardown lets go.
ORV::CWorld* CreatePlainGridWorld() { return ORV::CGenericWorld::Create(); }

class RaceGridScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    SetSimulationFrequency(60.0f);
    std::string pattern = (std::filesystem::temp_directory_path() / "qrbgrid.XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const std::string path = dir_ + "/grid.xml";
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><Scene key=\"grid\"/></Root>\n";
    ASSERT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), nullptr));
    CKD_RaceGridManager::GetInstance().SetSceneFile(path.c_str());
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Register(CKD_RaceGridManager::kGridWorldClassId,
                                                         &CreatePlainGridWorld);
    world_ = ORV::CGenericWorld::Create();
  }
  void TearDown() override {
    // The race goes first, because its teardown unloads the scene and drops the reference it holds
    // on world_. Only then are the test's own reference and the world class given up.
    DestroyRace();
    world_->Release();
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Unregister(CKD_RaceGridManager::kGridWorldClassId);
    CKD_RaceGridManager::GetInstance().SetSceneFile(nullptr);
    std::error_code ec;
    // The overload with an error code does not throw, so a failed cleanup does not break the
    // teardown.
    std::filesystem::remove_all(dir_, ec);
  }
  CAbsRace* Create() {
    // Without this, CreateRace would restart the living race and leave the new parameters stored.
    // It also ends the life of any race pointer returned earlier.
    DestroyRace();
    auto* p = DB::New<SKD_RaceParameters>();
    p->m_uFlags = SKD_RaceParameters::RACE;
    SetCurrentRaceParameters(p);
    return CreateRace(nullptr);
  }
  void Step(CAbsRace* race) { race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f); }

  std::string dir_;
  ORV::CWorld* world_ = nullptr;
};

// In a weekend the session decides: both races show the grid, qualifying does not. LoadGridScene
// must return the same answer as NeedsGridScene, so a mode without a grid yields false.
TEST_F(RaceGridScene, QuickInstantAndWeekendRacesShowTheGrid) {
  const struct {
    int32_t mode, session;
    bool shown;
  } cases[] = {
      {DB::QUICKRACE, DB::SESSION_NONE, true},   {DB::INSTANTRACE, DB::SESSION_NONE, true},
      {DB::WEEKEND, DB::RACE_1, true},           {DB::WEEKEND, DB::RACE_2, true},
      {DB::WEEKEND, DB::QUALIFYING_1, false},    {DB::TIMEATTACK, DB::SESSION_NONE, false},
      {DB::CHAMPIONSHIP, DB::SESSION_NONE, false}, {DB::ONLINE_QUICKRACE, DB::SESSION_NONE, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, CAbsRace::NeedsGridScene(c.mode, c.session)) << c.mode << " " << c.session;
    CAbsRace* race = Create();
    ASSERT_NE(nullptr, race);
    EXPECT_EQ(c.shown, race->LoadGridScene(world_, c.mode, c.session)) << c.mode << " " << c.session;
  }
}

TEST_F(RaceGridScene, PreStartLeavesWhenTheSequenceIsOverAndTeardownUnloads) {
  CAbsRace* race = Create();
  ASSERT_NE(nullptr, race);
  ASSERT_EQ(CAbsRace::STATE_STARTING, race->GetRaceState());
  // Without a grid scene the race waits for the pages' trigger.
  Step(race);
  EXPECT_EQ(CAbsRace::STATE_STARTING, race->GetRaceState());
  ASSERT_TRUE(race->LoadGridScene(world_, DB::QUICKRACE, DB::SESSION_NONE));
  // No human rider on this grid: the camera has nothing to pass.
  EXPECT_TRUE(race->IsGridSequenceOver());
  Step(race);
  EXPECT_EQ(CAbsRace::STATE_GRID_PAGE, race->GetRaceState());
  // One reference belongs to the fixture and one to the loaded scene; after DestroyRace only the
  // fixture's is left.
  EXPECT_EQ(2, world_->GetRefCounter());
  DestroyRace();
  EXPECT_FALSE(CKD_RaceGridManager::GetInstance().IsLoaded());
  EXPECT_EQ(nullptr, CKD_RaceGridManager::GetInstance().GetRace());
  EXPECT_EQ(1, world_->GetRefCounter());
}

}  // namespace
