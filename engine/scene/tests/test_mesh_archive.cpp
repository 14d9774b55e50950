// Meshes and mesh managers in "GARCHIVE" stream archives: round trips of
// every primitive type and index width, buffers shared between meshes,
// and records whose counts do not fit their buffers.
#include <gmock/gmock.h>

#include "MeshTestSupport.h"
#include "orvsdk/core/tests/ArchiveRoundTrip.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;

// Adds loading to the mesh fixture. The tests build meshes with the inherited helpers, save them
// to bytes with SaveOne, and read those bytes back through LoadMesh, whole, cut short or altered.
// The loaded mesh is then compared with its source or expected to be null.
class MeshArchiveTest : public MeshDeviceTest {
 protected:
  // One mesh with a reference of the test's own, or null.
  CMesh* LoadMesh(const Bytes& bytes, eArchiveResult* result = nullptr) {
    // The result goes through Own even when the load was refused, so a caller can test for null
    // without releasing anything.
    return Own(archivetest::LoadOne<CMesh>(bytes, ClassId::CMesh, result));
  }
};

TEST_F(MeshArchiveTest, EveryPrimitiveTypeAndIndexWidthRoundTrips) {
  const eMeshPrimitiveType types[] = {MESHPRIMITIVE_TRIANGLELIST, MESHPRIMITIVE_TRIANGLEFAN, MESHPRIMITIVE_TRIANGLESTRIP,
                                      MESHPRIMITIVE_LINELIST, MESHPRIMITIVE_LINESTRIP};
  for (eMeshPrimitiveType type : types)
    for (bool wide : {false, true}) {
      CMesh* mesh = NewMesh();
      mesh->SetType(type);
      mesh->AddVertexBuffer(Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
      // Six indices over four vertices keep the two counts apart, so a record that mixed them up
      // would show.
      mesh->AddIndexBuffer(Indices({0, 1, 2, 3, 2, 1}, wide));
      mesh->SetName(TString<char>("fairing"));
      mesh->SetTSLOPEMeshFactor(0, 1.5f);
      mesh->SetTSLOPEMeshFactor(1, -2.0f);
      mesh->SetLocalBoundingSphere(CBoundingSphere(GVector3(0.5f, 0.5f, 0), 0.75f));
      CGrowableArray<int32_t> joints;
      joints.push_back(3);
      // A negative entry checks that joint indices come back signed.
      joints.push_back(-1);
      mesh->SetJointsIndices(joints);
      CMesh* back = LoadMesh(archivetest::SaveOne(mesh, ClassId::CMesh));
      ASSERT_NE(nullptr, back) << type << wide;
      EXPECT_EQ(type, back->GetPrimitiveType());
      EXPECT_EQ(4u, back->GetNumVertices());
      EXPECT_EQ(6u, back->GetNumIndices());
      // Compared with the source, not a constant, because the count depends on the type: six
      // indices make two list triangles but four strip triangles.
      EXPECT_EQ(mesh->GetNumPrimitives(), back->GetNumPrimitives());
      EXPECT_EQ(wide ? IIndexBuffer::INDEXFORMAT_32 : IIndexBuffer::INDEXFORMAT_16,
                back->GetIndexBuffer()->GetIndexFormat());
      EXPECT_THAT(ReadIndices(back->GetIndexBuffer()), ElementsAre(0, 1, 2, 3, 2, 1));
      EXPECT_EQ(ReadPositions(mesh->GetVertexBuffer(0)), ReadPositions(back->GetVertexBuffer(0)));
      EXPECT_STREQ("fairing", back->DebugGetName().c_str());
      EXPECT_EQ(mesh->GetNameHash(), back->GetNameHash());
      EXPECT_EQ(-2.0f, back->GetTSLOPEMeshFactor(1));
      EXPECT_EQ(0.75f, back->GetLocalBoundingSphere().GetRadius());
      EXPECT_THAT(back->GetJointsIndices(), ElementsAre(3, -1));
      EXPECT_EQ(nullptr, back->GetVertexDeclaration());
      EXPECT_EQ(1, back->GetVertexBuffer(0)->GetRefCounter()) << "the mesh's own reference only";

      // Drawn after loading: the declaration is rebuilt.
      std::vector<std::string> log;
      back->AddMaterial(NewMaterial(&log));
      CRenderDeviceStateContext context(device_);
      // Drops the calls recorded so far, so that the count below covers this one Render.
      rec_->Clear();
      back->Render(context);
      EXPECT_NE(nullptr, back->GetVertexDeclaration());
      EXPECT_EQ(1u, Calls("DrawIndexedPrimitive").size());
    }
}

TEST_F(MeshArchiveTest, AnEmptyMeshWritesNullItems) {
  CMesh* mesh = NewMesh();
  const Bytes bytes = archivetest::SaveOne(mesh, ClassId::CMesh);
  CMesh* back = LoadMesh(bytes);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(nullptr, back->GetMaterial());
  EXPECT_EQ(nullptr, back->GetInstanceBuffer());
  EXPECT_EQ(nullptr, back->GetIndexBuffer());
  EXPECT_FALSE(back->HasAnimateData());
  EXPECT_EQ(0u, back->GetNumVertexBuffers());
  // With no instance buffer a mesh still counts as one instance, not zero.
  EXPECT_EQ(1u, back->GetNumInstances());

}

TEST_F(MeshArchiveTest, ABufferSharedByTwoMeshesIsWrittenOnceAndSharedAgain) {
  IVertexBuffer* shared = Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CMeshManager* manager = GMemNew<CMeshManager>(gmem, __FILE__, __LINE__, __func__);
  for (int i = 0; i < 2; ++i) {
    CMesh* mesh = NewMesh();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    // Both meshes get the same buffer object, which is what the record has to preserve.
    mesh->AddVertexBuffer(shared);
    manager->Add(mesh);
  }
  const Bytes bytes = archivetest::SaveOne(manager, ClassId::CMeshManager);
  // The source manager goes before the load, so nothing read below can come from its meshes.
  GMemDelete(gmem, manager);

  CMeshManager* back = nullptr;
  {
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    Archive reader;
    ASSERT_EQ(eARCHIVE_OK, reader.BeginLoad(in));
    ASSERT_EQ(eARCHIVE_OK, reader.LoadObject(back, ClassId::CMeshManager));
    reader.EndLoad();
  }  // the reader's own references go with it
  ASSERT_NE(nullptr, back);
  ASSERT_EQ(2u, back->GetSize());
  IVertexBuffer* a = back->GetAt(0)->GetVertexBuffer(0);
  EXPECT_EQ(a, back->GetAt(1)->GetVertexBuffer(0));
  // One reference per mesh. Separate copies would show 1 each, and a reference left behind by the
  // reader would make it 3.
  EXPECT_EQ(2, a->GetRefCounter());
  EXPECT_EQ(1, back->GetAt(0)->GetRefCounter());
  GMemDelete(gmem, back);

  // A manager of no meshes is its count alone.
  CMeshManager empty;
  const Bytes none = archivetest::SaveOne(&empty, ClassId::CMeshManager);
  EXPECT_LT(none.size(), bytes.size());
}

// Each mesh here can be built and saved. It is the load that must notice the mismatch and report
// it.
TEST_F(MeshArchiveTest, CountsBeyondTheBuffersAreRefused) {
  struct Case {
    const char* what;
    CMesh* mesh;
  };
  CMesh* vertices = NewMesh();
  vertices->SetType(MESHPRIMITIVE_TRIANGLELIST);
  vertices->AddVertexBuffer(Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}}));
  vertices->ReplaceVertexBuffer(0, Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));  // count stays 5
  // Index 7 points past the three vertices, although the index count itself is right.
  CMesh* indices = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7});
  CMesh* type = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  type->SetType(static_cast<eMeshPrimitiveType>(9));
  CMesh* instances = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The buffer has 4 elements, and a range made of 3 and 2 ends at 5, one past the last.
  instances->SetInstanceBuffer(Plain(CDX9VertexBufferXYZW::kClassId, 4), 3, 2);
  for (const Case& c : {Case{"vertex count", vertices}, Case{"index value", indices}, Case{"primitive type", type},
                        Case{"instance range", instances}}) {
    // Starts as success, so the failure code checked below must have been set by the load.
    eArchiveResult result = eARCHIVE_OK;
    EXPECT_EQ(nullptr, LoadMesh(archivetest::SaveOne(c.mesh, ClassId::CMesh), &result)) << c.what;
    EXPECT_EQ(eARCHIVE_LOAD_FAILED, result) << c.what;
  }
}

