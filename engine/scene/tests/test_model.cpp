// Models: mesh lists, bounds from meshes and children, picks in world
// space, draws with the world matrix and the override material, copies,
// instances and their archive record.
#include <gmock/gmock.h>

#include "MeshTestSupport.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/Objects3dManager.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;

// Base of the model tests. Models are filled with small wall triangles, and the tests follow what
// the model does with them: the references it holds, the bounds it derives, the hits and draws it
// passes on, and what a copy, an instance or an archive record keeps.
class ModelTest : public MeshDeviceTest {
 protected:
  CModel3d* NewModel() { return Own(static_cast<CModel3d*>(CModel3d::Create())); }
  // A unit triangle in the z = z plane across the z axis.
  CMesh* Wall(float z) { return TriangleMesh({{-1, -1, z}, {1, -1, z}, {0, 1, z}}); }
  // Returns the meshes in list order, so one comparison covers membership, order and repeats.
  static std::vector<const CMesh*> Meshes(const CModel3d& m) {
    std::vector<const CMesh*> out;
    for (unsigned i = 0; i < m.GetMeshArray()->size(); ++i) out.push_back((*m.GetMeshArray())[i]);
    return out;
  }
};

TEST_F(ModelTest, BoundsOfEmptyModelsAndOfChildren) {
  CModel3d* empty = NewModel();
  empty->RecomputeBoundingVolumes(3);
  EXPECT_EQ(GVector3(0, 0, 0), empty->GetLocalBoundingBox()->GetInfVertex());
  EXPECT_EQ(GVector3(0, 0, 0), empty->GetLocalBoundingBox()->GetSupVertex());
  EXPECT_EQ(0.0f, empty->GetLocalBoundingSphere().GetRadius());

  // No meshes, one child away from the origin: the origin point stays in.
  CModel3d* parent = NewModel();
  CModel3d* child = static_cast<CModel3d*>(CModel3d::Create());
  child->AddMesh(TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), false);
  child->SetTranslation(GVector3(5, 5, 5));
  parent->AddChild(child);
  // Gives up the creator's reference; the child lives on through the parent's.
  child->Release();
  parent->RecomputeBoundingVolumes(3);
  EXPECT_EQ(GVector3(0, 0, 0), parent->GetLocalBoundingBox()->GetInfVertex());
  // The child's box runs from (0, 0, 0) to (1, 1, 0) and moves by 5 to end at (6, 6, 5). The lower
  // corner stays at the origin, not at (5, 5, 5).
  EXPECT_EQ(GVector3(6, 6, 5), parent->GetLocalBoundingBox()->GetSupVertex());

  // Meshes: the union of their boxes; the sphere holds every mesh sphere.
  CModel3d* two = NewModel();
  two->AddMesh(TriangleMesh({{-2, 0, 0}, {0, 0, 0}, {0, 1, 0}}), false);
  // Passing true refreshes the bounds over all meshes, the one added with false included, so no
  // separate recompute is needed.
  two->AddMesh(TriangleMesh({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}), true);
  EXPECT_EQ(GVector3(-2, 0, 0), two->GetLocalBoundingBox()->GetInfVertex());
  EXPECT_EQ(GVector3(2, 3, 0), two->GetLocalBoundingBox()->GetSupVertex());
  // The middle of the joint box, which runs from (-2, 0, 0) to (2, 3, 0).
  EXPECT_EQ(GVector3(0, 1.5f, 0), two->GetLocalBoundingSphere().GetCenter());
  EXPECT_GE(two->GetLocalBoundingSphere().GetRadius(), 2.0f);
}

TEST_F(ModelTest, RemoveMeshKeepsOrderAndRefusesStrangers) {
  CModel3d* model = NewModel();
  CMesh* a = Wall(1);
  CMesh* b = Wall(2);
  CMesh* c = Wall(3);
  for (CMesh* m : {a, b, c}) model->AddMesh(m, false);
  // One reference is the test's own and one the model's, so removing the mesh must bring it back
  // to 1.
  EXPECT_EQ(2, b->GetRefCounter());
  EXPECT_TRUE(model->RemoveMesh(b));
  EXPECT_EQ(1, b->GetRefCounter());
  EXPECT_THAT(Meshes(*model), ElementsAre(a, c));
  // No longer in the list, so refused like any stranger; a second release here would take the
  // test's own reference.
  EXPECT_FALSE(model->RemoveMesh(b));
  EXPECT_FALSE(model->RemoveMesh(nullptr));
  EXPECT_THAT(Meshes(*model), ElementsAre(a, c));
}

