// Scene objects: hierarchy, the world-matrix cache and its invalidation,
// flags, user data, bounding volumes, picking, copy and instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/BufferTestSupport.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/NullObject.h"
#include "orv/PropertyCollection.h"
#include "orv/TypeRegistry.h"

namespace ORV {
namespace {

// A node that logs its matrix-change notifications.
class LoggingNode : public CNullObject {
 public:
  // The log is borrowed, not copied, and must outlive the node. A null log turns the logging off.
  LoggingNode(const char* name, std::vector<std::string>* log) : m_log(log) { SetName(TString<char>(name)); }
  // The new node carries one reference, which belongs to the caller.
  static LoggingNode* Make(const char* name, std::vector<std::string>* log) {
    return GMemNew<LoggingNode>(gmem, "", 0, "", name, log);
  }

 protected:
  // Called when the node's matrix changes. Adding the name at the end makes the log show the order
  // of the calls as well as their number.
  void ProcessMatrixChanged() override {
    if (m_log) m_log->push_back(DebugGetName().c_str());
  }

 private:
  std::vector<std::string>* m_log;
};

GMatrix Translation(float x, float y, float z) {
  GMatrix m(IdentityFlag);
  m.SetTranslation(GVector3(x, y, z));
  return m;
}

// Compares with a tolerance, for results that went through an inverse or a different order of
// sums. The message names the row and column that differ.
void ExpectMatrixNear(const GMatrix& expected, const GMatrix& actual) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected.m[r][c], actual.m[r][c], 1e-4f) << r << "," << c;
}

// Builds the chain root, child, grandchild. After SetUp the parents hold the only references to
// the two lower nodes, so releasing root frees the whole chain, and a test that detaches a node
// must keep it alive itself.
class Object3dTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = LoggingNode::Make("root", &log);
    child = LoggingNode::Make("child", &log);
    grandchild = LoggingNode::Make("grandchild", &log);
    root->AddChild(child);
    child->AddChild(grandchild);
    child->Release();
    grandchild->Release();
  }
  void TearDown() override { root->Release(); }

  std::vector<std::string> log;
  LoggingNode* root = nullptr;
  LoggingNode* child = nullptr;
  LoggingNode* grandchild = nullptr;
};

TEST_F(Object3dTest, ChangesNotifyOncePerNodeGrandchildFirst) {
  // Reading fills all three caches. Without that the nodes could already be invalid, and the
  // change below would have nothing to report.
  root->GetWorldMatrix();
  child->GetWorldMatrix();
  grandchild->GetWorldMatrix();
  // Drops whatever was logged while the chain was built and read.
  log.clear();
  GMatrix rotation;
  rotation.BuildRotationOnYAxisRad(0.5f);
  root->SetLocalMatrix(rotation);
  root->Translate(GVector3(1, 2, 3));  // a second change before the next read
  // The child was already made invalid by the change at the root, so this adds no entry; nor does
  // the second change to the root.
  child->SetLocalMatrix(Translation(0, 5, 0));
  EXPECT_EQ((std::vector<std::string>{"grandchild", "child", "root"}), log);
  grandchild->SetLocalMatrix(Translation(1, 0, 0));
  // Vectors are rows, so the product runs from the node's own matrix up to the root's.
  const GMatrix expected = grandchild->GetLocalMatrix() * child->GetLocalMatrix() * root->GetLocalMatrix();
  ExpectMatrixNear(expected, grandchild->GetWorldMatrix());
  // Reading the grandchild refreshed its parent's cache on the way.
  EXPECT_TRUE(child->IsWorldMatrixValid());
}

