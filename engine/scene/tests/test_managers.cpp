// Identifiers, creation by class id and the object manager's hierarchy
// operations.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Camera.h"
#include "engine/scene/CameraManager.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"

namespace ORV {
namespace {

// An id consists of a unique number and a name. Copy construction takes the name but draws a new
// number, and assignment takes the name while the target keeps its number, so two live objects
// never end up sharing one through either route.
TEST(Object3dId, CopiesDrawNewNumbersAssignmentKeepsThem) {
  CObject3dId a;
  a.SetName(TString<char>("rider"));
  const CObject3dId b(a);
  EXPECT_NE(a.GetUniqueId(), b.GetUniqueId());
  EXPECT_EQ(a.GetNameHash(), b.GetNameHash());
  CObject3dId c;
  const uint32_t number = c.GetUniqueId();
  c = a;
  EXPECT_EQ(number, c.GetUniqueId());
  EXPECT_STREQ("rider", c.DebugGetName().c_str());
  // Numbers are handed out in rising order, so an id made now lies above one made earlier.
  EXPECT_GT(CObject3dId().GetUniqueId(), c.GetUniqueId());
}

TEST(Objects3dManager, CreatesEveryRegisteredClassAndNothingElse) {
  // Creation by class id relies on the registered table, so registration has to come first.
  RegisterSceneClasses();
  // The class table's rows built so far; later classes add theirs.
  for (uint32_t id : {ClassId::CNullObject, ClassId::CAmbientLight, ClassId::CDirectionalLight, ClassId::CPointLight,
                      ClassId::CSpotLight, ClassId::CCamera}) {
    CObject3d* o = CObjects3dManager::Create(id);
    ASSERT_NE(nullptr, o) << std::hex << id;
    EXPECT_EQ(id, o->GetClassId());
    EXPECT_EQ(1, o->GetRefCounter());
    o->Release();
  }
  EXPECT_EQ(nullptr, CObjects3dManager::Create(0x12345678u));
  // CObject3d is the common base. Its id is known as a constant, but asking for it yields null
  // just like an unknown id.
  EXPECT_EQ(nullptr, CObjects3dManager::Create(ClassId::CObject3d));
}

TEST(CameraManager, CreatesACameraInTheRequestedSystem) {
  RegisterSceneClasses();
  CCamera* camera = CCameraManager::Create(ClassId::CCamera, static_cast<eCoordSystemType>(1));
  ASSERT_NE(nullptr, camera);
  EXPECT_EQ(1, camera->GetCoordSystemType());
  EXPECT_LT(camera->GetFrustumParams().m_fLeft, 0.0f);  // left and right negated
  CCameraManager list;
  list.Add(camera);
  EXPECT_EQ(2, camera->GetRefCounter());
  // The list took a reference of its own in Add, so the camera outlives this release for as long
  // as the list holds it.
  camera->Release();
  // A null object can be created by its id, as the test above shows, but it is no camera, so the
  // camera manager must return null instead of a wrongly typed pointer.
  EXPECT_EQ(nullptr, CCameraManager::Create(ClassId::CNullObject, static_cast<eCoordSystemType>(0)));
  EXPECT_EQ(nullptr, CCameraManager::Create(0x12345678u, static_cast<eCoordSystemType>(0)));
}

class HierarchyManagerTest : public ::testing::Test {
 protected:
  // root -> (a -> (a1), b -> (b1, b2))
  void SetUp() override {
    for (CObject3d*& o : nodes) o = CNullObject::Create();
    root()->AddChild(a());
    root()->AddChild(b());
    a()->AddChild(a1());
    b()->AddChild(b1());
    b()->AddChild(b2());
    // Starts at 1 because the root has no parent and keeps the test's reference. Releasing a node
    // before its AddChild would destroy it.
    for (unsigned i = 1; i < 6; ++i) nodes[i]->Release();  // the parents hold them
  }
  // The root holds the last reference chain, so one release frees the whole tree. Managers are
  // local to the test bodies and have dropped their references by now.
  void TearDown() override { root()->Release(); }
  std::vector<CObject3d*> Listed(const CObjects3dManager& m) {
    std::vector<CObject3d*> v;
    for (unsigned i = 0; i < m.GetSize(); ++i) v.push_back(m.GetAt(i));
    return v;
  }
  CObject3d* root() { return nodes[0]; }
  CObject3d* a() { return nodes[1]; }
  CObject3d* b() { return nodes[2]; }
  CObject3d* a1() { return nodes[3]; }
  CObject3d* b1() { return nodes[4]; }
  CObject3d* b2() { return nodes[5]; }
  // Stored level by level: root, a, b, a1, b1, b2. This differs from the pre-order a manager
  // lists, so the two orders cannot be confused.
  CObject3d* nodes[6] = {};
};

TEST_F(HierarchyManagerTest, AddsPreOrderAndRemovesLastSubtreeFirst) {
  CObjects3dManager m;
  m.AddHierarchy(root());
  EXPECT_EQ((std::vector<CObject3d*>{root(), a(), a1(), b(), b1(), b2()}), Listed(m));
  for (CObject3d* o : nodes) EXPECT_EQ(2, o->GetRefCounter());
  m.AddHierarchy(root());
  // Adding the same tree again is not filtered: 6 + 6 listings, and each node gains a second
  // reference from the manager. RemoveHierarchy then takes back one listing per node.
  EXPECT_EQ(12u, m.GetSize());
  for (CObject3d* o : nodes) EXPECT_EQ(3, o->GetRefCounter());
  m.RemoveHierarchy(root());
  // One listing of each removed; the later listings keep their order.
  EXPECT_EQ((std::vector<CObject3d*>{root(), a(), a1(), b(), b1(), b2()}), Listed(m));
  m.RemoveHierarchy(b());
  EXPECT_EQ((std::vector<CObject3d*>{root(), a(), a1()}), Listed(m));
  m.RemoveHierarchy(b());  // not listed any more: nothing changes
  EXPECT_EQ(3u, m.GetSize());
  // Null is accepted by both calls and does nothing.
  m.AddHierarchy(nullptr);
  m.RemoveHierarchy(nullptr);
}

TEST_F(HierarchyManagerTest, CopiesHoldTheirOwnReferences) {
  CObjects3dManager m;
  m.AddHierarchy(root());
  {
    CObjects3dManager copy(m);
    // The root has one reference from the test and one from each manager listing it: m and copy
    // make 3, assigned makes 4. Leaving the scope must return exactly two, or the tree would leak
    // or be freed too early.
    EXPECT_EQ(3, root()->GetRefCounter());
    CObjects3dManager assigned;
    assigned = copy;
    EXPECT_EQ(4, root()->GetRefCounter());
  }
  EXPECT_EQ(2, root()->GetRefCounter());
}

}  // namespace
}  // namespace ORV
