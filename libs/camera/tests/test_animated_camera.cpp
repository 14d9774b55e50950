// Animated cameras on a small scene animation: easing curves, the graph
// file and its limits, binding, walks forwards and backwards with their
// events, redirections and teleports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnimatedSceneFixture.h"
#include "CameraTestSupport.h"
#include "libs/camera/CKD_AnimatedCamera.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/xmllib/XmlToBml.h"

using namespace cameralib;
using namespace cameratest;

namespace {

// Records the event codes in order. The tests below show their meaning: 0 starts a walk, 1 is the
// arrival, 2 a redirection and 3 a teleport.
class EventCamera : public CKD_AnimatedCamera {
 public:
  void OnAnimationEvent(int code) override { events.push_back(code); }
  std::vector<int> events;
};

class AnimatedCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("camera_anim_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    record.m_uiClassId = ClassIds::AnimatedCamera();
    // Easing 0 is linear, so half the time is half the way and the expected positions can be
    // worked out by hand.
    record.m_iEasing = 0;
    record.m_fNearPlane = record.m_fFarPlane = -1.0f;
    camera.SetParams(&record);
  }
  void TearDown() override {
    // Lets go of the scene camera while the scene still exists; the members are destroyed only
    // after TearDown.
    camera.Unbind();
    std::filesystem::remove_all(m_dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path p = m_dir / name;
    std::ofstream(p, std::ios::binary) << text;
    std::string why;
    EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(p.c_str(), &why)) << why;
    return p.string();
  }
  // The order matters: the graph names the animation and its dummies, the resources are then
  // looked up by those names, and the scene camera is attached last, once a current node exists.
  void LoadAndBind() {
    ASSERT_TRUE(camera.LoadFromXML(Write("Graph.xml", AnimatedScene::Graph()).c_str(), "Box"));
    camera.BindResources(&scene.animations, &scene.animators);
    ASSERT_TRUE(camera.HasActiveNode());
    camera.BindCamera(scene.camera);
  }
  // Frames of 0.1 s until the walk ends, within a bound.
  int WalkFrames(SKD_CameraData& d) {
    int n = 0;
    // Replaces whatever frame time the caller had set. The destination becomes null on arrival,
    // and the limit of 100 frames keeps a walk that never arrives from hanging the test.
    d.m_fFrameTime = d.m_fUnscaledFrameTime = 0.1f;
    while (camera.GetDestination() && n < 100) {
      camera.Update(d);
      ++n;
    }
    return n;
  }
  // Uses the world matrix because the movement comes from the parent dummy.
  float CameraX() { return scene.camera->GetWorldMatrix().GetTranslation().x; }

  std::filesystem::path m_dir;
  // The scene and the record are declared before the camera that uses them, so they are destroyed
  // after it.
  AnimatedScene scene{"Box"};
  CKD_AnimatedCamera::SKD_Params record;
  EventCamera camera;
};

}  // namespace