// A refreshed world cache is the general product local x parent world to
// the bit (code that forms a single row of it relies on the same sums),
// for locals that turn, scale, translate and carry a projective column.
TEST_F(Object3dTest, TheWorldCacheIsTheGeneralProductBitForBit) {
  GMatrix turned;
  turned.BuildRotationRad(0.3f, -1.1f, 2.0f);
  turned.SetTranslation(GVector3(1.5f, -2.25f, 7.0f));
  GMatrix scaled = turned;
  scaled.ApplyScale(GVector3(0.5f, 3.0f, 1.25f));
  GMatrix projective = scaled;
  // Writes to the fourth column, which a shortcut for rotation and translation alone would ignore.
  // Such a shortcut would fail this test.
  projective.m[0][3] = 0.125f;
  projective.m[2][3] = -0.5f;
  projective.m[3][3] = 0.75f;
  const GMatrix locals[] = {turned, scaled, projective};
  // Shifting the index puts each matrix at each level once: in the first round root turns, child
  // scales and grandchild is projective.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    root->SetLocalMatrix(locals[i]);
    child->SetLocalMatrix(locals[(i + 1) % 3]);
    grandchild->SetLocalMatrix(locals[(i + 2) % 3]);
    // The grouping matters, because float products are not associative. The parent's world matrix
    // is formed first and then multiplied from the left, and only that order can match bit for
    // bit.
    const GMatrix childWorld = child->GetLocalMatrix() * root->GetLocalMatrix();
    EXPECT_TRUE(grandchild->GetLocalMatrix() * childWorld == grandchild->GetWorldMatrix());
    EXPECT_TRUE(childWorld == child->GetWorldMatrix());
  }
}

TEST_F(Object3dTest, AddChildDetachesFromTheOldParentAndIgnoresDuplicates) {
  CObject3d* other = CNullObject::Create();
  // Moving the node takes it out of child's list and gives up child's reference, so no separate
  // RemoveChild is needed.
  other->AddChild(grandchild);
  EXPECT_EQ(other, grandchild->GetParent());
  EXPECT_EQ(0u, child->GetChildren().size());
  // Adding the same child again must change neither the list nor the count; a second reference
  // here would never be given back.
  other->AddChild(grandchild);
  EXPECT_EQ(1u, other->GetChildren().size());
  EXPECT_EQ(1, grandchild->GetRefCounter());  // other's reference alone
  grandchild->AddChild(other);  // its own parent: refused
  EXPECT_EQ(nullptr, other->GetParent());
  // Accepting this would close a loop in the tree, and a walk up the parents would not end.
  child->AddChild(root);  // an ancestor: refused
  EXPECT_EQ(nullptr, root->GetParent());
  // Refused as well: root still has just its one child.
  root->AddChild(root);
  EXPECT_EQ(1u, root->GetChildren().size());
  // The grandchild goes with it, since other held its last reference. TearDown only touches root,
  // which no longer leads there.
  other->Release();
}

TEST_F(Object3dTest, InPositionOperationsKeepTheWorldPlacement) {
  root->SetLocalMatrix(Translation(10, 0, 0));
  CObject3d* loose = CNullObject::Create();
  loose->SetLocalMatrix(Translation(3, 4, 5));
  const GMatrix before = loose->GetWorldMatrix();
  // The child's world position is (10, 0, 0), so the local translation has to become (-7, 4, 5)
  // for the node to stay at (3, 4, 5).
  child->AddChildInPosition(loose);
  ExpectMatrixNear(before, loose->GetWorldMatrix());
  EXPECT_TRUE(child->RemoveChildInPosition(loose));
  ExpectMatrixNear(before, loose->GetWorldMatrix());
  EXPECT_EQ(1, loose->GetRefCounter());  // survives on the caller's reference
  // The node has already been removed, and removing something that is not a child reports false.
  EXPECT_FALSE(child->RemoveChild(loose));
  loose->Release();

  const GMatrix grandWorld = grandchild->GetWorldMatrix();
  // The child holds the only reference, so without this one the removal would destroy the node
  // before it is checked.
  grandchild->AddRef();
  child->RemoveAllChildrenInPosition();
  EXPECT_EQ(nullptr, grandchild->GetParent());
  ExpectMatrixNear(grandWorld, grandchild->GetWorldMatrix());
  grandchild->Release();
}

