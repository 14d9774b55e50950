// Camera sets and the manager: selection, history, paths, transitions, the
// TV set's own switching and the engine camera the manager drives.
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "engine/scene/Camera.h"
#include "libs/camera/CKD_CameraFactory.h"
#include "libs/camera/CKD_CameraMng.h"
#include "libs/camera/CKD_CameraReferenceSet.h"
#include "libs/camera/CKD_StillCamera.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CKD_TvCameraSet.h"
#include "libs/camera/CameraClassIds.h"

using namespace cameralib;
using namespace cameratest;

namespace {

// A manager whose transition answer the test sets.
class TestMng : public CKD_CameraMng {
 public:
  // Writes duration and mode even when it answers false, so a test sets those two once and
  // switches blending with transition alone.
  bool GetTransition(CKD_Camera*, CKD_Camera*, SKD_TransitionRequest& r) override {
    r.m_fDuration = duration;
    r.m_iMode = mode;
    return transition;
  }
  // Off by default: a test has to opt in before a change of camera blends.
  bool transition = false;
  float duration = 1.0f;
  int32_t mode = 0;
};

class CameraSetTest : public ::testing::Test {
 protected:
  // The point looked at is derived from the eye, one unit along +z, so the two never coincide and
  // the view direction stays defined wherever a test puts the camera.
  CKD_StillCamera::SKD_Params* Still(const char* name, const ORV::GVector3& eye) {
    auto* p = store.Make<CKD_StillCamera::SKD_Params>(ClassIds::StillCamera(), name);
    p->m_vPosition = eye;
    p->m_vAt = eye + ORV::GVector3(0.0f, 0.0f, 1.0f);
    p->m_fRadFocal = 1.0f;
    return p;
  }
  // The order of children is the index order that SetCurrentIndex and GetChild use later. The
  // count is stored beside the array and has to match it.
  CKD_CameraSet::SKD_Params* Set(uint32_t id, const char* name, std::vector<CKD_Camera::SKD_Params*> children) {
    auto* s = store.Make<CKD_CameraSet::SKD_Params>(id, name);
    s->psCameras = store.Array(children);
    s->uiCameraCount = static_cast<uint32_t>(children.size());
    return s;
  }
  // SetParams comes before Build because the children are built from the record's array. Root's
  // own planes are negative, which counts as unset, so they do not override those of the cameras.
  void BuildManager(std::vector<CKD_Camera::SKD_Params*> children) {
    root = Set(ClassIds::CameraMng(), "root", std::move(children));
    root->m_fNearPlane = root->m_fFarPlane = -1.0f;  // the cameras decide
    mng.SetParams(root);
    mng.Build();
  }
  // Declared before mng and so destroyed after it: the manager and its cameras refer to records
  // made here.
  RecordStore store;
  CKD_CameraSet::SKD_Params* root = nullptr;
  TestMng mng;
};

}  // namespace

TEST_F(CameraSetTest, SelectNextWrapsAndHistoryKeepsTheLastFour) {
  BuildManager({Still("a", {0, 0, 0}), Still("b", {1, 0, 0}), Still("c", {2, 0, 0})});
  // Index 2 is the last of three cameras, so the next step has to come round to 0.
  mng.SetCurrentIndex(2);
  mng.SelectNext();
  EXPECT_EQ(mng.GetCurrentIndex(), 0u);
  // A set without children has nothing to wrap round to; the step must leave the current camera
  // null.
  CKD_CameraSet empty;
  empty.SetData(&mng.GetCameraData());
  empty.SelectNext();
  EXPECT_EQ(empty.GetCurrentCamera(), nullptr);

  // Five pushes: the oldest falls out; pops come back newest first.
  const uint32_t order[] = {1, 2, 0, 1, 2};
  // Holds the camera that was current before each push: a, b, c, a, b. After the loop c is
  // current, and the four pops give before[4] down to before[1], that is b, a, c, b. The a in
  // before[0] is the entry that fell out.
  std::vector<CKD_Camera*> before;
  for (uint32_t i : order) {
    before.push_back(mng.GetCurrentCamera());
    mng.PushCamera(mng.GetChild(i));
  }
  for (int k = 4; k >= 1; --k) {
    mng.PopCamera();
    EXPECT_EQ(mng.GetCurrentCamera(), before[k]) << k;
  }
  // The current camera is b here while the dropped entry was a, so a history that kept five
  // entries would show up as a change.
  CKD_Camera* last = mng.GetCurrentCamera();
  mng.PopCamera();  // empty history: nothing changes
  EXPECT_EQ(mng.GetCurrentCamera(), last);
}

