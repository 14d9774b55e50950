// The box camera manager on a test scene animation: the three box cameras,
// a walk from node to node reported to the owner's listeners (events 0 and
// 1), scene switches that rebind, and the engine camera it drives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "gamelib/race/CKD_BoxCameraMng.h"
#include "libs/camera/tests/AnimatedSceneFixture.h"
#include "libs/genericlib/IObject.h"
#include "libs/xmllib/XmlToBml.h"

namespace {

// Keeps just the first integer of each event, in order of arrival, so that a test can compare the
// whole sequence at once.
class Listener : public IObject {
 public:
  void OnEvent(IObject*, int32_t a, int32_t) override { events.push_back(a); }
  std::vector<int32_t> events;
};

class BoxCameras : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder;
    // the removal below clears what an earlier process with the same id left.
    m_dir = std::filesystem::temp_directory_path() / ("box_cameras_" + std::to_string(getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    m_graph = (m_dir / "BoxCameraAnim.xml").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the conversion reads the file.
    std::ofstream(m_graph, std::ios::binary) << cameratest::AnimatedScene::Graph();
    std::string why;
    ASSERT_TRUE(XmlLib::ConvertXmlFileToBml(m_graph.c_str(), &why)) << why;
    owner.AddListener(&listener);
    holder.m_pCamera = scene.camera;
    holder.m_fNear = 0.1f;
    holder.m_fFar = 90.0f;
    // The holder points into the fixture's scene, which is declared before it and so outlives it.
    holder.m_pAnimations = &scene.animations;
    holder.m_pAnimators = &scene.animators;
  }
  void TearDown() override {
    // The listener is declared after the owner and so destroyed first; it has to be off the
    // owner's list by then.
    owner.RemoveAllListeners();
    std::filesystem::remove_all(m_dir);
  }
  std::filesystem::path m_dir;
  std::string m_graph;
  cameratest::AnimatedScene scene{"Box"};
  IObject owner;
  Listener listener;
  SKD_BoxSceneHolder holder;
};

}  // namespace

TEST_F(BoxCameras, WalksABoxCameraAndReportsItsEvents) {
  CKD_BoxCameraMng mng("Box Afx", "Paddock Afx", "Podium Afx", 16.0f / 9.0f);
  mng.Init(&holder);
  ASSERT_NE(mng.GetCamera(CKD_BoxCameraMng::SCENE_PADDOCK), nullptr);
  ASSERT_NE(mng.GetCamera(CKD_BoxCameraMng::SCENE_PODIUM), nullptr);
  EXPECT_EQ(mng.GetCamera(7), nullptr);
  ASSERT_TRUE(mng.CreateBoxCamera("BoxCamera", &owner, m_graph.c_str(), "Box"));
  EXPECT_FALSE(mng.CreateBoxCamera("NoCamera", &owner, m_graph.c_str(), "Box"));
  mng.SetScene(CKD_BoxCameraMng::SCENE_PIT_BOX);
  CKD_BoxCamera* camera = mng.GetCurrentAnimatedCamera();
  ASSERT_EQ(camera, mng.GetCamera(CKD_BoxCameraMng::SCENE_PIT_BOX));
  EXPECT_EQ(mng.GetCurrentCamera(), camera);
  ASSERT_TRUE(camera->HasActiveNode());

  ASSERT_TRUE(camera->WalkTo("B"));
  EXPECT_FALSE(camera->WalkTo("Nowhere"));
  int frames = 0;
  // At 1/30 s a step, 200 steps give the walk about 6.7 s. If it never arrives, the loop still
  // ends and the node check below fails instead of the test hanging.
  while (camera->GetDestination() && frames < 200) {
    mng.Update(1.0f / 30.0f);
    ++frames;
  }
  EXPECT_EQ(camera->GetCurrentNode(), camera->FindNode("B"));
  // One walk gives 0 and then 1; the refused walk to "Nowhere" adds nothing.
  EXPECT_EQ(listener.events, (std::vector<int32_t>{0, 1}));
  // The engine camera rides the link's dummy, with the scene's projection.
  EXPECT_NEAR(scene.camera->GetWorldMatrix().GetTranslation().x, 10.0f, 1e-3f);
  EXPECT_FLOAT_EQ(scene.camera->GetNearPlane(), 0.1f);
  EXPECT_FLOAT_EQ(scene.camera->GetFarPlane(), 90.0f);
  EXPECT_NEAR(scene.camera->GetFrustumAspectRatio(), 16.0f / 9.0f, 1e-4f);

  // Another scene: the pit-box camera lets its resources go.
  mng.SetScene(CKD_BoxCameraMng::SCENE_PADDOCK);
  // The camera object outlives the switch, so the same pointer is used again once its scene is
  // chosen back.
  EXPECT_FALSE(camera->HasActiveNode());
  EXPECT_EQ(scene.camera->GetParent(), nullptr);
  mng.SetScene(CKD_BoxCameraMng::SCENE_PIT_BOX);
  EXPECT_TRUE(camera->HasActiveNode());
  EXPECT_TRUE(camera->TeleportTo("C"));
  // Only the last event is compared, so whatever came before the teleport doesn't matter here.
  EXPECT_EQ(listener.events.back(), 3);
}
