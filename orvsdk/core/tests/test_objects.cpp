// Hashes, object identifiers and the reference-counted object base.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/MemoryLock.h"
#include "orv/Object.h"
#include "orv/ObjectId.h"
#include "orv/Report.h"
#include "orvsdk/core/tests/TestAllocators.h"

using namespace ORV;

// ---------------------------------------------------------------- hashes

TEST(Hash, NameHash32) {
  EXPECT_EQ(Hash32(""), 0xCFCFCFD0u);
  // "a" and "A" both land 0x41, the code of 'A', above the empty name: 0xCFCFCFD0 + 0x41 =
  // 0xCFCFD011. Letter case therefore does not enter the hash.
  EXPECT_EQ(Hash32("a"), 0xCFCFD011u);
  EXPECT_EQ(Hash32("A"), 0xCFCFD011u);
  EXPECT_EQ(Hash32("bool"), 0x1C1F1F12u);
  EXPECT_EQ(Hash32("BOOL"), 0x1C1F1F12u);
  EXPECT_EQ(Hash32("abcde"), 0x714920ECu);
}

TEST(Hash, BlockHash32IsLookup2) {
  EXPECT_EQ(Hash32(reinterpret_cast<const unsigned char*>(""), 0, 0), 0xBD49D10Du);
  // Every tail length takes a different path through the final additions.
  const unsigned char bytes[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint32_t previous = 0;
  // Lookup2 consumes 12-byte blocks, so these lengths reach tails of 0 to 11 bytes after zero, one
  // and two full blocks, and end on three full blocks. A hash is compared only with that of the
  // length before it.
  for (int n = 0; n <= 36; ++n) {
    const uint32_t h = Hash32(bytes, n, 0);
    EXPECT_NE(h, previous) << n;
    previous = h;
  }
}

TEST(Hash, NameHash64) {
  EXPECT_EQ(Hash64("#1A2b"), 0x1A2Bu);
  EXPECT_EQ(Hash64("#1a2B"), 0x1A2Bu);
  // A number that comes out as zero is returned as 1, also when no digit follows the '#'. Zero
  // stays reserved for an id without a name.
  EXPECT_EQ(Hash64("#00"), 1u);
  EXPECT_EQ(Hash64("#"), 1u);
  // The dash is passed over; ending the number there would give 0x12.
  EXPECT_EQ(Hash64("#12-34"), 0x1234u);
  EXPECT_EQ(Hash64(""), 0x33FF64F132C2B49Dull);
  EXPECT_EQ(Hash64("Object"), 0x21D6B6F2BDECA52Full);
  EXPECT_EQ(Hash64("OBJECT"), 0x21D6B6F2BDECA52Full);
  // The upper half hashes the chained first 48 bytes, the lower half the whole.
  const unsigned char object[] = "object";
  EXPECT_EQ(Hash64(object, 6, 64), 0x21D6B6F2BDECA52Full);
  // At 32 bits the two halves are folded together by XOR: 0xBDECA52F ^ 0x21D6B6F2 = 0x9C3A13DD.
  EXPECT_EQ(Hash64(object, 6, 32), (0x21D6B6F2BDECA52Full & 0xFFFFFFFFull) ^ 0x21D6B6F2ull);
  EXPECT_EQ(Hash64(object, 6, 0) >> 32, 0u);
}

TEST(Hash, LongNamesShareTheirHashButNotTheirIdentity) {
  // With 126 shared letters and the underscore, the names first differ at their 128th character.
  // The hash does not see that far, so equal hashes alone cannot prove equal names.
  const std::string prefix(126, 'n');
  const std::string a = prefix + "_left";
  const std::string b = prefix + "_right";
  EXPECT_EQ(Hash64(a.c_str()), Hash64(b.c_str()));
  EXPECT_FALSE(NamesMatch(a.c_str(), b.c_str()));
  EXPECT_TRUE(NamesMatch("Object", "OBJECT"));
  // A '#' name carries only a hash, so it can match a spelled-out name by hash value alone.
  EXPECT_TRUE(NamesMatch("#21D6B6F2BDECA52F", "object"));
  EXPECT_FALSE(NamesMatch("Object", "Objects"));

  // Ids keep the full text beside the hash, which lets comparison tell these two apart.
  const CObjectId left(TString<char>(a.c_str()));
  const CObjectId right(TString<char>(b.c_str()));
  EXPECT_EQ(left.GetNameHash(), right.GetNameHash());
  EXPECT_FALSE(left == right);
  EXPECT_FALSE(left.IsEqual(b.c_str()));
  EXPECT_TRUE(left.IsEqual(a.c_str()));
}

// ---------------------------------------------------------------- object ids

TEST(ObjectId, ConstructionCopyAndNames) {
  CObjectId none;
  EXPECT_EQ(none.GetNameHash(), 0u);
  EXPECT_EQ(none.DebugGetName(), "");
  EXPECT_TRUE(none.HasOwnName());

  CObjectId id(TString<char>("Object"));
  EXPECT_EQ(id.GetNameHash(), 0x21D6B6F2BDECA52Full);
  EXPECT_TRUE(id.IsEqual("OBJECT"));
  EXPECT_FALSE(id.IsEqual("Other"));

  CObjectId copy(id);
  EXPECT_TRUE(copy == id);
  // A copy holds its own name string, at another address, instead of pointing into the source id.
  EXPECT_NE(&copy.DebugGetName(), &id.DebugGetName());
  EXPECT_EQ(copy.DebugGetName(), "Object");

  EXPECT_EQ(none.SetName(TString<char>("mesh01")), Hash64("mesh01"));
  EXPECT_EQ(none.DebugGetName(), "mesh01");
  none = id;
  EXPECT_TRUE(none == id);
  EXPECT_EQ(none.DebugGetName(), "Object");
  // Self-assignment must not clear the name before reading it.
  none = none;
  EXPECT_EQ(none.DebugGetName(), "Object");
  EXPECT_TRUE(CObjectId(TString<char>("object")) == id);  // names ignore case
}

// ---------------------------------------------------------------- objects

namespace {

// Shared by the tests below, so a test that counts destructions resets it first.
int g_objectsDestroyed = 0;
const Object* g_deallocated = nullptr;

class Probe : public Object {
 public:
  ~Probe() override { ++g_objectsDestroyed; }
  unsigned GetClassId() const override { return ClassId::CBox; }
};

// Released through its own deallocator, never the default one.
class Pooled : public Object {
 public:
  // ToPool only notes the address: it neither destroys the object nor frees its block.
  DeallocatorFunc GetDeallocatorFunc() const override { return &Pooled::ToPool; }
  static void ToPool(const Object* object) { g_deallocated = object; }
};

// Being the first base, with a virtual table and a payload, it pushes the Object part of Mixed
// away from the start of the block.
struct Extra {
  virtual ~Extra() {}
  int payload[5] = {};
};
// Object is not the first base: the block still starts at the whole object.
class Mixed : public Extra, public Object {};

}  // namespace

TEST(Object, NewObjectHoldsOneReferenceAndGoesThroughItsDeallocator) {
  orvtest::RecordingAllocator recorder;
  // Declared after the recorder, so it is destroyed first and never outlives the allocator it
  // points to.
  orvtest::ScopedAllocator scope(&recorder);
  g_objectsDestroyed = 0;
  Probe* probe = GMemNew<Probe>(gmem, "", 0, "");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->GetRefCounter(), 1);
  EXPECT_EQ(probe->GetClassId(), ClassId::CBox);
  probe->AddRef();
  EXPECT_EQ(probe->GetRefCounter(), 2);
  probe->Release();
  EXPECT_EQ(g_objectsDestroyed, 0);
  // ReleaseAndClear nulls the pointer it is given. The second pointer takes that, while probe
  // keeps the old address for the comparison with the recorded block; it is not dereferenced
  // again.
  Probe* held = probe;
  ReleaseAndClear(held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(g_objectsDestroyed, 1);
  ASSERT_EQ(recorder.releases.size(), 1u);
  EXPECT_EQ(recorder.releases[0].block, static_cast<void*>(probe));
  EXPECT_EQ(recorder.releases[0].type, eAllocType_Object);

  Mixed* mixed = GMemNew<Mixed>(gmem, "", 0, "");
  ASSERT_NE(mixed, nullptr);
  const Object* base = mixed;
  ASSERT_NE(static_cast<const void*>(base), static_cast<void*>(mixed));
  // Releasing through the shifted base pointer must still hand back the address of the whole
  // Mixed. Passing on the Object address would give the allocator a block it never handed out.
  base->Release();
  ASSERT_EQ(recorder.releases.size(), 2u);
  EXPECT_EQ(recorder.releases[1].block, static_cast<void*>(mixed));

  g_deallocated = nullptr;
  Pooled* pooled = GMemNew<Pooled>(gmem, "", 0, "");
  pooled->Release();
  EXPECT_EQ(g_deallocated, pooled);
  // Still two: the last reference went to ToPool, and the allocator saw nothing.
  EXPECT_EQ(recorder.releases.size(), 2u);
  // The pooled object is still alive here, so the default deallocator disposes of it. The null
  // call after it must simply return.
  Object::DefaultDeallocatorFunc(pooled);
  Object::DefaultDeallocatorFunc(nullptr);
}

TEST(Object, LockedObjectIsDestroyedButNotFreed) {
  orvtest::RecordingAllocator recorder;
  orvtest::ScopedAllocator scope(&recorder);
  // The probe is built in stack storage, which must be aligned for it and must never reach the
  // allocator's release.
  alignas(Probe) unsigned char image[sizeof(Probe)];
  Probe* probe = ::new (image) Probe();
  MemoryLock(image, sizeof image);
  g_objectsDestroyed = 0;
  // One release is enough, because an object built in place also starts with one reference.
  probe->Release();
  EXPECT_EQ(g_objectsDestroyed, 1);
  EXPECT_TRUE(recorder.releases.empty());
  // Unlocked before the array leaves scope, so the lock does not outlast the storage it covers.
  MemoryUnlock(image);
}

TEST(Object, BaseAnswersAndRegistry) {
  Probe probe;
  const SerializeResult saved = probe.Save(*reinterpret_cast<ArchiveStream*>(&probe));
  // The base Save reports ClassId::Object, not the CBox that Probe returns from its override.
  EXPECT_EQ(saved.classId, 0x1A74A34Bu);
  EXPECT_EQ(saved.code, 0u);
  EXPECT_EQ(saved.message, nullptr);
  // The qualified call bypasses Probe's override; the base itself answers 0.
  EXPECT_EQ(probe.Object::GetClassId(), 0u);
  EXPECT_EQ(probe.GetDeallocatorFunc(), &Object::DefaultDeallocatorFunc);

  EXPECT_EQ(Object::GetTimesObjectInstanced(), 0);
  Object::EnableInstancesRegistry(true);
  // The count stays zero with the registry on, although probe is alive.
  EXPECT_EQ(Object::GetTimesObjectInstanced(), 0);
  Object::EnableInstancesRegistry(false);

  // The handler is a lambda without captures, so it can only reach a static string. A static
  // survives repeated runs of the test, hence the clear.
  static std::string reported;
  reported.clear();
  ReportHandler previous = SetReportHandler([](const char* text) { reported += text; });
  probe.DumpRefCounter("tag");
  SetReportHandler(previous);
  EXPECT_NE(reported.find(" - tag - Address: 0x"), std::string::npos) << reported;
  EXPECT_NE(reported.find("Type: Unknown, RefCount: 1 \n"), std::string::npos) << reported;
  // rfind with position 0 matches only at the very start, so this checks the prefix.
  EXPECT_EQ(reported.rfind("Thread 0x", 0), 0u);
}

TEST(ClassIds, TableValues) {
  EXPECT_EQ(ClassId::Object, 0x1A74A34Bu);
  EXPECT_EQ(ClassId::CDX9Texture2d, 0x5DF033FBu);
  EXPECT_EQ(ClassId::ResourcePackBase, 0x80C115CDu);
  // Table entries repeat the named constants, so both have to change together.
  EXPECT_EQ(ClassId::VertexBufferFormats[23], ClassId::CDX9VertexBuffer);
  EXPECT_EQ(ClassId::AnimTrackKinds[6], 0xE521B7E5u);
  EXPECT_NE(ClassId::CSoundManager, ClassId::CVideoManager);
}
