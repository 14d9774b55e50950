// Level-of-detail models: level order, the strict distance test, fixed
// levels, the field-of-view correction, orthographic cameras, drawing the
// chosen level, and the record (checked against the mesh list).
#include <gmock/gmock.h>

#include <cmath>

#include "MeshTestSupport.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LODModel3d.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;

// The field-of-view switch and the reference tangent are static in CLODModel3d, shared by every
// model. The fixture therefore puts both back to their defaults around each test, and adds
// builders for models, levels and cameras.
class LODModelTest : public MeshDeviceTest {
 protected:
  void SetUp() override {
    MeshDeviceTest::SetUp();
    CLODModel3d::EnableFOVCorrection(true);
    CLODModel3d::SetReferenceTangentHalfFov(CLODModel3d::DEFAULT_REFERENCE_TANGENT_HALF_FOV);
  }
  // Some tests end with the correction switched off. Without this reset that setting would leak
  // into whatever test runs next in the same process.
  void TearDown() override {
    CLODModel3d::EnableFOVCorrection(true);
    CLODModel3d::SetReferenceTangentHalfFov(CLODModel3d::DEFAULT_REFERENCE_TANGENT_HALF_FOV);
    MeshDeviceTest::TearDown();
  }
  CLODModel3d* NewLOD() { return Own(static_cast<CLODModel3d*>(CLODModel3d::Create())); }
  // A level of one triangle; with a log, its material logs under tag.
  CGrowableArray<CMesh*> Level(const char* tag, std::vector<std::string>* log = nullptr) {
    CMesh* mesh = TriangleMesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
    // The tag becomes the mesh name, which lets Names() report the order of levels as readable
    // text.
    mesh->SetName(TString<char>(tag));
    // Without a log the mesh gets no material from here, which is enough for tests that ask about
    // levels and never draw.
    if (log) mesh->AddMaterial(NewMaterial(log, 1, tag));
    CGrowableArray<CMesh*> meshes;
    meshes.push_back(mesh);
    return meshes;
  }
  // Three levels ending at squared distances 100, 400 and 900.
  CLODModel3d* ThreeLevels(std::vector<std::string>* log = nullptr) {
    CLODModel3d* model = NewLOD();
    // The ends are squares: 100, 400 and 900 stand for distances 10, 20 and 30. That is why the
    // plain distance getters answer 20 and 30 in the tests below.
    model->AddLODLevelBySquareDistance(Level("near", log), 100, false);
    model->AddLODLevelBySquareDistance(Level("mid", log), 400, false);
    model->AddLODLevelBySquareDistance(Level("far", log), 900, true);
    return model;
  }
  CCamera* Camera(eCameraProjType type, float tangentHalfFov, const GVector3& at) {
    CCamera* camera = Own(static_cast<CCamera*>(CCamera::Create()));
    camera->SetProjectionType(type);
    // With the near plane at 1, the frustum's half extent there equals the tangent of half the
    // field of view, so the caller's tangent goes in unscaled.
    camera->SetFrustumParams(SFrustumParams(-tangentHalfFov, tangentHalfFov, tangentHalfFov, -tangentHalfFov, 1, 1000));
    camera->SetTranslation(at);
    return camera;
  }
  static std::vector<std::string> Names(const CLODModel3d& model) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < model.GetMeshArray()->size(); ++i)
      out.push_back((*model.GetMeshArray())[i]->DebugGetName().c_str());
    return out;
  }
};

TEST_F(LODModelTest, LevelsForSquaredDistances) {
  CLODModel3d* model = ThreeLevels();
  // A level covers squared distances strictly below its end: 99.9 is still level 0, while exactly
  // 100 is already level 1. From 900 on the answer is 3, one past the last level, which stands for
  // drawing nothing.
  struct Case {
    float squared;
    unsigned level;
  } cases[] = {{0, 0}, {99.9f, 0}, {100, 1}, {399, 1}, {400, 2}, {899, 2}, {900, 3}, {1e9f, 3}};
  for (const Case& c : cases) EXPECT_EQ(c.level, model->GetLODLevel(c.squared)) << c.squared;

  // A model without levels must answer 0 or an empty list for any index instead of reading its
  // empty arrays. A fixed level is limited to the number of levels, so asking for 2 stores 0.
  CLODModel3d* empty = NewLOD();
  EXPECT_EQ(0u, empty->GetLODLevel(50.0f));
  EXPECT_EQ(0.0f, empty->GetLODEndDistance(0));
  EXPECT_EQ(0.0f, empty->GetLODStartDistance(2));
  CGrowableArray<CMesh*> meshes;
  empty->GetLODMeshes(0, meshes);
  EXPECT_EQ(0u, meshes.size());
  empty->SetActiveLOD(2);
  EXPECT_EQ(0u, empty->GetActiveLOD());

  EXPECT_EQ(30.0f, model->GetLODEndDistance(7)) << "past the last: the last";
  // A level starts where the one before it ends: level 2 starts at the square root of 400. Level 0
  // has no predecessor and starts at 0.
  EXPECT_EQ(20.0f, model->GetLODStartDistance(2));
  EXPECT_EQ(0.0f, model->GetLODStartDistance(0));
}

