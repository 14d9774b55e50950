// The camera files: the camera set file read by the metadata reader (types,
// defaults, nesting, behaviours, references) and the TV camera file with
// its writer (versions, key frames, behaviours, limits, damage).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CameraTestSupport.h"
#include "libs/camera/CKD_BehavAnticipation.h"
#include "libs/camera/CKD_BehavVibration.h"
#include "libs/camera/CKD_BehavZoom.h"
#include "libs/camera/CKD_CameraFactory.h"
#include "libs/camera/CKD_CameraReferenceSet.h"
#include "libs/camera/CKD_InternalCamera.h"
#include "libs/camera/CKD_RearCamera.h"
#include "libs/camera/CKD_TvCameraFile.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/CameraSetFile.h"
#include "libs/xmllib/XmlToBml.h"
#include "orv/Hash.h"

using namespace cameralib;
using namespace cameratest;
using ORV::GVector3;

namespace {

// Gives each test a folder of its own and a way to put camera files into it in the form the
// readers load.
class CameraFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes that run at the same time out of each
    // other's folders. Anything left under the same name is removed first, so a file a test
    // expects to be absent really is.
    m_dir = std::filesystem::temp_directory_path() /
            ("camera_files_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  // Writes the text and its binary cache (as the game reads them).
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path p = m_dir / name;
    // The stream is a temporary that closes at the end of this statement, so the text is
    // completely on disk before the conversion below reads it.
    std::ofstream(p, std::ios::binary) << text;
    std::string why;
    // A failed conversion is reported as an empty path. Callers must check for it before loading,
    // since the text file itself exists by then.
    if (!XmlLib::ConvertXmlFileToBml(p.c_str(), &why)) return "";
    return p.string();
  }
  // Also used directly by tests to name files that were never written.
  std::filesystem::path m_dir;
};

// Holds one behaviour and one camera of unknown type on purpose, so the counts of records and of
// built objects differ. The raw string keeps the single backslash of the reference path, which
// ordinary literals have to double.
const char* const kCameraSet = R"(<?xml version="1.0"?>
<Root m_uiClassId="CameraSet" m_szCameraName="Root">
  <psCameras m_uiClassId="CameraSet" m_szCameraName="Game Cameras">
    <psCameras m_uiClassId="RearCamera" m_szCameraName="Rear" m_eMode="MODE_REAR_FAR"
               m_vLocalPos="0,3,-7" m_fStillRadFocal="60" m_fNearPlane="-1">
      <m_oBehaviours m_uiClassId="BehavAnticipation" m_szName="Look ahead" m_fMultMax="4"/>
      <m_oBehaviours m_uiClassId="NoSuchBehaviour"/>
      <m_psModelParams m_piModelNameHash="SportBike">
        <m_psParams m_uiClassId="RearCamera" m_szCameraName="Rear Sport" m_vLocalPos="0,4,-8"/>
      </m_psModelParams>
    </psCameras>
    <psCameras m_uiClassId="InternalCamera" m_szCameraName="On Board" m_bShowCockpit="TRUE">
      <m_sVibration m_fMinSpeedB="42"/>
    </psCameras>
    <psCameras m_uiClassId="Unknown Camera" m_szCameraName="Nothing"/>
  </psCameras>
  <psCameras m_uiClassId="CameraReferenceSet" m_szCameraName="Replay">
    <m_apsReferences szCameraPath="Game Cameras\Rear"/>
  </psCameras>
</Root>
)";

}  // namespace