TEST_F(ModelTest, PicksKeepTheNearerHitInWorldSpace) {
  // Runs with either wall first in the list, because the nearer hit must win whatever the order.
  for (bool nearFirst : {true, false}) {
    CModel3d* model = NewModel();
    CMesh* nearWall = Wall(2);
    CMesh* farWall = Wall(4);
    model->AddMesh(nearFirst ? nearWall : farWall, false);
    model->AddMesh(nearFirst ? farWall : nearWall, true);
    model->SetTranslation(GVector3(0, 0, 10));
    SPickData pick{};
    pick.m_vOrigin = GVector3(0, 0, 0);
    pick.m_vDirection = GVector3(0, 0, 1);
    // The distance is also an input: it is the best so far, and only a nearer hit may replace it.
    pick.m_fDistance = 1000.0f;
    ASSERT_TRUE(model->IntersectLine(pick, CObject3d::PICK_DOUBLE_SIDED)) << nearFirst;
    // The near wall stands at z = 2 in the model, and the model is moved by 10, so the ray from
    // the origin meets it at 12.
    EXPECT_FLOAT_EQ(12.0f, pick.m_fDistance);
    EXPECT_EQ(nearWall, pick.m_poMesh);
    EXPECT_EQ(model, pick.m_poObject);

    // Nothing nearer than the best so far: unchanged.
    EXPECT_FALSE(model->IntersectLine(pick, CObject3d::PICK_DOUBLE_SIDED));

    // Hidden: skipped only when asked.
    model->SetFlags(CObject3d::FLAG_HIDDEN, 0xFFFFFFFFu);
    SPickData hidden{};
    hidden.m_vDirection = GVector3(0, 0, 1);
    hidden.m_fDistance = 1000.0f;
    EXPECT_FALSE(model->IntersectLine(hidden, CObject3d::PICK_DOUBLE_SIDED | CObject3d::PICK_SKIP_HIDDEN));
    // A skipped model must leave the best distance as it was.
    EXPECT_EQ(1000.0f, hidden.m_fDistance);
    EXPECT_TRUE(model->IntersectLine(hidden, CObject3d::PICK_DOUBLE_SIDED));
  }
}