TEST_F(CameraSetTest, PathsAndNamesFindChildren) {
  // A backslash separates the levels of a path, so "Inner\\Deep" is a child of the nested set and
  // not a name of its own.
  auto* inner = Set(ClassIds::CameraSet(), "Inner", {Still("Deep", {0, 0, 0})});
  BuildManager({Still("Top", {0, 0, 0}), inner});
  ASSERT_NE(mng.FindChild("Top"), nullptr);
  ASSERT_NE(mng.FindChild("Inner\\Deep"), nullptr);
  EXPECT_EQ(mng.FindChild("Inner\\Missing"), nullptr);
  EXPECT_EQ(mng.FindChild("Top\\Deep"), nullptr);  // a plain camera has no children
  // Selecting the set is enough: the active leaf is found by going down through the set's own
  // current camera, which is its first child without any selection there.
  mng.SelectCameraByName("Inner");
  EXPECT_EQ(mng.GetActiveLeaf()->GetName(), std::string("Deep"));
  // An unknown name clears the selection instead of keeping the previous camera.
  mng.SelectCameraByName("nobody");
  EXPECT_EQ(mng.GetCurrentCamera(), nullptr);
  mng.SelectCamera(nullptr);
  EXPECT_EQ(mng.GetCurrentCamera(), nullptr);
}

TEST_F(CameraSetTest, TransitionsBlendFromTheOldView) {
  BuildManager({Still("a", {0, 0, 0}), Still("b", {10, 0, 0})});
  ORV::CCamera* engine = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  SKD_EngineCameraSetup s;
  s.m_pCamera = engine;
  s.m_fFrameTime = s.m_fUnscaledFrameTime = 0.5f;
  // The first update settles the view on camera a, which gives the blend below a known starting
  // eye.
  mng.UpdateEngineCamera(s);
  ExpectNear(mng.GetCameraData().m_vEye, {0, 0, 0});

  struct Case {
    int32_t mode;
    float duration;
    ORV::GVector3 eyeAfterHalf;
  };
  // Mode 0 at t = 0.5 of the easing 1 - (1 - t^2)^2 = 0.4375.
  const Case cases[] = {{0, 1.0f, {4.375f, 0, 0}}, {0, 0.0f, {10, 0, 0}}};
  // With the eye going from x = 0 to x = 10, the weight 0.4375 gives 4.375 after half of a
  // one-second blend. A duration of 0 has to land on the new camera in the first frame.
  for (const Case& c : cases) {
    // The transition answer is still false here, so going back to camera a is a cut and each case
    // starts from the same view.
    mng.SetCurrentIndex(0);
    mng.UpdateEngineCamera(s);
    mng.transition = true;
    mng.mode = c.mode;
    mng.duration = c.duration;
    mng.SetCurrentIndex(1);
    // The answer is taken while SetCurrentIndex runs. It can be switched off before the update,
    // and the blend already started still goes on.
    mng.transition = false;
    mng.UpdateEngineCamera(s);
    ExpectNear(mng.GetCameraData().m_vEye, c.eyeAfterHalf);
    // Two more frames of 0.5 s bring the elapsed time to 1.5 s, past the longest duration, so the
    // eye must rest exactly on camera b.
    mng.UpdateEngineCamera(s);
    mng.UpdateEngineCamera(s);
    ExpectNear(mng.GetCameraData().m_vEye, {10, 0, 0});
  }
  engine->Release();
}

TEST_F(CameraSetTest, EngineCameraTakesTheViewAndTheDefaults) {
  auto* a = Still("a", {1, 2, 3});
  a->m_vAt = ORV::GVector3(1, 2, 13);
  // Negative planes count as unset. The camera and the root both leave them open here, so the
  // choice passes to the defaults in the setup.
  a->m_fNearPlane = -1.0f;
  a->m_fFarPlane = -1.0f;
  a->m_fRadFocal = 0.5f;
  BuildManager({a});
  ORV::CCamera* engine = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  struct Case {
    float defNear, defFar, expectNear, expectFar;
  };
  // In the second case the setup's defaults are negative too, and the last fallback of 0.1 and
  // 1000 applies.
  const Case cases[] = {{0.5f, 500.0f, 0.5f, 500.0f}, {-1.0f, -1.0f, 0.1f, 1000.0f}};
  for (const Case& c : cases) {
    SKD_EngineCameraSetup s;
    s.m_pCamera = engine;
    s.m_fDefaultNear = c.defNear;
    s.m_fDefaultFar = c.defFar;
    s.m_fAspect = 16.0f / 9.0f;
    mng.UpdateEngineCamera(s);
    EXPECT_FLOAT_EQ(engine->GetNearPlane(), c.expectNear);
    EXPECT_FLOAT_EQ(engine->GetFarPlane(), c.expectFar);
    // The record holds radians and the engine camera answers degrees: 0.5 rad is about 28.65
    // degrees.
    EXPECT_NEAR(engine->GetFOVDeg(), 0.5f * 57.295776f, 1e-3f);
    EXPECT_NEAR(engine->GetFrustumAspectRatio(), 16.0f / 9.0f, 1e-4f);
    ExpectNear(engine->GetWorldMatrix().GetTranslation(), {1, 2, 3});
  }
  // Without an engine camera the record is still computed.
  SKD_EngineCameraSetup none;
  // Clears the eye left by the loop, so that the check below passes only if this update computes
  // it again.
  mng.GetCameraData().m_vEye = ORV::GVector3(0, 0, 0);
  mng.UpdateEngineCamera(none);
  ExpectNear(mng.GetCameraData().m_vEye, {1, 2, 3});
  engine->Release();
}

