// The camera object model: record heads and their name rules, behaviours
// built from records, clip planes, after-effect configurations and the
// factories.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CameraTestSupport.h"
#include "libs/camera/CKD_BehavZoom.h"
#include "libs/camera/CKD_BehaviourFactory.h"
#include "libs/camera/CKD_CameraFactory.h"
#include "libs/camera/CKD_CameraSet.h"
#include "libs/camera/CKD_StillCamera.h"
#include "libs/camera/CameraClassIds.h"
#include "orv/Hash.h"

using namespace cameralib;
using namespace cameratest;

// A name keeps at most 127 characters, leaving room for the terminator: 127 fits without a report,
// while 128 is cut by one and reported. Cameras and behaviours follow the same rule with their own
// messages.
TEST(CameraRecord, NamesAreBoundedTerminatedAndReported) {
  struct Case {
    size_t length;
    size_t stored;
    bool reported;
  };
  const Case cases[] = {{0, 0, false}, {127, 127, false}, {128, 127, true}, {400, 127, true}};
  for (const Case& c : cases) {
    // A new capture for each length keeps the report of a long name from counting for another
    // case.
    ReportCapture reports;
    const std::string name(c.length, 'n');
    CKD_Camera::SKD_Params camera;
    camera.SetName(name.c_str());
    // The bounded length call stops at the end of the array, so a missing terminator would give a
    // wrong length instead of a read past the field.
    EXPECT_EQ(strnlen(camera.m_szCameraName, sizeof camera.m_szCameraName), c.stored) << c.length;
    // The hash is taken from the full name, not from the stored part. Hashing the stored 127
    // characters of a 400-character name would therefore give a different value.
    EXPECT_EQ(camera.m_uiNameHash, ORV::Hash32(name.c_str()));
    EXPECT_EQ(reports.Contains("Camera name too long, will be truncated"), c.reported) << c.length;

    CKD_Behaviour::SKD_Params behaviour;
    behaviour.SetName(name.c_str());
    EXPECT_EQ(strnlen(behaviour.m_szName, sizeof behaviour.m_szName), c.stored);
    EXPECT_EQ(reports.Contains("Behaviour name too long, will be truncated"), c.reported);
  }
}

// Only the difference between two neighbouring numbers is checked, since the numbers themselves
// depend on how many records were made earlier in the process.
TEST(CameraRecord, DefaultNamesCountUp) {
  CKD_Camera::SKD_Params a, b;
  int na = 0, nb = 0;
  ASSERT_EQ(sscanf(a.m_szCameraName, "Unnamed Camera %d", &na), 1);
  ASSERT_EQ(sscanf(b.m_szCameraName, "Unnamed Camera %d", &nb), 1);
  EXPECT_EQ(nb, na + 1);
  EXPECT_EQ(a.m_uiNameHash, ORV::Hash32(a.m_szCameraName));
  CKD_Behaviour::SKD_Params c, e;
  int nc = 0, ne = 0;
  ASSERT_EQ(sscanf(c.m_szName, "Unnamed Behaviour %d", &nc), 1);
  ASSERT_EQ(sscanf(e.m_szName, "Unnamed Behaviour %d", &ne), 1);
  EXPECT_EQ(ne, nc + 1);
}