TEST_F(LODModelTest, LevelsStaySortedWithTheirMeshesGrouped) {
  CLODModel3d* model = NewLOD();
  // The return value is the index at which the level was inserted. 100 goes in first at 0, 10 goes
  // before it at 0, 50 lands between them at 1, and the second 50 goes behind its equal at 2.
  EXPECT_EQ(0u, model->AddLODLevelBySquareDistance(Level("c"), 100, false));
  EXPECT_EQ(0u, model->AddLODLevelBySquareDistance(Level("a"), 10, false));
  EXPECT_EQ(1u, model->AddLODLevelBySquareDistance(Level("b"), 50, false));
  EXPECT_EQ(2u, model->AddLODLevelBySquareDistance(Level("b2"), 50, false)) << "equal ends: after";
  EXPECT_THAT(Names(*model), ElementsAre("a", "b", "b2", "c"));
  CGrowableArray<CMesh*> meshes;
  // The mesh added first now belongs to the last level. Each insertion in front of it has to shift
  // its place in the shared mesh list, or level 3 would return another level's mesh.
  model->GetLODMeshes(3, meshes);
  ASSERT_EQ(1u, meshes.size());
  EXPECT_STREQ("c", meshes[0]->DebugGetName().c_str());

  const CMesh* removed = (*model->GetMeshArray())[1];
  // Comparing with the count taken just before removal keeps the check independent of how many
  // other holders the mesh has.
  const int held = removed->GetRefCounter();
  model->RemoveLODLevel(1);
  EXPECT_EQ(held - 1, removed->GetRefCounter()) << "the level's reference is released";
  model->RemoveLODLevel(9);  // no such level: nothing
  EXPECT_THAT(Names(*model), ElementsAre("a", "b2", "c"));
  EXPECT_EQ(3u, model->GetNumLODs());
  model->GetLODMeshes(2, meshes);
  EXPECT_STREQ("c", meshes[0]->DebugGetName().c_str());
}

TEST_F(LODModelTest, FieldOfViewCorrection) {
  CLODModel3d* model = NewLOD();
  // Ends at 15 and 30 put an uncorrected distance of 20 in level 1. A correction in either
  // direction then shows as level 0 or level 2.
  model->AddLODLevelBySquareDistance(Level("near"), 15 * 15, false);
  model->AddLODLevelBySquareDistance(Level("far"), 30 * 30, false);
  const float ref = CLODModel3d::DEFAULT_REFERENCE_TANGENT_HALF_FOV;
  EXPECT_NEAR(0.41421357f, ref, 1e-6f);
  // The distance is scaled by tangent / reference before the lookup. Half the reference gives 20 *
  // 0.5 = 10, level 0; twice the reference gives 20 * 2 = 40, level 2. A tangent below 0.001 is
  // ignored and leaves 20, which also keeps tiny values from pulling everything into level 0.
  struct Case {
    const char* what;
    bool enabled;
    float distance;
    float tangent;
    unsigned level;
  } cases[] = {
      {"no correction asked", true, 20, CLODModel3d::USE_REFERENCE_FOV_TANGENT, 1},
      {"zoomed in twice: seen as 10", true, 20, ref / 2, 0},
      {"wide: seen as 40", true, 20, ref * 2, 2},
      {"below 0.001: none", true, 20, 0.0005f, 1},
      {"disabled", false, 20, ref / 2, 1},
  };
  for (const Case& c : cases) {
    CLODModel3d::EnableFOVCorrection(c.enabled);
    EXPECT_EQ(c.level, model->GetLODLevelByDistance(c.distance, c.tangent)) << c.what;
  }
}

