// Damaged archives: every truncation of a valid archive and single-byte
// corruptions load with an error code, without overreads, leaks or large
// allocations; counts that the stream cannot back are refused.
#include <gtest/gtest.h>

#include <vector>

#include "orv/PropertyCollection.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"
#include "orvsdk/core/tests/TestAllocators.h"

using namespace ORV;
using namespace archivetest;
using Bytes = std::vector<uint8_t>;

namespace {

// A counted type with an array of values and a byte array, to exercise the
// count checks.
constexpr uint32_t kArraysId = 0x7E570020u;
struct Arrays : Object {
  unsigned GetClassId() const override { return kArraysId; }
  SerializeResult Save(ArchiveStream& s) const {
    s.GetOwner()->SaveBase(static_cast<const Object*>(this), ClassId::Object);
    s << words << bytes << nodes;
    return {kArraysId, 0, nullptr};
  }
  SerializeResult Load(ArchiveStream& s, unsigned) {
    s.GetOwner()->LoadBase(static_cast<Object*>(this), ClassId::Object);
    s >> words >> bytes >> nodes;
    return {kArraysId, 0, nullptr};
  }
  CGrowableArray<uint32_t> words;
  CGrowableArray<char> bytes;
  CGrowableArray<Node*> nodes;  // not owned
};

// Refuses every request above 1 MiB, so a reader that trusts a count shows.
struct CappedAllocator : orvtest::RecordingAllocator {
  static constexpr size_t kCap = 1 << 20;
  void* Alloc(size_t size, const char* f, unsigned l, const char* fn, int t) override {
    return size > kCap ? nullptr : RecordingAllocator::Alloc(size, f, l, fn, t);
  }
  void* Realloc(void* b, size_t size, const char* f, unsigned l, const char* fn) override {
    return size > kCap ? nullptr : RecordingAllocator::Realloc(b, size, f, l, fn);
  }
  void* MemAlign(size_t size, size_t a, const char* f, unsigned l, const char* fn, int t) override {
    return size > kCap ? nullptr : RecordingAllocator::MemAlign(size, a, f, l, fn, t);
  }
  void* MemAlignRealloc(void* b, size_t size, size_t a, const char* f, unsigned l, const char* fn) override {
    return size > kCap ? nullptr : RecordingAllocator::MemAlignRealloc(b, size, a, f, l, fn);
  }
};

class DamagedArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterTestTypes();
    TypeRegistry::Instance().Register(MakeCountedTypeInfo<Arrays>(kArraysId, 1));
  }

  // A graph with a cycle, a base part at a different address, a shared
  // object, arrays, a manager and a property collection (strings and typed
  // values).
  static Bytes BuildArchive(uint32_t options) {
    Node* a = GMemNew<Node>(gmem, "", 0, "");
    Multi* b = GMemNew<Multi>(gmem, "", 0, "");
    Leaf* c = GMemNew<Leaf>(gmem, "", 0, "");
    Arrays* arrays = GMemNew<Arrays>(gmem, "", 0, "");
    a->value = 1;
    b->value = 2;
    b->tag = 3;
    c->value = 4;
    a->link = b;
    b->link = a;
    c->link = b;
    for (uint32_t i = 0; i < 5; ++i) arrays->words.push_back(i * 7);
    for (char ch : {'a', 'b', 'c'}) arrays->bytes.push_back(ch);
    arrays->nodes.push_back(a);
    arrays->nodes.push_back(nullptr);
    arrays->nodes.push_back(c);
    NodeManager manager;
    manager.Add(c);
    manager.Add(a);

    Archive archive;
    Archive::Config& config = archive.GetConfig();
    config.m_bRecordTags = options & 0x01;
    config.m_bBaseRecordTags = options & 0x02;
    config.m_bRecordSizes = options & 0x04;
    config.m_bBaseRecordSizes = options & 0x08;
    config.m_bBaseClassIds = options & 0x10;
    MemoryOutput out;
    archive.BeginSave(out);
    archive.SaveObject(a, kNodeId);
    archive.SaveObject(static_cast<Object*>(arrays), ClassId::Object);
    archive.SaveDynamic(&manager, kNodeManagerId, &manager);
    archive.SaveObject(c, kNodeId);
    UserData* properties = CUserDataRegistry::Create(ClassId::PropertyCollection);
    auto* collection = static_cast<PropertyCollection*>(properties);
    collection->SetProperty("label", GVariant("rider"));
    collection->SetProperty("offset", GVariant(GVector3(1, 2, 3)));
    collection->SetProperty("laps", GVariant(3));
    archive.SaveObject(properties, ClassId::UserData);
    EXPECT_EQ(archive.EndSave(), eARCHIVE_OK);
    for (Object* o : std::initializer_list<Object*>{a, b, c, arrays, properties}) o->Release();
    return out.data;
  }

  // Loads the way a caller does (typed requests first, then the rest) and
  // answers the archive's result.
  static eArchiveResult Load(InputStream& in) {
    Archive reader;
    if (reader.BeginLoad(in) != eARCHIVE_OK) return reader.GetLastResult();
    Node* first = nullptr;
    reader.LoadObject(first, kNodeId);
    Object* second = nullptr;
    reader.LoadObject(second, ClassId::Object);
    NodeManager* manager = nullptr;
    reader.LoadObject(manager, kNodeManagerId);
    if (manager) GMemDelete(gmem, manager);  // handed out: ours
    reader.LoadAll();
    return reader.EndLoad();
  }
};

}  // namespace