TEST(CameraRecord, BuildKeepsAtMost32BehavioursAndSkipsUnknownOnes) {
  RecordStore store;
  std::vector<CKD_Behaviour::SKD_Params*> records;
  // One record more than a camera accepts, all of the same type, so the limit and the lookup among
  // equal types can both be seen.
  for (int i = 0; i < 33; ++i) records.push_back(store.Make<CKD_BehavZoom::SKD_Params>(ClassIds::BehavZoom(), nullptr));
  auto* still = store.Make<CKD_StillCamera::SKD_Params>(ClassIds::StillCamera(), "still");
  still->m_oBehaviours = store.Array(records);
  still->uiBehaviourCount = 33;
  CKD_Camera* camera = CKD_CameraFactory::Get().Create(still);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetBehaviourCount(), 32);
  camera->Build();  // rebuilding replaces, never adds
  EXPECT_EQ(camera->GetBehaviourCount(), 32);
  // With several records of one type the lookup returns the first, and with none it returns null.
  EXPECT_EQ(still->FindBehaviourParams(ClassIds::BehavZoom()), records[0]);
  EXPECT_EQ(still->FindBehaviourParams(ClassIds::BehavCollision()), nullptr);
  CKD_CameraFactory::Get().Destroy(camera);

  ReportCapture reports;
  records[1]->m_uiClassId = ORV::Hash32("NoSuchBehaviour");
  // Only the first three records are used now, and the second has an unknown type. It is skipped
  // without ending the build, so the third still counts and two behaviours result.
  still->uiBehaviourCount = 3;
  camera = CKD_CameraFactory::Get().Create(still);
  EXPECT_EQ(camera->GetBehaviourCount(), 2);
  EXPECT_TRUE(reports.Contains("Unknown Behaviour Type"));
  CKD_CameraFactory::Get().Destroy(camera);
}

TEST(CameraRecord, ClipPlanesAndDisplayFlagsOfTheBaseUpdate) {
  struct Case {
    float nearPlane, farPlane, expectNear, expectFar;
  };
  // A negative plane leaves the value already in the frame data, here 7 or 77. Zero is not
  // negative and is taken as it is, which the last row shows for the near plane.
  const Case cases[] = {{0.3f, 900.0f, 0.3f, 900.0f}, {-1.0f, -1.0f, 7.0f, 77.0f}, {0.0f, -5.0f, 0.0f, 77.0f}};
  for (const Case& c : cases) {
    CKD_StillCamera::SKD_Params p;
    p.m_uiClassId = ClassIds::StillCamera();
    p.m_fNearPlane = c.nearPlane;
    p.m_fFarPlane = c.farPlane;
    CKD_StillCamera camera;
    camera.SetParams(&p);
    SKD_CameraData d;
    d.m_fNear = 7.0f;
    d.m_fFar = 77.0f;
    // Set beforehand, so the check below passes only if the update really clears the flag.
    d.m_bCockpitVisible = 1;
    camera.Update(d);
    EXPECT_FLOAT_EQ(d.m_fNear, c.expectNear);
    EXPECT_FLOAT_EQ(d.m_fFar, c.expectFar);
    EXPECT_TRUE(d.m_bBikeVisible);
    EXPECT_FALSE(d.m_bCockpitVisible);
  }
}

TEST(CameraRecord, EachContextHasItsOwnAfterEffectsHandedToTheSink) {
  CKD_StillCamera::SKD_Params p;
  p.m_uiClassId = ClassIds::StillCamera();
  CKD_StillCamera camera;
  camera.SetParams(&p);
  // The four contexts get densities from 0.1 to 0.4. Distinct values make it visible if two
  // contexts share one configuration or the wrong one is handed over.
  for (uint32_t c = 0; c < 4; ++c) camera.GetAfterEffects(c).m_FogConfig.m_fDensity = 0.1f * static_cast<float>(c + 1);
  CKD_StillCamera other;
  EXPECT_FLOAT_EQ(other.GetAfterEffects(2).m_FogConfig.m_fDensity, CKD_AfterEffectsConfig().m_FogConfig.m_fDensity);

  // Records what the camera hands the pipeline.
  struct Sink : IKD_AfterEffectSink {
    void SetMotionBlur(const SKD_MotionBlurParams&) override {}
    void RequestMotionBlurReset() override { ++resets; }
    void SetBloom(const SKD_BloomParams&) override {}
    void SetFog(const SKD_FogParams& p) override { fogDensity = p.m_fDensity; }
    void SetDrops(const SKD_DropParams&) override {}
    void SetDropEye(const ORV::GVector3& e) override { eye = e; }
    void SetDepthOfField(const SKD_DofParams&) override {}
    void SetFlare(const SKD_FlareConfiguration&) override {}
    float fogDensity = -1.0f;
    int resets = 0;
    ORV::GVector3 eye{0.0f, 0.0f, 0.0f};
  } sink;
  SKD_CameraData d;
  camera.Update(d);  // no sink: nothing to write, nothing breaks
  d.m_pAfterEffects = &sink;
  for (uint32_t c = 0; c < 4; ++c) {
    d.m_uContext = c;
    camera.Update(d);
    EXPECT_FLOAT_EQ(sink.fogDensity, 0.1f * static_cast<float>(c + 1));
  }
  d.m_vEye = ORV::GVector3(1.0f, 2.0f, 3.0f);
  camera.Activate(d);
  // Exactly one reset also shows that the four updates made with the sink attached asked for none;
  // only the activation does.
  EXPECT_EQ(sink.resets, 1);
  EXPECT_FLOAT_EQ(sink.eye.z, 3.0f);
}

