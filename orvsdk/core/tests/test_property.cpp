// Property collections: records by name hash, shared names, copies, user
// data creation and the archive round trip.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "orv/ArchiveEncodings.h"
#include "orv/PropertyCollection.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

using namespace ORV;
using namespace archivetest;
using Bytes = std::vector<uint8_t>;

namespace {

// Create hands back a UserData pointer with one reference. The cast is valid because the class id
// asked for is PropertyCollection, and a null result stays null. Each caller releases what it
// gets.
PropertyCollection* NewCollection() {
  UserData* data = CUserDataRegistry::Create(ClassId::PropertyCollection);
  return static_cast<PropertyCollection*>(data);
}

// Writes a hand-made record body; the record's class id and version are
// patched afterwards to look like a stored collection.
constexpr uint32_t kFakeId = 0x7E570040u;
// Fake::Save calls this, so it must be filled before a Fake is saved. StoredCollection sets it on
// each call, which lets a test choose the record body without a new type.
std::function<void(ArchiveStream&)> g_body;
struct Fake : Object {
  SerializeResult Save(ArchiveStream& s) const {
    g_body(s);
    return {kFakeId, 0, nullptr};
  }
  SerializeResult Load(ArchiveStream&, unsigned) { return {kFakeId, 0, nullptr}; }
};

// Saves a Fake through a real archive, so the framing around the body is genuine, then overwrites
// the version byte and the four class id bytes in the finished output. The loader then takes the
// record for a PropertyCollection. The patch comes after EndSave because the bytes are complete
// only then.
Bytes StoredCollection(uint8_t version, std::function<void(ArchiveStream&)> body) {
  g_body = std::move(body);
  Fake* fake = GMemNew<Fake>(gmem, "", 0, "");
  Archive archive;
  MemoryOutput out;
  archive.BeginSave(out);
  archive.SaveDynamic(fake, kFakeId, fake);
  EXPECT_EQ(archive.EndSave(), eARCHIVE_OK);
  // The creation reference is kept until EndSave has returned, so the object is alive for the
  // whole save.
  fake->Release();
  // These offsets assume that exactly one record follows the archive's opening bytes. A change to
  // the header or record framing moves them, and the patch would then damage other fields.
  out.data[27] = version;
  out.data[28] = 0xEE;
  out.data[29] = 0x68;
  out.data[30] = 0x24;
  out.data[31] = 0x40;
  return out.data;
}

// Loads one collection and checks the result code against the expected one. The pointer starts as
// null, so a load that delivers nothing returns null. The input stream is local, so EndLoad has to
// run before the return, while the reader belongs to the caller and outlives the call.
PropertyCollection* LoadCollection(const Bytes& bytes, Archive& reader, eArchiveResult expected = eARCHIVE_OK) {
  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  reader.BeginLoad(in);
  PropertyCollection* loaded = nullptr;
  EXPECT_EQ(reader.LoadObject(loaded, ClassId::PropertyCollection), expected);
  reader.EndLoad();
  return loaded;
}

class Properties : public ::testing::Test {
 protected:
  // Runs once before the first test. Fake needs its own entry in the type registry, or SaveDynamic
  // could not find its save function. It is never loaded under its own id, because
  // StoredCollection replaces that id.
  static void SetUpTestSuite() {
    RegisterTestTypes();
    TypeRegistry::Instance().Register(MakeTypeInfo(
        kFakeId, 1, true, &TypeInfoFunctions::FixedClassId<kFakeId>, &TypeInfoFunctions::CreateNothing,
        &TypeInfoFunctions::ReleaseNothing, &TypeInfoFunctions::LoadMember<Fake>,
        &TypeInfoFunctions::SaveMember<Fake>));
  }
};

}  // namespace

