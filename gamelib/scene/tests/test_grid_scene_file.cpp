// The shipped starting-grid scene file: every rider of the database has his
// umbrella girl in it, with her waiting animations, and the grid camera is
// there.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"

namespace {

class GridSceneFile : public SampleData {};

TEST_F(GridSceneFile, EveryRiderHasHisGirlAndTheCameraIsThere) {
  CKD_SceneManager scene;
  ASSERT_TRUE(scene.Load(CKD_RaceGridManager::kSceneFile));
  EXPECT_GT(scene.GetCameraFocal(), 0.0f);
  ASSERT_NE(nullptr, scene.FindAnimatedObject("camera01"));
  const CDB_PilotMng* riders = CDB_PilotMng::Instance();
  ASSERT_NE(nullptr, riders);
  ASSERT_GT(riders->GetCount(), 0u);
  for (uint32_t i = 0; i < riders->GetCount(); ++i) {
    const CDB_Pilot* rider = riders->GetItem(i);
    ASSERT_NE(nullptr, rider->m_pcUmbrellaName) << i;
    CKD_SceneAnimatedObject* girl = scene.FindAnimatedObject((std::string("girl") + rider->m_pcUmbrellaName).c_str());
    ASSERT_NE(nullptr, girl) << rider->m_pcUmbrellaName;
    EXPECT_EQ(3u, girl->GetAnimationCount()) << rider->m_pcUmbrellaName;
  }
}

}  // namespace