TEST(Object3d, FlagsUserDataAndProperties) {
  CObject3d* o = CNullObject::Create();
  o->SetFlags(CObject3d::FLAG_HIDDEN, 0xFFFFFFFFu);
  EXPECT_TRUE(o->IsHidden());
  o->SetFlags(0, ~0x1u);
  EXPECT_EQ(0u, o->GetFlags());

  // The registry can create a PropertyCollection only once its type has been registered.
  RegisterCoreArchiveTypes();
  UserData* data = CUserDataRegistry::Create(ClassId::PropertyCollection);
  ASSERT_NE(nullptr, data);
  static_cast<PropertyCollection*>(data)->SetProperty("speed", GVariant(3.5f));
  o->SetUserData(data);
  // One reference is the test's from Create, the other the object's.
  EXPECT_EQ(2, data->GetRefCounter());
  // A dummy value that is not null and is not read through; the lookup replaces it.
  const GVariant* value = reinterpret_cast<const GVariant*>(1);
  EXPECT_TRUE(GetObjPropertyByName(*o, "SPEED", value));  // names compare without case
  ASSERT_NE(nullptr, value);
  // A miss sets the pointer to null, so the result of the earlier lookup cannot be mistaken for a
  // hit.
  EXPECT_FALSE(GetObjPropertyByName(*o, "missing", value));
  EXPECT_EQ(nullptr, value);

  CObject3d* instance = CNullObject::Create();
  o->Instance(*instance);
  EXPECT_EQ(data, instance->GetUserData());  // shared
  CObject3d* copy = CNullObject::Create();
  o->Copy(*copy, nullptr);
  ASSERT_NE(nullptr, copy->GetUserData());
  EXPECT_NE(data, copy->GetUserData());  // its own
  EXPECT_TRUE(GetObjPropertyByName(*copy, "speed", value));
  // The test, o and instance hold one each. The copy adds none, because it has a collection of its
  // own.
  EXPECT_EQ(3, data->GetRefCounter());
  o->SetUserData(nullptr);
  EXPECT_EQ(nullptr, o->GetUserData());
  // After this the instance holds the last reference, which goes with it in the loop below.
  data->Release();
  for (CObject3d* x : {o, instance, copy}) x->Release();
}

TEST(Object3d, InstanceOfAChildIsARootAtItsWorldPlace) {
  CObject3d* parent = CNullObject::Create();
  CObject3d* c = CNullObject::Create();
  parent->SetLocalMatrix(Translation(1, 2, 3));
  c->SetLocalMatrix(Translation(0, 1, 0));
  c->SetName(TString<char>("wheel"));
  c->SetFlags(0x48, 0xFFFFFFFFu);
  parent->AddChild(c);
  CObject3d* target = CNullObject::Create();
  // The target gets no parent, so the child's world matrix becomes its local one: (0, 1, 0) under
  // (1, 2, 3) gives (1, 3, 3).
  c->Instance(*target);
  EXPECT_EQ(nullptr, target->GetParent());
  ExpectMatrixNear(Translation(1, 3, 3), target->GetLocalMatrix());
  EXPECT_EQ(0x48u, target->GetFlags());
  EXPECT_EQ(c->GetId().GetNameHash(), target->GetId().GetNameHash());
  // The name is carried over but the identity is not, so the two can still be told apart.
  EXPECT_NE(c->GetId().GetUniqueId(), target->GetId().GetUniqueId());
  for (CObject3d* x : {c, parent, target}) x->Release();
}

