// Scene objects, managers and lights in "GARCHIVE" stream archives: round
// trips, references after loading, and damaged input.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/AmbientLight.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/PointLight.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/SpotLight.h"
#include "orv/PropertyCollection.h"
#include "orv/TypeRegistry.h"
#include "orvsdk/core/tests/ArchiveRoundTrip.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// Registers the archive types and scene classes the loader needs to turn records back into
// objects. SetUp runs before each test in the same process, so the registrations have to tolerate
// being repeated.
class SceneArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCoreArchiveTypes();
    RegisterSceneArchiveTypes();
    RegisterSceneClasses();
  }

  // Loads one object and hands the caller a reference of its own (null on
  // any failure).
  static CObject3d* LoadObject(const Bytes& bytes, eArchiveResult* result = nullptr) {
    return archivetest::LoadOne<CObject3d>(bytes, ClassId::CObject3d, result);
  }

  // root -> (wheel -> (hub)): names, flags, matrices, spheres and a property
  // collection on the root.
  static CObject3d* BuildHierarchy() {
    CObject3d* root = CNullObject::Create();
    CObject3d* wheel = CNullObject::Create();
    CObject3d* hub = CNullObject::Create();
    root->SetName(TString<char>("bike"));
    wheel->SetName(TString<char>("front wheel"));
    hub->SetName(TString<char>("hub"));
    root->SetFlags(0x8 | 0x1000, 0xFFFFFFFFu);
    GMatrix m(IdentityFlag);
    m.SetTranslation(GVector3(1, 2, 3));
    wheel->SetLocalMatrix(m);
    hub->SetLocalBoundingSphere(CBoundingSphere(GVector3(0, 0.5f, 0), 0.25f));
    root->SetInvWorldScaleFactor(0.5f);
    UserData* data = CUserDataRegistry::Create(ClassId::PropertyCollection);
    static_cast<PropertyCollection*>(data)->SetProperty("grip", GVariant(0.75f));
    root->SetUserData(data);
    // The local reference from Create is dropped once the root holds its own. The same goes for
    // wheel and hub after AddChild, so the caller is left owning just the root, and releasing it
    // lets the whole tree go.
    data->Release();
    root->AddChild(wheel);
    wheel->AddChild(hub);
    wheel->Release();
    hub->Release();
    hub->GetWorldMatrix();
    return root;
  }
};

// Compares one node, not its subtree: for children only the number is checked, so callers walk
// down and call this per level. The name hash must survive the trip, while the unique id must
// differ, because the loaded object lives beside the original and is an object of its own.
void ExpectSameNode(const CObject3d& a, const CObject3d& b) {
  EXPECT_EQ(a.GetFlags(), b.GetFlags());
  EXPECT_EQ(a.GetLocalMatrix(), b.GetLocalMatrix());
  EXPECT_EQ(a.GetInvWorldScaleFactor(), b.GetInvWorldScaleFactor());
  EXPECT_EQ(a.GetId().GetNameHash(), b.GetId().GetNameHash());
  EXPECT_STREQ(a.DebugGetName().c_str(), b.DebugGetName().c_str());
  EXPECT_NE(a.GetId().GetUniqueId(), b.GetId().GetUniqueId());
  EXPECT_EQ(a.GetLocalBoundingSphere(), b.GetLocalBoundingSphere());
  EXPECT_EQ(a.GetChildren().size(), b.GetChildren().size());
}

TEST_F(SceneArchiveTest, ThreeNodeHierarchyRoundTrips) {
  CObject3d* root = BuildHierarchy();
  const Bytes bytes = archivetest::SaveOne(root, ClassId::CObject3d);
  CObject3d* loaded = LoadObject(bytes);
  ASSERT_NE(nullptr, loaded);
  // The object was saved and requested as the base CObject3d, so the record itself has to carry
  // the concrete class.
  EXPECT_EQ(ClassId::CNullObject, loaded->GetClassId());
  ExpectSameNode(*root, *loaded);
  ASSERT_EQ(1u, loaded->GetChildren().size());
  CObject3d* wheel = loaded->GetChildren()[0];
  ExpectSameNode(*root->GetChildren()[0], *wheel);
  EXPECT_EQ(loaded, wheel->GetParent());
  ASSERT_EQ(1u, wheel->GetChildren().size());
  CObject3d* hub = wheel->GetChildren()[0];
  ExpectSameNode(*root->GetChildren()[0]->GetChildren()[0], *hub);
  EXPECT_EQ(wheel, hub->GetParent());
  // The parents hold one reference each, the caller one on the root.
  EXPECT_EQ(1, loaded->GetRefCounter());
  EXPECT_EQ(1, wheel->GetRefCounter());
  const GVariant* grip = nullptr;
  ASSERT_TRUE(GetObjPropertyByName(*loaded, "grip", grip));
  EXPECT_EQ(1, loaded->GetUserData()->GetRefCounter());
  // A world matrix depends on the chain of parents, so this also covers the wheel's offset of (1,
  // 2, 3) and the restored parent links, not just the hub's own data.
  EXPECT_EQ(hub->GetWorldMatrix(), root->GetChildren()[0]->GetChildren()[0]->GetWorldMatrix());
  loaded->Release();
  root->Release();
}