TEST_F(LODModelTest, CamerasChooseByDistanceAndOrthographicByHeight) {
  CLODModel3d* model = ThreeLevels();
  const float ref = CLODModel3d::DEFAULT_REFERENCE_TANGENT_HALF_FOV;
  // The model sits at the origin, so the camera's z is its distance. "zoomed far" becomes 25 * 0.5
  // = 12.5 and gets level 1 where plain 25 would get level 2. "ortho disabled" stays in level 0
  // even from z = 500, because position does not count there; "ortho wide" becomes 1 * 15 = 15,
  // level 1.
  struct Case {
    const char* what;
    bool enabled;
    eCameraProjType type;
    float tangent;
    GVector3 at;
    unsigned level;
  } cases[] = {
      {"near", true, eCameraProj_Perspective, ref, {0, 0, 5}, 0},
      {"middle", true, eCameraProj_Perspective, ref, {0, 0, 15}, 1},
      {"zoomed far", true, eCameraProj_Perspective, ref / 2, {0, 0, 25}, 1},
      {"beyond", true, eCameraProj_Perspective, ref, {0, 0, 31}, 3},
      // Orthographic: the distance is 1, corrected by top / reference.
      {"ortho disabled", false, eCameraProj_Orthographic, 100, {0, 0, 500}, 0},
      {"ortho wide", true, eCameraProj_Orthographic, ref * 15, {0, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    CLODModel3d::EnableFOVCorrection(c.enabled);
    EXPECT_EQ(c.level, model->GetLODLevel(Camera(c.type, c.tangent, c.at))) << c.what;
  }
}

TEST_F(LODModelTest, DrawsTheChosenOrFixedLevel) {
  std::vector<std::string> log;
  CLODModel3d* model = ThreeLevels(&log);
  CRenderDeviceStateContext context(device_);
  const float ref = CLODModel3d::DEFAULT_REFERENCE_TANGENT_HALF_FOV;
  // Renders once and returns the first log entry. Each level's material logs under its own tag, so
  // that entry names the level drawn, and an empty log means no level was.
  auto drawn = [&](const CCamera* camera) {
    log.clear();
    model->Render(context, camera, 0);
    return log.empty() ? std::string("nothing") : log.front();
  };
  CCamera* nearCamera = Camera(eCameraProj_Perspective, ref, {0, 0, 5});
  EXPECT_EQ("near: begin", drawn(nearCamera));
  // 25 squared is 625, between 400 and 900, hence the third level. At 50 the square is 2500, past
  // the last end, and nothing is drawn.
  nearCamera->SetTranslation(GVector3(0, 0, 25));
  EXPECT_EQ("far: begin", drawn(nearCamera));
  nearCamera->SetTranslation(GVector3(0, 0, 50));
  EXPECT_EQ("nothing", drawn(nearCamera));

  // The camera is still at 50, where choosing by distance draws nothing, so "mid" proves that a
  // fixed level overrides distance. A 5 is cut to 3, the level count, which draws nothing.
  // LODLEVEL_AUTO must escape that limit and be stored as it is, since it brings back the choice
  // by distance.
  struct Case {
    unsigned set;
    unsigned stored;
    const char* first;
  } cases[] = {{1, 1, "mid: begin"}, {5, 3, "nothing"}, {CLODModel3d::LODLEVEL_AUTO, CLODModel3d::LODLEVEL_AUTO, "nothing"}};
  for (const Case& c : cases) {
    model->SetActiveLOD(c.set);
    EXPECT_EQ(c.stored, model->GetActiveLOD());
    EXPECT_EQ(c.first, drawn(nearCamera)) << c.set;
  }
}

TEST_F(LODModelTest, CopyAndInstanceCarryTheLevels) {
  CLODModel3d* model = ThreeLevels();
  model->SetActiveLOD(2);
  CLODModel3d* instance = NewLOD();
  model->Instance(*instance);
  CLODModel3d* copy = NewLOD();
  model->Copy(*copy, nullptr);
  for (CLODModel3d* target : {instance, copy}) {
    EXPECT_EQ(3u, target->GetNumLODs());
    EXPECT_EQ(2u, target->GetActiveLOD());
    EXPECT_EQ(20.0f, target->GetLODEndDistance(1));
    EXPECT_THAT(Names(*target), ElementsAre("near", "mid", "far"));
  }
  // The names match in both targets, but Instance shares the mesh objects while Copy makes new
  // ones. A change to a mesh of the original therefore shows in the instance and not in the copy.
  EXPECT_TRUE(model->HasSameMeshes(*instance));
  EXPECT_FALSE(model->HasSameMeshes(*copy));
}

class LODModelArchiveTest : public LODModelTest {
 protected:
  static std::vector<uint8_t> Save(const CObject3d* object) { return SaveRecord(object); }
  CLODModel3d* Load(const std::vector<uint8_t>& bytes) { return LoadRecord<CLODModel3d>(bytes); }
};

TEST_F(LODModelArchiveTest, RecordRoundTrips) {
  CLODModel3d* model = ThreeLevels();
  model->SetActiveLOD(1);
  CLODModel3d* back = Load(Save(model));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(3u, back->GetNumLODs());
  EXPECT_EQ(1u, back->GetActiveLOD());
  EXPECT_EQ(30.0f, back->GetLODEndDistance(2));
  EXPECT_THAT(Names(*back), ElementsAre("near", "mid", "far"));
  EXPECT_EQ(model->GetLocalBoundingBox()->GetSupVertex(), back->GetLocalBoundingBox()->GetSupVertex());
}

// Each byte of a good record is damaged in two ways, once with all bits flipped and once with a
// single bit flipped. A record may be refused, but one that loads must keep its level ranges
// inside its mesh list.
TEST_F(LODModelArchiveTest, DamagedLevelsNeverReachPastTheMeshes) {
  CLODModel3d* model = ThreeLevels();
  const std::vector<uint8_t> bytes = Save(model);
  std::vector<std::string> log;
  CRenderDeviceStateContext context(device_);
  for (size_t at = 0; at < bytes.size(); ++at)
    for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x08)}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= mask;
      CLODModel3d* back = Load(damaged);
      if (!back) continue;
      // Whatever loads answers every level inside its arrays.
      for (unsigned level = 0; level <= back->GetNumLODs() + 1; ++level) {
        CGrowableArray<CMesh*> meshes;
        back->GetLODMeshes(level, meshes);
        back->SetActiveLOD(level);
        back->Render(context, nullptr, 0);
      }
    }
}

}  // namespace
}  // namespace ORV