TEST_F(CameraSetTest, TvSetFollowsTheSampleIdAndHoldsOffStretches) {
  // Both key frames share one position, so the eye's x depends only on which camera is chosen and
  // not on where the bike is. Their track positions, 100 and 0, span the whole lap and so include
  // the bike's 50.
  auto tv = [&](int32_t id, float x) {
    auto* p = store.Make<CKD_TvCamera::SKD_Params>(ClassIds::TvCamera(), "tv");
    p->m_iId = id;
    p->m_uiFramesCount = 2;
    p->m_aoKeyFrames[0].m_vPosition = ORV::GVector3(x, 5, 0);
    p->m_aoKeyFrames[1].m_vPosition = ORV::GVector3(x, 5, 0);
    p->m_aoKeyFrames[0].m_fSplinePos = 100.0f;
    p->m_aoKeyFrames[1].m_fSplinePos = 0.0f;
    return p;
  };
  auto* set = Set(ClassIds::TvCameraSet(), "Tv Cameras", {tv(3, 30), tv(4, 40)});
  BuildManager({set});
  SKD_CameraData& d = mng.GetCameraData();
  PlaceBike(d, {0, 0, 0}, 10);
  d.m_fTrackLength = 100.0f;
  d.m_fTrackPosition = 50.0f;
  struct Step {
    int32_t id;
    float eyeX;
  };
  // The id -1 means no stretch: the set keeps camera 4 and its eye at 40. The last step shows that
  // a valid id still switches after such a hold.
  const Step steps[] = {{3, 30}, {4, 40}, {-1, 40}, {3, 30}};
  for (const Step& s : steps) {
    d.m_iTvCameraId = s.id;
    mng.Update(d);
    EXPECT_FLOAT_EQ(d.m_vEye.x, s.eyeX) << s.id;
  }
  EXPECT_EQ(mng.GetMode(), CKD_Camera::MODE_TV);
  // The capture has to exist before the update that reports. No camera in the set carries id 9.
  ReportCapture reports;
  d.m_iTvCameraId = 9;
  mng.Update(d);
  EXPECT_TRUE(reports.Contains("Cannot find the tv camera referenced by the spline"));
}

TEST_F(CameraSetTest, ReferenceSetsBuildFreshCamerasFromResolvedRecords) {
  auto* a = Still("Far", {5, 0, 0});
  auto* refs = store.Make<CKD_CameraReferenceSet::SKD_Params>(ClassIds::CameraReferenceSet(), "Refs");
  auto* r1 = store.MakePlain<CKD_CameraReferenceSet::SKD_Reference>();
  auto* r2 = store.MakePlain<CKD_CameraReferenceSet::SKD_Reference>();
  // Paths start at the root, so a reference can name a camera inside a sibling set.
  strcpy(r1->szCameraPath, "Group\\Far");
  strcpy(r2->szCameraPath, "Group\\Gone");
  refs->m_apsReferences = store.Array(std::vector<CKD_CameraReferenceSet::SKD_Reference*>{r1, r2});
  refs->m_uiReferenceCount = 2;
  BuildManager({Set(ClassIds::CameraSet(), "Group", {a}), refs});
  ReportCapture reports;
  // Runs after the build, since the paths are looked up among the manager's finished children. A
  // path that leads nowhere is reported and left out, so two references give one child.
  mng.ResolveReferences(&mng);
  EXPECT_TRUE(reports.Contains("Cannot resolve the reference"));
  auto* built = static_cast<CKD_CameraSet*>(mng.FindChild("Refs"));
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(built->GetChildCount(), 1u);
  // The new camera shares the record of the one it refers to but is a separate object, so the
  // state of one does not leak into the other.
  EXPECT_EQ(built->GetChild(0)->GetParams(), a);
  EXPECT_NE(built->GetChild(0), mng.FindChild("Group\\Far"));
}