TEST(Object3d, BoundingSpheresFromChildren) {
  CObject3d* root = CNullObject::Create();
  // A node with no children and no geometry gets a sphere of radius zero at its origin.
  root->RecomputeBoundingVolumes(CObject3d::RECOMPUTE_SPHERE);
  EXPECT_EQ(CBoundingSphere(GVector3(0, 0, 0), 0), root->GetLocalBoundingSphere());

  CObject3d* a = CNullObject::Create();
  CObject3d* b = CNullObject::Create();
  a->SetLocalMatrix(Translation(-2, 0, 0));
  b->SetLocalMatrix(Translation(4, 0, 0));
  a->SetLocalBoundingSphere(CBoundingSphere(GVector3(0, 0, 0), 1));
  b->SetLocalBoundingSphere(CBoundingSphere(GVector3(0, 0, 0), 1));
  root->AddChild(a);
  root->AddChild(b);
  // 0x4: the children's spheres as they stand (a recursion would zero them).
  root->RecomputeBoundingVolumes(CObject3d::RECOMPUTE_SPHERE | CObject3d::RECOMPUTE_NO_RECURSION);
  const CBoundingSphere& s = root->GetLocalBoundingSphere();
  // Along x the two spheres cover -3 to -1 and 3 to 5. The sphere around both runs from -3 to 5,
  // so its centre is 1 and its radius 4.
  EXPECT_NEAR(4.0f, s.GetRadius(), 1e-5f);
  EXPECT_NEAR(1.0f, s.GetCenter().x, 1e-5f);
  // Without the no-recursion flag the children are recomputed first, and as empty nodes they lose
  // the radius set by hand.
  root->RecomputeBoundingVolumes(CObject3d::RECOMPUTE_SPHERE);
  EXPECT_EQ(0.0f, a->GetLocalBoundingSphere().GetRadius());

  // Visibility ignores the world scale of the radius.
  CObject3d* scaled = CNullObject::Create();
  GMatrix m(IdentityFlag);
  m.ApplyScale(GVector3(10, 10, 10));
  m.SetTranslation(GVector3(0, 0, -3));
  scaled->SetLocalMatrix(m);
  // With radius 1 the sphere covers z from -4 to -2, wholly behind the near plane at 1. With the
  // scale applied it would reach z = 7 and count as visible.
  scaled->SetLocalBoundingSphere(CBoundingSphere(GVector3(0, 0, 0), 1));
  CFrustum f;
  f.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 1, 100), static_cast<eCoordSystemType>(0));
  EXPECT_FALSE(scaled->IsVisible(f));
  CBoundingSphere world;
  // This call does apply the scale, so the same sphere has radius 10 here.
  scaled->ComputeWorldBoundingSphere(world, false);
  EXPECT_NEAR(10.0f, world.GetRadius(), 1e-4f);
  for (CObject3d* x : {a, b, root, scaled}) x->Release();
}

// A node that offers precomputed geometry hits to the pick record.
class PickableNode : public CNullObject {
 public:
  // Opens AcceptPick to the test, which can then feed in chosen distances without any mesh.
  bool Offer(SPickData& pick, const SGeometryPick& hit) const { return AcceptPick(pick, hit, nullptr); }
};

TEST(Object3d, EqualDistancesKeepTheFirstObject) {
  PickableNode* first = GMemNew<PickableNode>(gmem, "", 0, "");
  PickableNode* second = GMemNew<PickableNode>(gmem, "", 0, "");
  first->SetLocalMatrix(Translation(0, 0, 5));
  second->SetLocalMatrix(Translation(0, 0, 5));
  SPickData pick{};
  pick.m_vOrigin = GVector3(0, 0, 0);
  pick.m_vDirection = GVector3(0, 0, 1);
  // The record starts with the farthest distance it will accept and shrinks it with each accepted
  // hit.
  pick.m_fDistance = 100.0f;
  SGeometryPick hit{};
  // The nodes stand at z = 5, so the world origin lies at z = -5 in their space. A distance of 7
  // meets z = 2 there, which is z = 7 in the world.
  hit.m_vOrigin = GVector3(0, 0, -5);  // object space of both nodes
  hit.m_vDirection = GVector3(0, 0, 1);
  hit.m_fT = 7.0f;
  EXPECT_TRUE(first->Offer(pick, hit));
  EXPECT_FLOAT_EQ(7.0f, pick.m_fDistance);
  // Only a strictly smaller distance replaces the hit, so the result for coinciding objects
  // depends on the order they are tested in.
  EXPECT_FALSE(second->Offer(pick, hit));
  EXPECT_EQ(first, pick.m_poObject);
  hit.m_fT = 6.0f;
  EXPECT_TRUE(second->Offer(pick, hit));
  EXPECT_EQ(second, pick.m_poObject);
  first->Release();
  second->Release();
}