TEST_F(SceneArchiveTest, LoadingAManagerTakesOneReferencePerObject) {
  CObject3d* root = BuildHierarchy();
  CObjects3dManager* manager = GMemNew<CObjects3dManager>(gmem, "", 0, "");
  manager->AddHierarchy(root);
  const Bytes bytes = archivetest::SaveOne(manager, ClassId::CObjects3dManager);
  // The bytes are complete by now, so the source objects can go before loading starts; nothing
  // loaded may lean on them.
  GMemDelete(gmem, manager);
  root->Release();

  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  Archive reader;
  ASSERT_EQ(eARCHIVE_OK, reader.BeginLoad(in));
  CObjects3dManager* loaded = nullptr;
  reader.LoadObject(loaded, ClassId::CObjects3dManager);
  ASSERT_EQ(eARCHIVE_OK, reader.GetLastResult());
  ASSERT_NE(nullptr, loaded);
  // The reader is closed and cleared before the reference counts are read, so the counts below
  // show what the manager and the parents hold.
  reader.EndLoad();
  reader.Clear();
  ASSERT_EQ(3u, loaded->GetSize());
  // Pre-order as saved; each object held by the manager and, below the
  // root, by its parent.
  EXPECT_STREQ("bike", loaded->GetAt(0)->DebugGetName().c_str());
  EXPECT_STREQ("hub", loaded->GetAt(2)->DebugGetName().c_str());
  EXPECT_EQ(1, loaded->GetAt(0)->GetRefCounter());
  EXPECT_EQ(2, loaded->GetAt(1)->GetRefCounter());
  GMemDelete(gmem, loaded);  // handed out: ours
}

// Each light is saved through the base class and loaded back as a CObject3d. The null and class
// checks use ASSERT, which leaves the test at once, so no field is read through a cast to the
// wrong light class. Values are set by hand and compared exactly, since a stored float should
// return unchanged.
TEST_F(SceneArchiveTest, EveryLightKindRestoresEveryParameter) {
  CAmbientLight* ambient = static_cast<CAmbientLight*>(CAmbientLight::Create());
  ambient->SetAmbientColor(GColor(0xFF102030u));
  ambient->SetIntensity(0.25f);
  ambient->Enable(false);
  CDirectionalLight* directional = static_cast<CDirectionalLight*>(CDirectionalLight::Create());
  // Twelve different bytes, so swapped colours or swapped channels would show up in the compares.
  directional->SetColors(GColor(0x01020304u), GColor(0x05060708u), GColor(0x090A0B0Cu));
  directional->SetActiveComponents(5);
  directional->SetIntensity(2.0f);
  CPointLight* point = static_cast<CPointLight*>(CPointLight::Create());
  point->SetAttenuation(0.5f, 0.25f, 0.125f);
  // Ambient and point lights are saved disabled and the directional one enabled, so a loader that
  // ignored the flag would fail one of them.
  point->Enable(false);
  CSpotLight* spot = static_cast<CSpotLight*>(CSpotLight::Create());
  spot->SetAttenuation(1, 2, 3);
  spot->SetConvergenceFactor(4);
  spot->SetCutOffCos(0.3f);
  spot->SetTargetDefaultDist(70);
  spot->SetName(TString<char>("headlight"));

  {
    CAmbientLight* back = static_cast<CAmbientLight*>(LoadObject(archivetest::SaveOne(ambient, ClassId::CObject3d)));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(ClassId::CAmbientLight, back->GetClassId());
    EXPECT_EQ(eLight_Ambient, back->GetType());
    EXPECT_EQ(0xFF102030u, back->GetAmbientColor().Get());
    EXPECT_EQ(0.25f, back->GetIntensity());
    EXPECT_FALSE(back->IsEnabled());
    EXPECT_EQ(ambient->GetLocalMatrix(), back->GetLocalMatrix());
    back->Release();
  }
  {
    CDirectionalLight* back = static_cast<CDirectionalLight*>(LoadObject(archivetest::SaveOne(directional, ClassId::CObject3d)));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(ClassId::CDirectionalLight, back->GetClassId());
    EXPECT_EQ(eLight_Directional, back->GetType());
    EXPECT_EQ(5u, back->GetActiveComponents());
    EXPECT_EQ(0x01020304u, back->GetAmbientColor().Get());
    EXPECT_EQ(0x05060708u, back->GetDiffuseColor().Get());
    EXPECT_EQ(0x090A0B0Cu, back->GetSpecularColor().Get());
    EXPECT_EQ(2.0f, back->GetIntensity());
    EXPECT_TRUE(back->IsEnabled());
    back->Release();
  }
  {
    CPointLight* back = static_cast<CPointLight*>(LoadObject(archivetest::SaveOne(point, ClassId::CObject3d)));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(ClassId::CPointLight, back->GetClassId());
    EXPECT_EQ(eLight_Point, back->GetType());
    EXPECT_EQ(0.5f, back->GetConstantAttenuation());
    EXPECT_EQ(0.25f, back->GetLinearAttenuation());
    EXPECT_EQ(0.125f, back->GetQuadraticAttenuation());
    EXPECT_FALSE(back->IsEnabled());
    back->Release();
  }
  {
    CSpotLight* back = static_cast<CSpotLight*>(LoadObject(archivetest::SaveOne(spot, ClassId::CObject3d)));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(ClassId::CSpotLight, back->GetClassId());
    EXPECT_EQ(eLight_Spot, back->GetType());
    EXPECT_EQ(3.0f, back->GetQuadraticAttenuation());
    EXPECT_EQ(4.0f, back->GetConvergenceFactor());
    EXPECT_EQ(0.3f, back->GetCutOffCos());
    EXPECT_EQ(70.0f, back->GetTargetDefaultDist());
    EXPECT_STREQ("headlight", back->DebugGetName().c_str());
    back->Release();
  }
  for (CObject3d* o : std::initializer_list<CObject3d*>{ambient, directional, point, spot}) o->Release();
}