// Works in two stages: the reader turns the file into records, then the factory builds cameras
// from them. Unknown types survive the first stage and are dropped in the second, so the same
// nodes are counted twice with different results.
TEST_F(CameraFiles, TheCameraSetFileBuildsTypedRecords) {
  const std::string path = Write("Cameras.xml", kCameraSet);
  ASSERT_FALSE(path.empty());
  CKD_Camera::SKD_Params* root = ReadCameraSetFile(path.c_str());
  ASSERT_NE(root, nullptr);
  // The casts in this test are unchecked, so the class id is what shows that a record really has
  // the type it is cast to.
  ASSERT_EQ(root->m_uiClassId, ClassIds::CameraSet());
  auto* set = static_cast<CKD_CameraSet::SKD_Params*>(root);
  ASSERT_EQ(set->uiCameraCount, 2u);
  auto* game = static_cast<CKD_CameraSet::SKD_Params*>(set->psCameras[0]);
  // The camera of unknown type still has its record here, so there are three; the built set
  // further down has two children.
  ASSERT_EQ(game->uiCameraCount, 3u);
  EXPECT_EQ(game->m_uiNameHash, ORV::Hash32("Game Cameras"));

  auto* rear = static_cast<CKD_RearCamera::SKD_Params*>(game->psCameras[0]);
  ASSERT_EQ(rear->m_uiClassId, ClassIds::RearCamera());
  EXPECT_EQ(rear->m_eMode, CKD_Camera::MODE_REAR_FAR);
  ExpectNear(rear->m_vLocalPos, {0, 3, -7});
  EXPECT_NEAR(rear->m_fStillRadFocal, 60.0f * 3.1415927f / 180.0f, 1e-5f);  // degrees in the file
  EXPECT_FLOAT_EQ(rear->m_fNearPlane, -1.0f);
  // Fields left out keep the construction defaults.
  const CKD_RearCamera::SKD_Params defaults;
  EXPECT_FLOAT_EQ(rear->m_fFarPlane, defaults.m_fFarPlane);
  ExpectNear(rear->m_vLocalPosBack, defaults.m_vLocalPosBack);
  EXPECT_NEAR(rear->m_fMaxRadFocal, defaults.m_fMaxRadFocal, 1e-5f);
  // Both behaviour records count, including the unknown one that the built camera leaves out.
  ASSERT_EQ(rear->uiBehaviourCount, 2u);
  auto* ahead = static_cast<const CKD_BehavAnticipation::SKD_Params*>(
      rear->FindBehaviourParams(ClassIds::BehavAnticipation()));
  ASSERT_NE(ahead, nullptr);
  EXPECT_FLOAT_EQ(ahead->m_fMultMax, 4.0f);
  // The file gives only the maximum, so this value is the record's own default.
  EXPECT_FLOAT_EQ(ahead->m_fMultInit, 7.0f);
  ASSERT_EQ(rear->m_uiModelParamsCount, 1u);
  EXPECT_EQ(rear->m_psModelParams[0].m_piModelNameHash, ORV::Hash32("SportBike"));
  // The record for one bike model is a complete camera record nested in the parent's, found by the
  // hash of the model's name, and its position is independent of the parent's 0, 3, -7.
  ExpectNear(static_cast<CKD_RearCamera::SKD_Params*>(rear->m_psModelParams[0].m_psParams)->m_vLocalPos, {0, 4, -8});

  auto* inside = static_cast<CKD_InternalCamera::SKD_Params*>(game->psCameras[1]);
  ASSERT_EQ(inside->m_uiClassId, ClassIds::InternalCamera());
  EXPECT_TRUE(inside->m_bShowCockpit);
  EXPECT_FALSE(inside->m_bShowTarget);
  // The nested element fills a structure held inside the camera's record, rather than adding a
  // behaviour.
  EXPECT_FLOAT_EQ(inside->m_sVibration.m_fMinSpeedB, 42.0f);

  // Built into cameras: the unknown ones are reported and left out.
  ReportCapture reports;
  CKD_Camera* tree = CKD_CameraFactory::Get().Create(root);
  ASSERT_NE(tree, nullptr);
  // References are paths from the root, so the finished tree is passed as the place to search.
  // This has to come before the replay set's child is looked at.
  tree->ResolveReferences(tree);
  EXPECT_TRUE(reports.Contains("Unknown Camera Type"));
  EXPECT_TRUE(reports.Contains("Unknown Behaviour Type"));
  CKD_Camera* rearCamera = tree->FindChild("Game Cameras\\Rear");
  ASSERT_NE(rearCamera, nullptr);
  EXPECT_EQ(rearCamera->GetBehaviourCount(), 1);
  EXPECT_EQ(static_cast<CKD_CameraSet*>(tree->FindChild("Game Cameras"))->GetChildCount(), 2u);
  auto* replay = static_cast<CKD_CameraSet*>(tree->FindChild("Replay"));
  ASSERT_EQ(replay->GetChildCount(), 1u);
  // The replay set's child uses the very record of the rear camera, not a copy, so a change to
  // that record would be seen through both.
  EXPECT_EQ(replay->GetChild(0)->GetParams(), rear);
  // The cameras point into the file's records, so the tree is destroyed before the records are
  // freed.
  CKD_CameraFactory::Get().Destroy(tree);
  FreeCameraSetFile(root);
}