TEST_F(DamagedArchive, TheFullArchiveLoads) {
  for (uint32_t options : {0x1Fu, 0x00u}) {
    const Bytes bytes = BuildArchive(options);
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(Load(in), eARCHIVE_END);
  }
}

TEST_F(DamagedArchive, EveryTruncationGivesAnError) {
  for (uint32_t options : {0x1Fu, 0x00u, 0x05u}) {
    const Bytes bytes = BuildArchive(options);
    for (size_t length = 0; length < bytes.size(); ++length) {
      // A separate buffer of exactly that length, so an overread is seen.
      const Bytes prefix(bytes.begin(), bytes.begin() + length);
      MemoryInputStream memory(prefix.data(), static_cast<unsigned>(prefix.size()));
      const eArchiveResult seekable = Load(memory);
      EXPECT_NE(seekable, eARCHIVE_OK) << length;
      EXPECT_NE(seekable, eARCHIVE_END) << "options " << options << " length " << length;
      PipeInput pipe(prefix);
      const eArchiveResult piped = Load(pipe);
      EXPECT_NE(piped, eARCHIVE_OK) << length;
      EXPECT_NE(piped, eARCHIVE_END) << "options " << options << " length " << length;
    }
  }
}

TEST_F(DamagedArchive, SingleByteCorruptionsAreHandled) {
  const Bytes bytes = BuildArchive(0x1F);
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(bytes[at] ^ 0x01), uint8_t(bytes[at] + 0x10)}) {
      Bytes bad = bytes;
      bad[at] = value;
      MemoryInputStream memory(bad.data(), static_cast<unsigned>(bad.size()));
      Load(memory);  // any result; the sanitizers watch
      PipeInput pipe(bad);
      Load(pipe);
    }
  }
}