// Picking over buffers on the recording device.
class PickTest : public BufferDeviceTest {};

TEST_F(PickTest, TriangleArraysOfEveryKindAndIndexWidth) {
  // Two unit squares' worth of triangles at z = 1 and z = 2 facing -z.
  const GVector3 positions[] = {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}};
  IVertexBuffer* vb = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 6, nullptr, MEMPOOL_MANAGED);
  ASSERT_NE(nullptr, vb);
  ASSERT_NE(nullptr, vb->Lock(BUFFERLOCK_READWRITE));
  for (unsigned i = 0; i < 6; ++i) vb->SetXYZ(i, positions[i].x, positions[i].y, positions[i].z);
  vb->Unlock();
  // The same indices are stored in both widths, so equal results show that each width is read
  // correctly.
  IIndexBuffer* i16 = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 6, MEMPOOL_MANAGED);
  IIndexBuffer* i32 = CIndexBufferManager::Create(CDX9IndexBuffer32::kClassId, 6, MEMPOOL_MANAGED);
  ASSERT_TRUE(i16 && i32);
  for (IIndexBuffer* ib : {i16, i32}) {
    ASSERT_NE(nullptr, ib->Lock(BUFFERLOCK_READWRITE));
    const unsigned order[] = {3, 4, 5, 0, 1, 2};  // the nearer triangle first
    for (unsigned i = 0; i < 6; ++i) ib->SetIndex(i, order[i]);
    ib->Unlock();
  }
  // The type numbers follow the row names: 1 is a list, 2 a fan, 3 a strip and 4 a line list. The
  // count is in primitives, not vertices: two list triangles use all six. With a count of 1 the
  // fan sees just the triangle at z = 2. The strip's four triangles meet the ray at 2, 1.5, 1.25
  // and 1, and the nearest is kept.
  const struct {
    const char* what;
    int type;
    IIndexBuffer* indices;
    unsigned count;
    bool doubleSided;
    bool hit;
    float t;
    bool back;
  } cases[] = {
      {"list", 1, nullptr, 2, false, true, 1.0f, false},
      {"list, 16-bit indices", 1, i16, 2, false, true, 1.0f, false},
      {"list, 32-bit indices", 1, i32, 2, false, true, 1.0f, false},
      {"fan", 2, nullptr, 1, false, true, 2.0f, false},
      {"strip", 3, nullptr, 4, false, true, 1.0f, false},
      {"count beyond the buffer stops", 1, nullptr, 50, false, true, 1.0f, false},
      {"line list is not tested", 4, nullptr, 2, false, false, 0, false},
  };
  for (const auto& c : cases) {
    SGeometryPick pick{};
    // The point (0.25, 0.25) lies inside both triangles, so the answer depends on which one is
    // nearer.
    pick.m_vOrigin = GVector3(0.25f, 0.25f, 0);
    pick.m_vDirection = GVector3(0, 0, 1);
    EXPECT_EQ(c.hit, CObject3d::IntersectLineTriangles(pick, c.type, vb, c.indices, c.count, c.doubleSided)) << c.what;
    // The distance and the side are compared only after an expected hit.
    if (c.hit) {
      EXPECT_FLOAT_EQ(c.t, pick.m_fT) << c.what;
      EXPECT_EQ(c.back, pick.m_bBackFace) << c.what;
    }
  }
  // The line test meets a triangle from either side, so a hit from behind
  // is found by the first winding already.
  SGeometryPick back{};
  // From z = 5 looking back, the triangle at z = 2 is now the nearer one, at distance 3.
  back.m_vOrigin = GVector3(0.25f, 0.25f, 5);
  back.m_vDirection = GVector3(0, 0, -1);
  EXPECT_TRUE(CObject3d::IntersectLineTriangles(back, 1, vb, nullptr, 2, true));
  EXPECT_FLOAT_EQ(3.0f, back.m_fT);
  EXPECT_FALSE(back.m_bBackFace);
  vb->Release();
  i16->Release();
  i32->Release();
}

}  // namespace
}  // namespace ORV