// Broken text may already be refused by the conversion, which leaves no path to read. If the
// conversion does accept it, the reader must still return null.
TEST_F(CameraFiles, AMissingOrMalformedCameraSetFileGivesNoTree) {
  EXPECT_EQ(ReadCameraSetFile((m_dir / "absent.xml").c_str()), nullptr);
  const std::string path = Write("Broken.xml", "<Root m_uiClassId=\"CameraSet\"><psCameras");
  if (!path.empty()) {
    EXPECT_EQ(ReadCameraSetFile(path.c_str()), nullptr);
  }
}

TEST_F(CameraFiles, TvCameraFilesRoundTripThroughTheWriter) {
  SKD_TvCameraDesc a;
  a.m_iIndex = 3;
  // The angle brackets and the ampersand have a meaning in XML, so the name only comes back whole
  // if the writer escapes them.
  a.m_sName = "Tv <3> & more";
  a.m_vPosition = GVector3(10, 5, 0);
  // The range runs downwards, from 100 to 50, and so do the key frames. A position's fraction is
  // therefore measured from the start: (75 - 100) / (50 - 100) = 0.5.
  a.m_fStartPos = 100;
  a.m_fStopPos = 50;
  a.m_vPosOffset = GVector3(0, 0, 20);
  a.m_oKeyFrames = {{0.8f, 100}, {0.6f, 75}, {0.4f, 50}};
  a.m_bVibration = true;
  a.m_avSpring[1] = GVector3(9, 0.2f, 1);
  a.m_bAnticipation = true;
  a.m_fMultMax = 3;
  SKD_TvCameraDesc b;
  b.m_iIndex = 4;
  b.m_sName = "Fixed";
  b.m_bIgnoreTarget = true;
  b.m_vRotation = GVector3(0.1f, 0.2f, 0.3f);
  b.m_oKeyFrames = {{0.5f, 0.25f}};
  b.m_bTargetNoise = true;
  // Both descriptions are written and read back once for each version, so a field handled by only
  // one of the formats would show up here.
  for (uint32_t version : {1u, 2u}) {
    SCOPED_TRACE(version);
    const std::string path = Write("tv" + std::to_string(version) + ".cam", WriteTvCameraFile({a, b}, version));
    ASSERT_FALSE(path.empty());
    CKD_TvCameraFile file;
    ASSERT_TRUE(file.Load(path.c_str(), "Tv Cameras"));
    EXPECT_EQ(file.GetSetParams()->m_uiVersion, version);
    EXPECT_STREQ(file.GetSetParams()->m_szCameraName, "Tv Cameras");
    // The set's own zoom, idle until its owner gives it a factor.
    auto* zoom = static_cast<const CKD_BehavZoom::SKD_Params*>(
        file.GetSetParams()->FindBehaviourParams(ClassIds::BehavZoom()));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->m_fZoomFactor, 0.0f);
    ASSERT_EQ(file.GetCameraCount(), 2u);
    const CKD_TvCamera::SKD_Params* ca = file.GetCamera(0);
    EXPECT_EQ(ca->m_iId, 3);
    EXPECT_STREQ(ca->m_szCameraName, "Tv <3> & more");
    ASSERT_EQ(ca->m_uiFramesCount, 3u);
    EXPECT_FLOAT_EQ(ca->m_aoKeyFrames[1].m_fRadFocal, 0.6f);
    EXPECT_FLOAT_EQ(ca->m_aoKeyFrames[1].m_fSplinePos, 75.0f);
    // Version 2 places the eye by the fraction of the range, older ones by
    // the raw key-frame position.
    const float g = version >= 2 ? 0.5f : 75.0f;
    // With an offset of 20 along z, version 2 places the middle key frame at z = 10, while version
    // 1 gives 20 * 75 = 1500.
    ExpectNear(ca->m_aoKeyFrames[1].m_vPosition, GVector3(10, 5, 20 * g));
    // The first key frame stays at the camera's base position in both versions.
    ExpectNear(ca->m_aoKeyFrames[0].m_vPosition, GVector3(10, 5, 0));
    EXPECT_FALSE(ca->m_bIgnoreTarget);
    // Each behaviour switched on in the description comes back as one record: vibration and
    // anticipation here, and only the target noise for the second camera.
    ASSERT_EQ(ca->uiBehaviourCount, 2u);
    auto* vib = static_cast<const CKD_BehavVibration::SKD_Params*>(ca->FindBehaviourParams(ClassIds::BehavVibration()));
    ASSERT_NE(vib, nullptr);
    ExpectNear(vib->vSpring[1], {9, 0.2f, 1});

    // A single key frame becomes two equal ones at 0 and 1.
    const CKD_TvCamera::SKD_Params* cb = file.GetCamera(1);
    EXPECT_TRUE(cb->m_bIgnoreTarget);
    ExpectNear(cb->m_vRotation, {0.1f, 0.2f, 0.3f});
    ASSERT_EQ(cb->m_uiFramesCount, 2u);
    EXPECT_FLOAT_EQ(cb->m_aoKeyFrames[0].m_fSplinePos, 0.0f);
    EXPECT_FLOAT_EQ(cb->m_aoKeyFrames[1].m_fSplinePos, 1.0f);
    EXPECT_FLOAT_EQ(cb->m_aoKeyFrames[1].m_fRadFocal, 0.5f);
    ExpectNear(cb->m_aoKeyFrames[1].m_vPosition, cb->m_aoKeyFrames[0].m_vPosition);
    EXPECT_EQ(cb->uiBehaviourCount, 1u);
  }
}