TEST_F(SceneArchiveTest, OnlyUserDataIsAcceptedAsUserData) {
  // A scene object where the user data belongs could hold itself alive
  // (a record naming its own object there never frees it).
  CObject3d* a = CNullObject::Create();
  CObject3d* b = CNullObject::Create();
  // The setter accepts a scene object here, so the wrong kind of object can reach a record and the
  // check has to happen on loading.
  a->SetUserData(b);
  const Bytes bytes = archivetest::SaveOne(a, ClassId::CObject3d);
  // Starts as OK so that the error expected below must have been written by the loader.
  eArchiveResult result = eARCHIVE_OK;
  EXPECT_EQ(nullptr, LoadObject(bytes, &result));
  EXPECT_EQ(eARCHIVE_BAD_RECORD, result);
  a->Release();
  b->Release();
}

// Loads the intact record once as a baseline, then every shorter prefix of it, then copies with a
// single byte changed. The manager, a hierarchy with user data and a light are all in the record,
// so the damage hits many kinds of field.
TEST_F(SceneArchiveTest, DamagedRecordsFailCleanly) {
  CObject3d* root = BuildHierarchy();
  CObjects3dManager* manager = GMemNew<CObjects3dManager>(gmem, "", 0, "");
  manager->AddHierarchy(root);
  CSpotLight* spot = static_cast<CSpotLight*>(CSpotLight::Create());
  // The light joins the root after AddHierarchy has run, so the record also covers a child that
  // the walk did not add to the manager.
  root->AddChild(spot);
  spot->Release();
  const Bytes bytes = archivetest::SaveOne(manager, ClassId::CObjects3dManager);
  GMemDelete(gmem, manager);
  root->Release();

  auto load = [](const Bytes& data) {
    MemoryInputStream in(data.data(), static_cast<unsigned>(data.size()));
    Archive reader;
    if (reader.BeginLoad(in) != eARCHIVE_OK) return reader.GetLastResult();
    CObjects3dManager* loaded = nullptr;
    reader.LoadObject(loaded, ClassId::CObjects3dManager);
    // Kept apart from the final result, because LoadAll may change the reader's state and the
    // check on the manager below needs the outcome of this record alone.
    const eArchiveResult recordResult = reader.GetLastResult();
    // LoadAll reads on past the manager, so an intact stream finishes with eARCHIVE_END rather
    // than eARCHIVE_OK. Damage after the manager's record is noticed this way too.
    const eArchiveResult result = recordResult == eARCHIVE_OK ? reader.LoadAll() : recordResult;
    // A failed load can still hand out a manager, so it is deleted here whatever the result was.
    if (loaded) {
      // A failed record leaves an empty manager, never a half-built list.
      if (recordResult != eARCHIVE_OK) {
        EXPECT_EQ(0u, loaded->GetSize());
      }
      // Walks the parent links of every loaded object, so a dangling pointer is touched while the
      // sanitizers can report it.
      for (unsigned i = 0; i < loaded->GetSize(); ++i) loaded->GetAt(i)->GetWorldMatrix();
      GMemDelete(gmem, loaded);
    }
    return result;
  };
  ASSERT_EQ(eARCHIVE_END, load(bytes));
  // Starts with an empty stream and stops one byte short of the full one, so no prefix may reach
  // the regular end.
  for (size_t length = 0; length < bytes.size(); ++length) {
    const Bytes prefix(bytes.begin(), bytes.begin() + length);
    EXPECT_NE(eARCHIVE_END, load(prefix)) << length;
  }
  for (size_t at = 0; at < bytes.size(); ++at)
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(bytes[at] ^ 0x80)}) {
      // A fresh copy each time keeps the damage to one byte. A byte 0x41 is tried as 0x00, 0xFF
      // and 0xC1; a byte that is already 0x00 gives the intact stream once, which is one reason
      // why no particular result can be demanded.
      Bytes bad = bytes;
      bad[at] = value;
      load(bad);  // any result; the sanitizers watch
    }
}

}  // namespace
}  // namespace ORV