TEST(AnimatedCameraEase, Curves) {
  struct Case {
    int kind;
    float x, value;
  };
  // Kind 3 at 0.5 gives 1 - 0.5^3 = 0.875. Kind 2 ends at 1 - e^-5, about 0.993, and so never
  // quite reaches 1. Input outside 0 to 1 is clamped (-3 gives 0, 7 gives 1), and the unknown kind
  // 9 gives 0.
  const Case cases[] = {{0, 0.3f, 0.3f},   {3, 0.5f, 0.875f}, {1, 0.5f, 0.4375f}, {9, 0.5f, 0.0f},
                        {2, 1.0f, 1.0f - std::exp(-5.0f)}, {6, 1.0f, 1.0f}, {6, -3.0f, 0.0f}, {0, 7.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(CKD_AnimatedCamera::Ease(c.kind, c.x), c.value, 1e-5f) << c.kind;
}

TEST_F(AnimatedCameraTest, GraphFileNodesLinksAndLimits) {
  LoadAndBind();
  ASSERT_EQ(camera.GetNodes().size(), 4u);  // the group element is a node too, C after it
  EXPECT_EQ(camera.GetAnimationName(), "CamAnim@Box");
  // Lookup ignores case, so "b" finds B, which has no value of its own and takes the graph's 50.
  EXPECT_FLOAT_EQ(camera.FindNode("b")->m_fDegFocal, 50.0f);  // the global field of view
  EXPECT_FLOAT_EQ(camera.FindNode("A")->m_fTargetDist, 2.0f);
  ASSERT_EQ(camera.GetLinks().size(), 2u);
  EXPECT_STREQ(camera.GetLinks()[0].m_szName, "AtoB@Box");
  // The link's time range is taken from the key times of its dummy's track, here 1 to 2.
  EXPECT_FLOAT_EQ(camera.GetLinks()[1].m_fStart, 1.0f);
  EXPECT_FLOAT_EQ(camera.GetLinks()[1].m_fEnd, 2.0f);
  EXPECT_EQ(camera.GetCurrentNode(), camera.FindNode("A"));
  // A is the start of the first link, so the camera hangs on that link's dummy.
  EXPECT_EQ(scene.camera->GetParent(), scene.dummies[0]);

  ReportCapture reports;
  struct Case {
    const char* what;
    std::string text;
    const char* report;
  };
  // One character over the limit: link names may have 31, node names 15, and "SixteenLettersXY"
  // has 16.
  const std::string longTag(32, 'L');
  const Case cases[] = {
      {"wrong root", "<Tree/>", "The root tag be wrong"},
      {"no nodes", "<Graph><Animations><X From=\"A\" To=\"B\"/></Animations></Graph>", "No nodes found"},
      {"no default", "<Graph><Nodes><A/></Nodes><Animations><X From=\"A\"/></Animations></Graph>",
       "No default node found"},
      {"node tag of 16", "<Graph><Nodes DefaultNode=\"A\"><A/><SixteenLettersXY/></Nodes></Graph>",
       "Max 15 chars please"},
      {"link tag too long",
       "<Graph><Nodes DefaultNode=\"A\"><A/></Nodes><Animations><" + longTag + " From=\"A\" To=\"A\"/></Animations></Graph>",
       "Animation name cannot be longer than 31 chars"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new camera for each case, so one failed load cannot affect the next. The captured reports
    // do pile up, which works because each case expects a different text.
    EventCamera other;
    EXPECT_FALSE(other.LoadFromXML(Write("bad.xml", c.text).c_str(), "Box"));
    EXPECT_TRUE(reports.Contains(c.report));
  }
  EventCamera other;
  EXPECT_FALSE(other.LoadFromXML((m_dir / "absent.xml").c_str(), "Box"));
  EXPECT_TRUE(reports.Contains("not found"));
  // The length limit also holds for lookups: a name that is too long is reported and finds
  // nothing.
  EXPECT_EQ(other.FindNode("SixteenLettersXY"), nullptr);
  EXPECT_TRUE(reports.Contains("Node name too long..."));
}

TEST_F(AnimatedCameraTest, WalksForwardAndBackWithEvents) {
  LoadAndBind();
  SKD_CameraData d;
  EXPECT_FALSE(camera.BeginWalkTo(camera.FindNode("A")));  // already there
  ASSERT_TRUE(camera.BeginWalkTo(camera.FindNode("B")));
  // The fresh record has a frame time of zero, so this update uses up none of the walk and the 0.5
  // s step that follows ends exactly half way.
  camera.Update(d = SKD_CameraData());
  d.m_fFrameTime = d.m_fUnscaledFrameTime = 0.5f;
  camera.Update(d);
  EXPECT_NEAR(CameraX(), 5.0f, 1e-3f);  // half the link, linear easing
  // Half way between 40 and 50 degrees is 45, about 0.785 in radians.
  EXPECT_NEAR(d.m_fFov, 45.0f * 0.017453292f, 1e-4f);  // half way from 40 to 50 degrees
  EXPECT_TRUE(d.m_bAttached);
  EXPECT_EQ(d.m_pParentObject, scene.dummies[0]);
  const int frames = WalkFrames(d);
  // Half a second is left, which is five frames of 0.1 s; the bound of 7 leaves room for rounding
  // and the arrival frame.
  EXPECT_LE(frames, 7);
  EXPECT_EQ(camera.GetCurrentNode(), camera.FindNode("B"));
  EXPECT_NEAR(scene.camera->GetFOVDeg(), 50.0f, 1e-3f);
  EXPECT_EQ(camera.events, (std::vector<int>{0, 1}));

  // Back along the same link: the animation in reverse, down to its start.
  camera.events.clear();
  // No link leads from B to A, so the one from A to B is played backwards: 0.25 s takes x from 10
  // to 7.5.
  ASSERT_TRUE(camera.BeginWalkTo(camera.FindNode("A")));
  EXPECT_TRUE(camera.IsReverse());
  d.m_fFrameTime = d.m_fUnscaledFrameTime = 0.25f;
  camera.Update(d);
  EXPECT_NEAR(CameraX(), 7.5f, 1e-3f);
  WalkFrames(d);
  EXPECT_EQ(camera.GetCurrentNode(), camera.FindNode("A"));
  EXPECT_NEAR(CameraX(), 0.0f, 1e-3f);
  EXPECT_EQ(camera.events, (std::vector<int>{0, 1}));
}

TEST_F(AnimatedCameraTest, RedirectionsAndTeleports) {
  LoadAndBind();
  SKD_CameraData d;
  // No update follows, so this walk is still under way when the next one is requested.
  ASSERT_TRUE(camera.BeginWalkTo(camera.FindNode("B")));
  // A second walk while walking: redirected, then teleported to C.
  ASSERT_TRUE(camera.BeginWalkTo(camera.FindNode("C")));
  // Code 1 is absent because B was never reached.
  EXPECT_EQ(camera.events, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(camera.GetCurrentNode(), camera.FindNode("C"));
  EXPECT_EQ(scene.camera->GetParent(), scene.dummies[1]);
  EXPECT_NEAR(CameraX(), 20.0f, 1e-3f);  // at the end of the link into C
  // No link joins C and A: the walk becomes a teleport.
  camera.events.clear();
  // The call still returns true, but a teleport sends only code 3, without a start or an arrival.
  ASSERT_TRUE(camera.BeginWalkTo(camera.FindNode("A")));
  EXPECT_EQ(camera.events, (std::vector<int>{3}));
  // No link leads into A, so the camera is placed at the start of the link that leaves it, at x 0.
  EXPECT_NEAR(CameraX(), 0.0f, 1e-3f);
  EXPECT_FALSE(camera.BeginWalkTo(nullptr));
  EXPECT_FALSE(camera.TeleportTo(nullptr));
  // Unbound links are skipped: without resources nothing can be reached.
  camera.Unbind();
  // With the resources gone there is no current node, and the request returns false; it does not
  // turn into a teleport as the unlinked walk from C to A did.
  camera.ReleaseResources();
  EXPECT_FALSE(camera.HasActiveNode());
  EXPECT_FALSE(camera.BeginWalkTo(camera.FindNode("B")));
}