TEST(CameraFactory, UnknownTypesAreReportedAndNullIsTolerated) {
  ReportCapture reports;
  CKD_Camera::SKD_Params p;
  p.m_uiClassId = ORV::Hash32("CameraMng");  // a manager is never built by the factory
  EXPECT_EQ(CKD_CameraFactory::Get().Create(&p), nullptr);
  EXPECT_TRUE(reports.Contains("Unknown Camera Type"));
  EXPECT_EQ(CKD_CameraFactory::Get().Create(nullptr), nullptr);
  CKD_CameraFactory::Get().Destroy(nullptr);
  CKD_BehaviourFactory::Get().Destroy(nullptr);
  // A class id is the hash of the type's name, which is how a name written in a file can select a
  // type.
  EXPECT_EQ(ClassIds::RearCamera(), ORV::Hash32("RearCamera"));
  int n = 0;
  // The list ends with a null pointer. Registering or removing a type changes the count expected
  // below.
  for (const char* const* name = GetRegisteredTypeNames(); *name; ++name) ++n;
  EXPECT_EQ(n, 18);
}

TEST(CameraFactory, AnInstalledFactoryServesTheLibrarysSets) {
  struct CountingFactory : CKD_CameraFactory {
    int created = 0;
    CKD_Camera* Create(const CKD_Camera::SKD_Params* p) override {
      ++created;
      // The qualified call runs the base version; an unqualified one would call this override
      // again without end.
      return CKD_CameraFactory::Create(p);
    }
  };
  RecordStore store;
  auto* still = store.Make<CKD_StillCamera::SKD_Params>(ClassIds::StillCamera(), "a");
  auto* set = store.Make<CKD_CameraSet::SKD_Params>(ClassIds::CameraSet(), "set");
  // The same record is listed twice, and each entry is built into a camera of its own.
  set->psCameras = store.Array(std::vector<CKD_Camera::SKD_Params*>{still, still});
  set->uiCameraCount = 2;
  {
    CountingFactory factory;
    CKD_CameraFactory::Install(&factory);
    CKD_Camera* root = CKD_CameraFactory::Get().Create(set);
    // One call for the set and one for each of its two entries. The count of 3 shows that the set
    // builds its children through the installed factory too.
    EXPECT_EQ(factory.created, 3);
    // The tree is destroyed while the factory that built it is still installed, before the end of
    // this block removes it.
    CKD_CameraFactory::Get().Destroy(root);
  }
  // The destroyed factory uninstalled itself.
  CKD_Camera* root = CKD_CameraFactory::Get().Create(set);
  // Get must still return a working factory once the installed one is gone, since the set is built
  // again through it.
  ASSERT_NE(root, nullptr);
  CKD_CameraFactory::Get().Destroy(root);
}