TEST_F(DamagedArchive, HugeCountsAreRefusedBeforeAllocation) {
  // One Arrays record holding a single word; the word count sits right
  // after the Object base record.
  auto save = [](uint32_t options) {
    Arrays* arrays = GMemNew<Arrays>(gmem, "", 0, "");
    arrays->words.push_back(1);
    Archive archive;
    archive.GetConfig().m_bRecordSizes = options & 0x04;
    archive.GetConfig().m_bBaseRecordSizes = options & 0x08;
    MemoryOutput out;
    archive.BeginSave(out);
    archive.SaveObject(static_cast<Object*>(arrays), ClassId::Object);
    archive.EndSave();
    arrays->Release();
    return out.data;
  };
  struct Case {
    uint32_t options;
    size_t countAt;
  };
  for (const Case c : {Case{0x1F, 52}, Case{0x13, 44}}) {
    Bytes bad = save(c.options);
    ASSERT_EQ(bad[c.countAt], 1) << c.options;
    for (int i = 0; i < 4; ++i) bad[c.countAt + i] = 0xFF;
    for (int i = 20; i < 24; ++i) bad[i] = 0xFF;  // billions of records, too
    // Bounded by the record size, or else by the stream's size.
    MemoryInputStream memory(bad.data(), static_cast<unsigned>(bad.size()));
    EXPECT_EQ(Load(memory), eARCHIVE_RECORD_OVERREAD);
    // A stream that tells nothing: storage grows only with what arrives.
    PipeInput pipe(bad);
    EXPECT_EQ(Load(pipe), eARCHIVE_RECORD_OVERREAD);
  }

  // A record that claims 4 GiB backs a count of a billion words only on
  // paper: through a stream that cannot tell its size, nothing large is
  // allocated before the data runs out.
  Bytes claims = save(0x1F);
  for (int i = 32; i < 36; ++i) claims[i] = 0xFF;
  claims[35] = 0xFE;
  const uint8_t count[4] = {0xF0, 0xFF, 0xFF, 0x3F};  // 0x3FFFFFF0, little-endian
  std::copy(count, count + 4, claims.begin() + 52);
  CappedAllocator capped;
  {
    orvtest::ScopedAllocator scope(&capped);
    PipeInput pipe(claims);
    EXPECT_EQ(Load(pipe), eARCHIVE_RECORD_OVERREAD);
  }
}

// Long arrays through a stream that cannot tell its size are read in
// steps of about 64 KiB; their storage doubles as it grows, so the elements
// move a few times rather than once a step, and every element arrives.
TEST_F(DamagedArchive, LongArraysThroughAStreamThatTellsNothingGrowByDoubling) {
  constexpr uint32_t kWords = 1u << 20, kBytes = 4u << 20;  // 64 steps each
  Arrays* arrays = GMemNew<Arrays>(gmem, "", 0, "");
  ASSERT_TRUE(arrays->words.resize(kWords));
  ASSERT_TRUE(arrays->bytes.resize(kBytes));
  for (uint32_t i = 0; i < kWords; ++i) arrays->words[i] = i * 3u;
  for (uint32_t i = 0; i < kBytes; ++i) arrays->bytes[i] = static_cast<char>(i * 7u);
  Archive archive;
  MemoryOutput out;
  archive.BeginSave(out);
  archive.SaveObject(static_cast<Object*>(arrays), ClassId::Object);
  ASSERT_EQ(archive.EndSave(), eARCHIVE_OK);
  arrays->Release();

  orvtest::RecordingAllocator recording;
  orvtest::ScopedAllocator scope(&recording);
  PipeInput pipe(out.data);
  Archive reader;
  ASSERT_EQ(reader.BeginLoad(pipe), eARCHIVE_OK);
  Object* loaded = nullptr;
  ASSERT_EQ(reader.LoadObject(loaded, ClassId::Object), eARCHIVE_OK);
  auto* back = dynamic_cast<Arrays*>(loaded);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->words.size(), kWords);
  ASSERT_EQ(back->bytes.size(), kBytes);
  uint32_t wrongWords = 0, wrongBytes = 0;
  for (uint32_t i = 0; i < kWords; ++i) wrongWords += back->words[i] != i * 3u;
  for (uint32_t i = 0; i < kBytes; ++i) wrongBytes += back->bytes[i] != static_cast<char>(i * 7u);
  EXPECT_EQ(wrongWords, 0u);
  EXPECT_EQ(wrongBytes, 0u);
  // Seven doublings from one step to 64 for each array, not 63 moves each.
  EXPECT_LE(recording.reallocs, 20);
  reader.EndLoad();
}

TEST_F(DamagedArchive, DeepNestingIsRefused) {
  // Nodes linked in a chain deeper than the archive accepts.
  std::vector<Node*> chain(Archive::kMaxNestingDepth + 8);
  for (auto& n : chain) n = GMemNew<Node>(gmem, "", 0, "");
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->link = chain[i + 1];
  Archive archive;
  MemoryOutput out;
  archive.BeginSave(out);
  archive.SaveObject(chain[0], kNodeId);
  EXPECT_EQ(archive.EndSave(), eARCHIVE_OK);
  for (Node* n : chain) n->Release();

  MemoryInputStream in(out.data.data(), static_cast<unsigned>(out.data.size()));
  EXPECT_EQ(Load(in), eARCHIVE_BAD_RECORD);
}