TEST_F(Properties, SettingTheSameNameReplacesTheValue) {
  PropertyCollection* c = NewCollection();
  ASSERT_NE(c, nullptr);
  // Three calls leave two records: the second call finds the hash of "speed" again and replaces
  // both the value and its type, from integer 3 to real 2.5.
  c->SetProperty("speed", GVariant(3));
  c->SetProperty("SPEED", GVariant(2.5f));  // names hash without regard to case
  c->SetProperty("grip", GVariant("high"));
  ASSERT_EQ(c->GetNumProperties(), 2u);
  // The position depends on the hashes and not on the order of the calls, so it is looked up and
  // not assumed to be 0.
  const int speed = c->GetIndexByName("speed");
  ASSERT_GE(speed, 0);
  EXPECT_TRUE(c->GetValueByIndex(speed).IsReal());
  EXPECT_EQ(c->GetValueByName("speed").GetReal(), 2.5f);
  EXPECT_STREQ(c->GetNameByIndex(speed), "speed");  // the first name object stays
  EXPECT_EQ(c->GetIndexByName("absent"), -1);
  EXPECT_TRUE(c->GetValueByName("absent").IsEmpty());
  // Index 5 lies beyond the two records: the answer is null, not an error.
  EXPECT_EQ(c->FindByIndex(5), nullptr);
  // Records are ordered by hash.
  EXPECT_LT(c->GetHashByIndex(0), c->GetHashByIndex(1));
  EXPECT_EQ(c->FindByIndex(speed)->GetName()->GetHash(), PropertyCollection::GetHashByName("speed"));
  c->Release();
}

TEST_F(Properties, NamesAreSharedAndLeaveTheTableWithTheLastRecord) {
  // The name table is shared by the whole process, so the test compares with the count at its
  // start and not with zero.
  const unsigned before = PropertyCollection::GetNumSharedNames();
  PropertyCollection* a = NewCollection();
  PropertyCollection* b = NewCollection();
  a->SetProperty("shared_name_test", GVariant(1));
  b->SetProperty("shared_name_test", GVariant(2));
  const PropertyCollection::Property::PropertyName* name = a->FindByIndex(0)->GetName();
  EXPECT_EQ(b->FindByIndex(0)->GetName(), name);
  EXPECT_EQ(name->GetRefCounter(), 3);  // two records and the table
  EXPECT_EQ(PropertyCollection::GetNumSharedNames(), before + 1);

  PropertyCollection* copy = NewCollection();
  // The copy gets its own record and value but points to the same name object; the text is not
  // duplicated.
  a->Copy(*copy);
  EXPECT_EQ(copy->FindByIndex(0)->GetName(), name);
  EXPECT_EQ(copy->GetValueByName("shared_name_test").GetInt32(), 1);
  copy->Release();
  a->Release();
  // The record in b still uses the name, so its entry has to survive the release of the other two
  // collections.
  EXPECT_EQ(PropertyCollection::GetNumSharedNames(), before + 1);
  b->Release();
  // The table's own reference does not keep a name alive: once the last record is gone the entry
  // goes too, and the pointer held above must no longer be used.
  EXPECT_EQ(PropertyCollection::GetNumSharedNames(), before);
}

TEST_F(Properties, UserDataRegistryCreatesByClassId) {
  UserData* data = CUserDataRegistry::Create(ClassId::PropertyCollection);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetClassId(), ClassId::PropertyCollection);
  // The single reference belongs to the caller, so one Release ends the object.
  EXPECT_EQ(data->GetRefCounter(), 1);
  data->Release();
  // An id without a creator gives null, which callers have to check before use.
  EXPECT_EQ(CUserDataRegistry::Create(0x12345678u), nullptr);
}