TEST_F(ModelTest, RenderSetsTheWorldOnceAndHonoursTheOverrideFlag) {
  std::vector<std::string> log;
  CModel3d* model = NewModel();
  for (const char* tag : {"a", "b"}) {
    CMesh* mesh = Wall(1);
    mesh->AddMaterial(NewMaterial(&log, 1, tag));
    model->AddMesh(mesh, false);
  }
  model->SetTranslation(GVector3(3, 0, 0));
  LoggingMaterial* depth = NewMaterial(&log, 1, "override");
  // Set on the device before both draws, so the flag passed to Render is the only thing that
  // differs between them.
  device_->SetOverrideMaterial(depth);
  CRenderDeviceStateContext context(device_);
  rec_->Clear();
  model->Render(context, nullptr, 0);
  // Flag 0 ignores the override. Each mesh finishes with its own material before the next begins.
  EXPECT_THAT(log, ElementsAre("a: begin", "a: pass 0", "a: end pass", "a: end", "b: begin", "b: pass 0",
                               "b: end pass", "b: end"));
  EXPECT_EQ(GVector3(3, 0, 0), device_->GetTransform(TRANSFORM_WORLD).GetTranslation());
  EXPECT_EQ(2u, Calls("Draw").size());

  log.clear();
  model->Render(context, nullptr, CModel3d::RENDER_OVERRIDE_MATERIAL);
  // The override replaces the material for each mesh in turn, so it begins and ends twice.
  EXPECT_THAT(log, ElementsAre("override: begin", "override: pass 0", "override: end pass", "override: end",
                               "override: begin", "override: pass 0", "override: end pass", "override: end"));

  log.clear();
  model->SetFlags(CObject3d::FLAG_HIDDEN, 0xFFFFFFFFu);
  // A hidden model does not reach any material, so the log stays empty.
  model->Render(context, nullptr, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(ModelTest, InstanceSharesMeshesAndCopyMakesNewOnes) {
  CModel3d* source = NewModel();
  CMesh* a = Wall(1);
  CMesh* b = Wall(2);
  source->AddMesh(a, false);
  source->AddMesh(b, true);
  source->SetName(TString<char>("tree"));

  CModel3d* instance = NewModel();
  CMesh* old = Wall(9);
  // Gives the target a mesh beforehand, to show that its list is replaced and not extended.
  instance->AddMesh(old, false);
  source->Instance(*instance);
  EXPECT_EQ(1, old->GetRefCounter()) << "the target's old mesh lost its reference";
  EXPECT_THAT(Meshes(*instance), ElementsAre(a, b));
  // Held by the test, the source and the instance.
  EXPECT_EQ(3, a->GetRefCounter());
  EXPECT_TRUE(source->HasSameMeshes(*instance));
  EXPECT_EQ(source->GetLocalBoundingBox()->GetSupVertex(), instance->GetLocalBoundingBox()->GetSupVertex());

  CModel3d* copy = NewModel();
  source->Copy(*copy, nullptr);
  ASSERT_EQ(2u, copy->GetMeshArray()->size());
  EXPECT_FALSE(source->HasSameMeshes(*copy));
  const CMesh* copied = (*copy->GetMeshArray())[0];
  EXPECT_EQ(1, copied->GetRefCounter()) << "held by the copy alone";
  // The copy reaches down to the vertex buffers, so changing the copy's vertices leaves the source
  // alone.
  EXPECT_NE(a->GetVertexBuffer(0), copied->GetVertexBuffer(0));
  EXPECT_STREQ("tree", copy->DebugGetName().c_str());
}

TEST_F(ModelTest, RecordRoundTripsWithSharedMeshes) {
  CModel3d* model = NewModel();
  CMesh* shared = Wall(1);
  model->AddMesh(shared, false);
  // The same mesh is listed twice on purpose: the list must come back with three entries but only
  // two distinct meshes.
  model->AddMesh(shared, false);
  model->AddMesh(Wall(2), true);
  model->SetName(TString<char>("barrier"));
  archivetest::MemoryOutput out;
  {
    Archive archive;
    ASSERT_EQ(eARCHIVE_OK, archive.BeginSave(out));
    // Saved and loaded as the base type, so the record itself must say which class to create; the
    // cast after loading checks that.
    ASSERT_EQ(eARCHIVE_OK, archive.SaveObject(static_cast<const CObject3d*>(model), ClassId::CObject3d));
    ASSERT_EQ(eARCHIVE_OK, archive.EndSave());
  }
  CObject3d* loaded = nullptr;
  {
    MemoryInputStream in(out.data.data(), static_cast<unsigned>(out.data.size()));
    Archive reader;
    ASSERT_EQ(eARCHIVE_OK, reader.BeginLoad(in));
    ASSERT_EQ(eARCHIVE_OK, reader.LoadObject(loaded, ClassId::CObject3d));
    ASSERT_NE(nullptr, loaded);
    // Takes a reference before the reader drops its own at the end of the load. This is the one
    // Own later accounts for.
    loaded->AddRef();
    reader.EndLoad();
  }
  CModel3d* back = Own(dynamic_cast<CModel3d*>(loaded));
  ASSERT_NE(nullptr, back);
  ASSERT_EQ(3u, back->GetMeshArray()->size());
  const CGrowableArray<CMesh*>& meshes = *back->GetMeshArray();
  EXPECT_EQ(meshes[0], meshes[1]);
  // One reference per list entry and none left over from the reader.
  EXPECT_EQ(2, meshes[0]->GetRefCounter());
  EXPECT_EQ(model->GetLocalBoundingBox()->GetInfVertex(), back->GetLocalBoundingBox()->GetInfVertex());
  EXPECT_EQ(model->GetLocalBoundingBox()->GetSupVertex(), back->GetLocalBoundingBox()->GetSupVertex());
  EXPECT_STREQ("barrier", back->DebugGetName().c_str());

  // Created by class id like every scene object.
  CObject3d* made = Own(CObjects3dManager::Create(ClassId::CModel3d));
  EXPECT_NE(nullptr, dynamic_cast<CModel3d*>(made));
}

}  // namespace
}  // namespace ORV