TEST_F(CameraFiles, TvCameraFileLimitsAndDamage) {
  // Nine key frames (one unparsable): eight are kept.
  std::string nine = R"(<T Version="2"><DEFAULT_GROUP><CAMERA index="1" vPosition="1,2,3">
    <ExternalBehaviour><ModeTV>)";
  // Positions run from 90 down to 10, so there is one valid key frame more than the limit before
  // the unparsable one is added.
  for (int i = 0; i < 9; ++i) nine += "<vKFFocalNode>0.5," + std::to_string(90 - i * 10) + "</vKFFocalNode>";
  nine += "<vKFFocalNode>nonsense</vKFFocalNode></ModeTV></ExternalBehaviour></CAMERA>";
  nine += R"(<CAMERA index="2" dwType="0"/></DEFAULT_GROUP></T>)";
  struct Case {
    const char* what;
    std::string text;
    bool loads;
    uint32_t cameras;
  };
  // The hostile numbers include an index beyond 32 bits and values such as 1e39 that exceed the
  // range of a float. The file still has to load, with usable positions in its one camera.
  const Case cases[] = {
      {"nine key frames", nine, true, 2},
      {"no DEFAULT_GROUP", "<T Version=\"2\"><CAMERA index=\"1\"/></T>", false, 0},
      {"hostile numbers", R"(<T Version="-5"><DEFAULT_GROUP><CAMERA index="99999999999" vPosition="nan,inf,1e999"
        fStartPos="1e40" fStopPos="-1e40"><ExternalBehaviour><ModeTV vPosOffset="x"><vKFFocalNode>1e39,nan</vKFFocalNode>
        </ModeTV><Vibration vSpring0="1,2"/></ExternalBehaviour></CAMERA></DEFAULT_GROUP></T>)",
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("case.cam", c.text);
    ASSERT_FALSE(path.empty());
    CKD_TvCameraFile file;
    EXPECT_EQ(file.Load(path.c_str(), "Tv Cameras"), c.loads);
    // A file that fails to load must leave no cameras, so the loop below doesn't run for it.
    EXPECT_EQ(file.GetCameraCount(), c.cameras);
    for (uint32_t i = 0; i < file.GetCameraCount(); ++i) {
      const CKD_TvCamera::SKD_Params* p = file.GetCamera(i);
      // Holds even for a camera that lists no key frames, such as the second one in the first
      // case, so code reading the frames can rely on a pair.
      EXPECT_GE(p->m_uiFramesCount, 2u);
      EXPECT_LE(p->m_uiFramesCount, CKD_TvCamera::kMaxKeyFrames);
      for (uint32_t k = 0; k < p->m_uiFramesCount; ++k) EXPECT_TRUE(std::isfinite(p->m_aoKeyFrames[k].m_vPosition.x));
    }
  }
  CKD_TvCameraFile file;
  ASSERT_TRUE(file.Load(Write("nine.cam", nine).c_str(), "Tv"));
  EXPECT_EQ(file.GetCamera(0)->m_uiFramesCount, 8u);
  EXPECT_FALSE(file.GetCamera(1)->m_bIgnoreTarget);  // version 2 reads bIgnoreTarget, not dwType
  EXPECT_EQ(file.GetCamera(1)->uiBehaviourCount, 0u);
  EXPECT_FALSE(file.Load((m_dir / "absent.cam").c_str(), "Tv"));
  // The same object held two cameras from the load before, so a failed load also clears what an
  // earlier one left.
  EXPECT_EQ(file.GetCameraCount(), 0u);
}