TEST_F(MeshArchiveTest, DamagedRecordsFailCleanly) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
  // The name and the joint list add parts of variable length, so cuts and flipped bytes land in
  // those as well.
  mesh->SetName(TString<char>("rim"));
  CGrowableArray<int32_t> joints;
  joints.push_back(1);
  mesh->SetJointsIndices(joints);
  const Bytes bytes = archivetest::SaveOne(mesh, ClassId::CMesh);
  // Tries every proper prefix, from no bytes at all up to one byte short.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    eArchiveResult result = eARCHIVE_OK;
    CMesh* back = LoadMesh(Bytes(bytes.begin(), bytes.begin() + cut), &result);
    // Only the archive's closing record may be missing from a mesh that
    // loads, and then all of the mesh is there.
    if (back) {
      EXPECT_EQ(6u, back->GetNumIndices()) << "cut at " << cut;
      EXPECT_EQ(1u, back->GetJointsIndices().size()) << "cut at " << cut;
    }
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    Bytes damaged = bytes;
    // Inverts all eight bits of one byte per round. The value always changes, and every byte of
    // the record gets its turn.
    damaged[at] ^= 0xFF;
    // No result is asked for here: a damaged byte may still give a loadable mesh, so only the
    // state of what loads is checked.
    CMesh* back = LoadMesh(damaged);
    // Whatever loads must be drawable within its buffers.
    if (back && back->GetNumVertexBuffers()) {
      CAABoundingBox box;
      back->ComputeAABB(&box);
      EXPECT_LE(back->GetNumVertices(), back->GetVertexBuffer(0)->GetNumElements()) << at;
    }
  }
}

}  // namespace
}  // namespace ORV