TEST_F(Properties, RoundTripThroughAnArchive) {
  PropertyCollection* c = NewCollection();
  c->SetProperty("mass", GVariant(180.5f));
  c->SetProperty("colour", GVariant(GColor(0xFF102030u)));
  c->SetProperty("label", GVariant("rider"));
  c->SetProperty("offset", GVariant(GVector3(1, 2, 3)));
  Archive archive;
  MemoryOutput out;
  archive.BeginSave(out);
  // Saved through the base pointer and the base id, but loaded below as a PropertyCollection, so
  // the record has to carry the real class of the object.
  archive.SaveObject(static_cast<UserData*>(c), ClassId::UserData);
  ASSERT_EQ(archive.EndSave(), eARCHIVE_OK);

  Archive reader;
  PropertyCollection* loaded = LoadCollection(out.data, reader);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetNumProperties(), 4u);
  // Both collections are ordered by hash, so equal indexes must hold equal records although the
  // properties were set in another order.
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(loaded->GetHashByIndex(i), c->GetHashByIndex(i));
    EXPECT_EQ(loaded->FindByIndex(i)->GetName(), c->FindByIndex(i)->GetName());  // shared again
    EXPECT_EQ(loaded->GetValueByIndex(i).ToString(), c->GetValueByIndex(i).ToString());
  }
  EXPECT_EQ(loaded->GetValueByName("offset").GetVector3(), GVector3(1, 2, 3));
  // Released only here because the loop compares name pointers: the names must still be in the
  // table when the archive is loaded, or there would be nothing to share.
  c->Release();
}

TEST_F(Properties, StoredFormsOldVersionsAndNamelessRecords) {
  {  // Version 1 stored nothing: an empty collection.
    Archive reader;
    // The body is empty, so a loader that looked for the base part or a count in version 1 would
    // read past the record.
    PropertyCollection* loaded = LoadCollection(StoredCollection(1, [](ArchiveStream&) {}), reader);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetNumProperties(), 0u);
  }
  {  // Records in file order, one of them without a name.
    PropertyCollection* base = NewCollection();
    // The body runs inside StoredCollection, so base has to live until that call returns and can
    // be released straight after it.
    const Bytes bytes = StoredCollection(2, [base](ArchiveStream& s) {
      s.GetOwner()->SaveBaseInterface(static_cast<const UserData*>(base), ClassId::UserData);
      // After the base part comes the count, then for each record its value and a flag byte, with
      // the name following only when the flag is 1. Here 5 has no name and "x" is called "name".
      s << uint32_t(2) << GVariant(5) << uint8_t(0) << GVariant("x") << uint8_t(1) << TString<char>("name");
    });
    base->Release();
    Archive reader;
    PropertyCollection* loaded = LoadCollection(bytes, reader);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetNumProperties(), 2u);
    EXPECT_EQ(loaded->GetNameByIndex(0), nullptr);
    // A record without a name gets hash 0. No hash is lower, so its first place also agrees with
    // the hash order and the lookup of "name" still works.
    EXPECT_EQ(loaded->GetHashByIndex(0), 0u);
    EXPECT_EQ(loaded->GetValueByIndex(0).GetInt32(), 5);
    EXPECT_STREQ(loaded->GetNameByIndex(1), "name");
    EXPECT_STREQ(loaded->GetValueByName("name").GetString().c_str(), "x");
  }
  {  // A count the record cannot hold.
    PropertyCollection* base = NewCollection();
    const Bytes bytes = StoredCollection(2, [base](ArchiveStream& s) {
      s.GetOwner()->SaveBaseInterface(static_cast<const UserData*>(base), ClassId::UserData);
      // The count promises 0x40000000 records but the bytes hold one. The loader has to stop at
      // the end of the record and report it.
      s << uint32_t(0x40000000u) << GVariant(5) << uint8_t(0);
    });
    base->Release();
    Archive reader;
    LoadCollection(bytes, reader, eARCHIVE_RECORD_OVERREAD);
  }
}

TEST_F(Properties, SavingWithoutTheBaseTypeFails) {
  PropertyCollection* c = NewCollection();
  // A collection stores its UserData part through that type's registry entry. With the entry gone
  // the save cannot be completed, and the error shows up at EndSave.
  TypeRegistry::Instance().Unregister(ClassId::UserData);
  Archive archive;
  MemoryOutput out;
  archive.BeginSave(out);
  archive.SaveObject(static_cast<UserData*>(c), ClassId::PropertyCollection);
  EXPECT_EQ(archive.EndSave(), eARCHIVE_UNREGISTERED_CLASS);
  // Puts the type back for the tests that follow. The check above is an EXPECT, so a failure there
  // does not skip this step.
  RegisterCoreArchiveTypes();
  c->Release();
}
