// Memory images: the loader's header, lists and result codes, the writer and
// the translating walk (round trips), and malformed images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "orv/FileSystemPC.h"
#include "orv/GArchive.h"
#include "orv/MemoryLock.h"
#include "orv/SerializationRegistry.h"
#include "orvsdk/core/tests/ImageTestSupport.h"

using namespace ORV;

namespace imagetest {

namespace {

// A file image from its parts: header, image words, then the three lists.
std::vector<uint8_t> MakeFile(const std::vector<uint32_t>& image, const std::vector<uint32_t>& pointers,
                              const std::vector<uint32_t>& classes,
                              const std::vector<std::pair<uint32_t, uint32_t>>& blocks,
                              uint32_t classId = ClassId::GArchive, uint16_t w4 = 0, uint16_t w6 = 1) {
  // The header is eight words, 32 bytes: class id, two 16-bit values packed into one word with w4
  // in the low half, the image size in bytes, the three list counts and two zero words.
  std::vector<uint32_t> words = {classId, uint32_t(w4) | uint32_t(w6) << 16, uint32_t(image.size() * 4),
                                 uint32_t(pointers.size()), uint32_t(classes.size()), uint32_t(blocks.size()),
                                 0, 0};
  words.insert(words.end(), image.begin(), image.end());
  words.insert(words.end(), pointers.begin(), pointers.end());
  words.insert(words.end(), classes.begin(), classes.end());
  // A block takes two words, offset and size, but the header counts it once.
  for (auto& b : blocks) words.push_back(b.first), words.push_back(b.second);
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// One node at 4 (the root), as the writer lays it out.
std::vector<uint32_t> OneNodeImage(uint32_t value) {
  // Word 0 is the root pointer, stored as a byte offset into the image. The node follows in words
  // 1 to 10, 40 bytes, which makes the image 44 bytes long. Its class id is in word 1 and its
  // value in word 3.
  std::vector<uint32_t> image(11, 0);
  image[0] = 4;
  image[1] = kNodeId;
  image[3] = value;
  return image;
}

// The fixture registers the test classes and counts live nodes around each test, so a test must
// release its own graphs and its load memory before it ends.
class MemoryImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterImageTestClasses();
    g_liveNodes = 0;
  }
  void TearDown() override { EXPECT_EQ(g_liveNodes, 0) << "a walk left nodes behind"; }

  // Loads bytes and walks the root; null on any failure.
  Node* Load(const std::vector<uint8_t>& bytes, GLoadArchiveMemory& memory, int* result = nullptr) {
    // Loading has two stages. The start checks the header and the lists, and the walk from the
    // root then builds the objects. The result code covers only the start, so a null return with
    // GARCHIVE_OK means that the walk failed.
    GArchive archive("");
    const int started = archive.StartLoadFromMemory(bytes.data(), unsigned(bytes.size()), memory);
    if (result) *result = started;
    if (started != GARCHIVE_OK) return nullptr;
    Node* root = archive.LoadRootObject<Node>();
    // The root stays usable after the archive is gone because it lives in the caller's load
    // memory. The caller must keep that memory as long as the root and must not release the root
    // itself.
    archive.EndLoad();
    return root;
  }
};

TEST_F(MemoryImageTest, HeaderFailuresGiveTheirCodesAndKeepTheLentBuffer) {
  // The pointer list names offset 0, the root word, and the class list names offset 4, the node's
  // class id. With the header and the 44-byte image the file is 84 bytes long.
  const auto good = MakeFile(OneNodeImage(7), {0}, {4}, {});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int expected;
  };
  // The cuts fall in three places: 31 bytes is one short of the header, 40 bytes holds only 8 of
  // the image's 44, and dropping the last 6 bytes leaves 2 of the 4 in the pointer list.
  std::vector<Case> cases = {
      {"another archive's id", MakeFile(OneNodeImage(7), {0}, {4}, {}, ClassId::CDX9Archive), GARCHIVE_WRONG_CLASS},
      {"other byte order", MakeFile(OneNodeImage(7), {0}, {4}, {}, 0xA73B8F52u), GARCHIVE_WRONG_CLASS},
      {"words (1, 0)", MakeFile(OneNodeImage(7), {0}, {4}, {}, ClassId::GArchive, 1, 0), GARCHIVE_BAD_VERSION},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 31), GARCHIVE_READ_FAILED},
      {"image beyond the data", std::vector<uint8_t>(good.begin(), good.begin() + 40), GARCHIVE_READ_FAILED},
      {"pointer list cut", std::vector<uint8_t>(good.begin(), good.end() - 6), GARCHIVE_READ_FAILED},
  };
  for (const Case& c : cases) {
    GLoadArchiveMemory memory;
    // The reserve gives the load memory a buffer of its own before the load, larger than these
    // images need. Its address is noted so that the check after the failure can tell whether the
    // same buffer came back.
    memory.reserve(512);
    const uint8_t* lent = memory.begin();
    GArchive archive("");
    EXPECT_EQ(archive.StartLoadFromMemory(c.bytes.data(), unsigned(c.bytes.size()), memory), c.expected) << c.name;
    EXPECT_EQ(memory.begin(), lent) << c.name << ": the lent buffer is back in the load memory";
    EXPECT_FALSE(IsMemoryLocked(lent)) << c.name;
  }
  GLoadArchiveMemory memory;
  GArchive archive("");
  // Null data and a length of zero are refused as a failed read before the load memory gets a
  // buffer, so its capacity stays 0.
  EXPECT_EQ(archive.StartLoadFromMemory(nullptr, 64, memory), GARCHIVE_READ_FAILED);
  EXPECT_EQ(archive.StartLoadFromMemory(good.data(), 0, memory), GARCHIVE_READ_FAILED);
  EXPECT_EQ(memory.capacity(), 0u);
}

TEST_F(MemoryImageTest, EmptyListsLoadTheBytesAndLockThem) {
  // The one block starts at offset 4 and is 8 bytes long. No pointers or classes are listed, so
  // the words must arrive unchanged.
  const auto bytes = MakeFile({0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}, {}, {}, {{4, 8}});
  GLoadArchiveMemory memory;
  GArchive archive("");
  ASSERT_EQ(archive.StartLoadFromMemory(bytes.data(), unsigned(bytes.size()), memory), GARCHIVE_OK);
  EXPECT_EQ(archive.EndLoad(), GARCHIVE_OK);
  ASSERT_EQ(memory.size(), 16u);
  // The image begins after the 32-byte header.
  EXPECT_EQ(std::memcmp(memory.begin(), bytes.data() + 32, 16), 0);
  // Offset 12 starts no block, but the whole image is a locked range. Sizes are known only for
  // block starts: offset 4 gives 8, while offset 8, in the middle of that block, gives none.
  EXPECT_TRUE(IsMemoryLocked(memory.begin() + 12));
  EXPECT_EQ(GetMemoryLockedSize(memory.begin() + 4), 8u);
  EXPECT_EQ(GetMemoryLockedSize(memory.begin() + 8), kMemoryNotLocked);
  // The address is kept because the load memory no longer gives it after the release.
  const uint8_t* image = memory.begin();
  memory.ReleaseMemory();
  EXPECT_FALSE(IsMemoryLocked(image));
  EXPECT_EQ(memory.size(), 0u);
}

TEST_F(MemoryImageTest, RoundTripsKeepValuesSharingAndCycles) {
  // The builder returns a graph with one reference held by the caller. The check sees only the
  // loaded copy, after the original has been released.
  struct Case {
    const char* name;
    std::function<Node*()> make;
    std::function<void(Node*)> check;
  };
  auto node = [](uint32_t v) {
    Node* n = GMemNew<Node>(gmem, "", 0, "");
    n->value = v;
    return n;
  };
  std::vector<Case> cases = {
      {"one node", [&] { Node* n = node(5); n->flag = 1; return n; },
       [](Node* n) {
         EXPECT_EQ(n->value, 5u);
         EXPECT_EQ(n->flag, 1);
         EXPECT_EQ(n->next, nullptr);
       }},
      {"chain", [&] { Node* a = node(1); a->next = node(2); a->next->next = node(3); return a; },
       [](Node* n) {
         ASSERT_NE(n->next, nullptr);
         ASSERT_NE(n->next->next, nullptr);
         EXPECT_EQ(n->next->next->value, 3u);
         EXPECT_EQ(n->next->GetRefCounter(), 1) << "one holder, the root";
       }},
      {"shared block walked once", [&] {
         // Two links lead to one node. The loaded links must be equal again, so the node has to be
         // written once and not as two copies.
         Node* a = node(1);
         a->next = node(2);
         a->weak = a->next;
         return a;
       },
       [](Node* n) { EXPECT_EQ(n->weak, n->next); }},
      {"self pointer", [&] { Node* a = node(9); a->weak = a; return a; }, [](Node* n) { EXPECT_EQ(n->weak, n); }},
      {"cycle through the weak link", [&] {
         // The walk comes back to the root while the root is still being visited, and has to end
         // there instead of recursing.
         Node* a = node(1);
         a->next = node(2);
         a->next->weak = a;
         return a;
       },
       [](Node* n) { EXPECT_EQ(n->next->weak, n); }},
      {"array with unused capacity", [&] {
         Node* a = node(1);
         // Room for five words but only two used, so size and capacity differ in the image.
         a->words.reserve(5);
         a->words.push_back(10);
         a->words.push_back(20);
         return a;
       },
       [](Node* n) {
         ASSERT_EQ(n->words.size(), 2u);
         EXPECT_EQ(n->words[1], 20u);
       }},
      {"properties of every kind", [&] {
         Node* a = node(1);
         a->properties = static_cast<PropertyCollection*>(CUserDataRegistry::Create(ClassId::PropertyCollection));
         a->properties->SetProperty("b", GVariant(true));
         a->properties->SetProperty("i", GVariant(-3));
         // The value needs more than 32 bits, so losing the upper half would show.
         a->properties->SetProperty("u64", GVariant(uint64_t(0x123456789ABCull)));
         a->properties->SetProperty("d", GVariant(2.5));
         a->properties->SetProperty("s", GVariant("text"));
         a->properties->SetProperty("v3", GVariant(GVector3(1, 2, 3)));
         a->properties->SetProperty("m", GVariant(GMatrix::IDENTITY));
         // A type code above the known ones keeps its code and no value.
         GVariant unknown;
         unknown.FromString("7", static_cast<eVariantType>(15));
         a->properties->SetProperty("unknown", unknown);
         return a;
       },
       [](Node* n) {
         ASSERT_NE(n->properties, nullptr);
         const PropertyCollection& p = *n->properties;
         ASSERT_EQ(p.GetNumProperties(), 8u);
         auto value = [&](const char* name) { return p.GetValueByName(name); };
         EXPECT_TRUE(value("b").GetBool());
         EXPECT_EQ(value("i").GetInt32(), -3);
         EXPECT_EQ(value("u64").GetUInt64(), 0x123456789ABCull);
         EXPECT_EQ(value("d").GetDouble(), 2.5);
         EXPECT_EQ(value("s").GetString(), "text");
         EXPECT_EQ(value("v3").GetVector3().z, 3.0f);
         EXPECT_TRUE(value("m").IsMatrix());
         EXPECT_EQ(value("unknown").GetType(), 15);
         EXPECT_EQ(value("unknown").GetUInt64(), 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* original = c.make();
    const auto bytes = BuildImageOf(original);
    ASSERT_FALSE(bytes.empty());
    // The writer is deterministic: the same graph gives the same bytes.
    EXPECT_EQ(BuildImageOf(original), bytes);
    // Links that lead back to the root are cleared before the release, here for the original and
    // further down for the loaded copy. The image has already been built, so it still contains
    // them.
    if (original->weak == original) original->weak = nullptr;
    if (original->next && original->next->weak == original) original->next->weak = nullptr;
    original->Release();
    GLoadArchiveMemory memory;
    Node* loaded = Load(bytes, memory);
    ASSERT_NE(loaded, nullptr);
    c.check(loaded);
    EXPECT_EQ(loaded->GetRefCounter(), 1) << "the release table holds the only reference";
    // Rewriting the loaded graph gives the image back.
    EXPECT_EQ(BuildImageOf(loaded), bytes);
    if (loaded->weak == loaded) loaded->weak = nullptr;
    if (loaded->next && loaded->next->weak == loaded) loaded->next->weak = nullptr;
    // Only the root is entered in the release table. The nodes below it go when the root does,
    // which TearDown confirms through the live count.
    EXPECT_EQ(memory.GetReleaseCount(), 1u);
    memory.ReleaseMemory();
  }
}

TEST_F(MemoryImageTest, ManagerTakesOneReferencePerListing) {
  Holder* holder = GMemNew<Holder>(gmem, "", 0, "");
  Node* shared = GMemNew<Node>(gmem, "", 0, "");
  // The same node is listed twice. Once the creator's reference is dropped below, only the
  // manager's two remain.
  holder->manager.Add(shared);
  holder->manager.Add(shared);
  shared->Release();
  GArchive writer("");
  CGrowableArray<uint8_t> file;
  ASSERT_TRUE(writer.BuildImage(holder, file));
  holder->Release();
  const auto bytes = ToVector(file);
  GLoadArchiveMemory memory;
  GArchive archive("");
  ASSERT_EQ(archive.StartLoadFromMemory(bytes.data(), unsigned(bytes.size()), memory), GARCHIVE_OK);
  Holder* loaded = archive.LoadRootObject<Holder>();
  archive.EndLoad();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->manager.GetSize(), 2u);
  EXPECT_EQ(loaded->manager.GetAt(0), loaded->manager.GetAt(1));
  // One node was loaded, but each listing holds a reference of its own, so the count is 2. With a
  // single reference, releasing the manager would drop one too many.
  EXPECT_EQ(loaded->manager.GetAt(0)->GetRefCounter(), 2);
  memory.ReleaseMemory();
}

TEST_F(MemoryImageTest, MalformedImagesFailWithoutLeftovers) {
  auto node = OneNodeImage(7);
  // The image is taken by value, so each case alters its own copy. The position is a word index,
  // while the lists hold byte offsets: word 7 is offset 28.
  auto with = [&](std::vector<uint32_t> image, size_t at, uint32_t v) {
    image[at] = v;
    return image;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Whatever the start returns, the load as a whole must give null.
    int startResult;
  };
  // The first five cases break the lists or their targets, which the start rejects: offset 44 is
  // the first one past the 44-byte image, and a block of 8 bytes at 40 would end at 48. The others
  // have well-formed lists and fail only when the walk meets the object. A capacity of 100 words
  // at offset 4, for example, would need 404 bytes.
  std::vector<Case> cases = {
      {"pointer repair misaligned", MakeFile(node, {2}, {4}, {}), GARCHIVE_READ_FAILED},
      {"pointer repair outside", MakeFile(node, {44}, {4}, {}), GARCHIVE_READ_FAILED},
      {"pointer target outside", MakeFile(with(node, 0, 44), {0}, {4}, {}), GARCHIVE_READ_FAILED},
      {"class repair outside", MakeFile(node, {0}, {0xFFFFFFFCu}, {}), GARCHIVE_READ_FAILED},
      {"block outside", MakeFile(node, {0}, {4}, {{40, 8}}), GARCHIVE_READ_FAILED},
      {"root at no object start", MakeFile(with(node, 0, 8), {0}, {4}, {}), GARCHIVE_OK},
      {"root of an unregistered class", MakeFile(with(node, 1, 0x12345678u), {0}, {4}, {}), GARCHIVE_OK},
      {"root of class id 0", MakeFile(with(node, 1, 0), {0}, {4}, {}), GARCHIVE_OK},
      {"embedded-only class as object", MakeFile(with(node, 1, kManagerId), {0}, {4}, {}), GARCHIVE_OK},
      {"object past the image end", MakeFile({8, 0, kNodeId, 0}, {0}, {8}, {}), GARCHIVE_OK},
      {"unlisted pointer word", MakeFile(with(node, 4, 4), {0}, {4}, {}), GARCHIVE_OK},
      {"array size above capacity", MakeFile(with(with(node, 5, 3), 6, 2), {0}, {4}, {}), GARCHIVE_OK},
      {"array capacity without buffer", MakeFile(with(node, 6, 2), {0}, {4}, {}), GARCHIVE_OK},
      {"array beyond the image", MakeFile(with(with(with(node, 5, 1), 6, 100), 7, 4), {0, 28}, {4}, {}), GARCHIVE_OK},
      {"array beyond its block", MakeFile(with(with(with(node, 5, 2), 6, 2), 7, 4), {0, 28}, {4}, {{4, 4}}), GARCHIVE_OK},
      {"root null", MakeFile(with(node, 0, 0), {}, {4}, {}), GARCHIVE_OK},
  };
  // A chain deeper than a walk accepts: node i links to node i + 1.
  {
    // Two nodes more than the limit make the chain too deep while every pointer in it is valid, so
    // the depth alone causes the failure.
    const unsigned count = GArchive::kMaxDepth + 2;
    std::vector<uint32_t> image(1 + count * 10, 0);
    std::vector<uint32_t> pointers = {0}, classes;
    image[0] = 4;
    for (unsigned i = 0; i < count; ++i) {
      // Node i starts at word 1 + 10 * i, so node 0 is at byte 4 and node 1 at byte 44.
      const unsigned at = 1 + i * 10;
      image[at] = kNodeId;
      classes.push_back(at * 4);
      // The link is the node's fourth word and holds the byte offset of the next node. For node 0
      // word 4 gets 44, and offset 16 goes into the pointer list. The last node keeps a null link,
      // which is not listed.
      if (i + 1 < count) image[at + 3] = (at + 10) * 4, pointers.push_back((at + 3) * 4);
    }
    // The node image is 40 bytes: the chain packs them 40 apart.
    cases.push_back({"chain too deep", MakeFile(image, pointers, classes, {}), GARCHIVE_OK});
  }
  for (const Case& c : cases) {
    GLoadArchiveMemory memory;
    int started = 0;
    EXPECT_EQ(Load(c.bytes, memory, &started), nullptr) << c.name;
    EXPECT_EQ(started, c.startResult) << c.name;
    // Nodes built before the walk failed must be gone at once, and none may be left in the release
    // table, where a later release would reach it again.
    EXPECT_EQ(g_liveNodes, 0) << c.name;
    EXPECT_EQ(memory.GetReleaseCount(), 0u) << c.name;
  }
}

TEST_F(MemoryImageTest, DamagedImagesNeverCrashOrLeak) {
  // The graph has a child, a self link, an array and a string property, so the damage below
  // reaches the different kinds of data.
  Node* a = GMemNew<Node>(gmem, "", 0, "");
  a->next = GMemNew<Node>(gmem, "", 0, "");
  a->next->weak = a->next;
  a->words.push_back(1);
  a->properties = static_cast<PropertyCollection*>(CUserDataRegistry::Create(ClassId::PropertyCollection));
  a->properties->SetProperty("s", GVariant("text"));
  const auto bytes = BuildImageOf(a);
  a->next->weak = nullptr;
  a->Release();
  ASSERT_FALSE(bytes.empty());
  // Each shorter length is tried, from nothing up to one byte missing. Every part of the file is
  // needed, so none of them may load.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + cut);
    GLoadArchiveMemory memory;
    EXPECT_EQ(Load(truncated, memory), nullptr) << "cut at " << cut;
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    // The masks flip the lowest bit, the highest bit or the whole byte. None is zero, so the byte
    // really changes each time.
    for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= flip;
      GLoadArchiveMemory memory;
      // Damage may go unnoticed, for instance in a plain value, so both outcomes are accepted.
      // What counts is that the load ends and that the live count returns to zero.
      Node* loaded = Load(damaged, memory);
      if (loaded) {
        // Break the self link a damaged image may still carry.
        for (Node* n = loaded; n; n = n->next) n->weak = nullptr;
      }
      // The release comes after the links are cleared, because it destroys the nodes that the loop
      // visits.
      memory.ReleaseMemory();
    }
  }
}

TEST_F(MemoryImageTest, RegistryAnswersByClassId) {
  CSerializationRegistry* r = CSerializationRegistry::GetInstance();
  EXPECT_FALSE(r->IsRegistered(0xDEADBEEFu));
  // An unknown id is answered with zero, so a caller can ask without checking first.
  EXPECT_EQ(r->GetVTable(0xDEADBEEFu), 0u);
  EXPECT_EQ(r->GetSizeOf(0xDEADBEEFu), 0u);
  EXPECT_NE(r->GetVTable(kNodeId), 0u);
  EXPECT_EQ(r->GetSizeOf(ClassId::PropertyCollection), 20u);
  CGrowableArray<unsigned> ids;
  ids.push_back(42);
  r->GetRegisteredIds(ids);
  ASSERT_GE(ids.size(), 3u);
  // The strict comparison demands rising order and also rules out duplicates.
  for (unsigned i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]);
  r->Register(0x7E57A0FFu, 8, nullptr);
  EXPECT_TRUE(r->IsRegistered(0x7E57A0FFu));
  r->Unregister(0x7E57A0FFu);
  // Removing an id that is no longer there has to be harmless. The id is also gone again for the
  // tests that follow.
  r->Unregister(0x7E57A0FFu);
  EXPECT_FALSE(r->IsRegistered(0x7E57A0FFu));
}

TEST_F(MemoryImageTest, ClassIdIsWrittenWhenTheLastOpenEntryCloses) {
  // An object walked while already open (a nested visit of itself) gets its
  // id only when the outer visit ends.
  GArchive archive("");
  Node n;
  EXPECT_EQ(archive.InternalStartClassSerialization(&n, 0, kNodeId, kNodeId), 0u);
  archive.InternalStartClassSerialization(&n, 0, kNodeId, kNodeId);
  // Two starts need two ends. The first end closes the nested visit and reports false, the second
  // closes the outer one and reports true.
  EXPECT_FALSE(archive.InternalEndClassSerialization(&n));
  EXPECT_TRUE(archive.InternalEndClassSerialization(&n));
  EXPECT_FALSE(archive.InternalEndClassSerialization(&n)) << "no longer open";
}

TEST_F(MemoryImageTest, ClassIdsFollowTheImageByteOrder) {
  Node* n = GMemNew<Node>(gmem, "", 0, "");
  struct Case {
    const char* name;
    // In these settings 0 stands for little-endian and 1 for big-endian. When the two differ, the
    // class id is stored with its bytes reversed.
    uint32_t image, host;
    uint32_t expectedWord;
  };
  const Case cases[] = {
      {"same order", 0, 0, kNodeId},
      {"big-endian image on a little-endian host", 1, 0, 0x01A0577Eu},
  };
  for (const Case& c : cases) {
    GArchive writer("");
    // The orders must be set before the image is built, as the ids are written during that step.
    writer.SetByteOrders(c.image, c.host);
    CGrowableArray<uint8_t> file;
    ASSERT_TRUE(writer.BuildImage(n, file)) << c.name;
    const auto bytes = ToVector(file);
    // The header takes 32 bytes and the root pointer another 4, so the node's class id is at byte
    // 36.
    EXPECT_EQ(ReadLe32(bytes, 32 + 4), c.expectedWord) << c.name << ": the root's first word";
    EXPECT_EQ(ReadLe32(bytes, 0), ClassId::GArchive) << c.name << ": the header stays as read";
    // Another archive handed the bookkeeping writes in the same order.
    GArchive part("");
    writer.CopyResourcesTo(&part);
    EXPECT_EQ(part.GetImageByteOrder(), c.image) << c.name;
    EXPECT_EQ(part.GetHostByteOrder(), c.host) << c.name;
    GLoadArchiveMemory memory;
    // With equal orders the image loads. The reversed id is not registered, so the walk finds no
    // class for the root and gives null.
    EXPECT_EQ(Load(bytes, memory) != nullptr, c.image == c.host) << c.name << ": a reversed id names no class";
    memory.ReleaseMemory();
  }
  n->Release();
}

TEST_F(MemoryImageTest, PointerTagsNamePlacesInsideBlocks) {
  Node* n = GMemNew<Node>(gmem, "", 0, "");
  n->words.reserve(16);
  for (uint32_t i = 0; i < 16; ++i) n->words.push_back(i);
  // The tag checks below count on a buffer of exactly 16 words, 64 bytes, so a different growth
  // rule must stop the test here.
  ASSERT_EQ(n->words.capacity(), 16u);
  GArchive writer("");
  CGrowableArray<uint8_t> file;
  ASSERT_TRUE(writer.BuildImage(n, file));
  const uint32_t* words = n->words.data();
  const uint32_t block = writer.FindPointerTag(words, 16, 4);
  ASSERT_NE(block & 0x80000000u, 0u) << "the 64-byte buffer has a tag";
  // The address is four words into the buffer, 16 bytes, and asks for one word of 4 bytes. It gets
  // a tag of its own, whose record names the buffer's tag as the enclosing one.
  const uint32_t inside = writer.FindPointerTag(words + 4, 1, 4);
  ASSERT_NE(inside & 0x80000000u, 0u);
  EXPECT_NE(inside, block);
  const GArchive::SPointerTag* record = writer.GetPointerTag(inside);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->offset, 16u);
  EXPECT_EQ(record->size, 4u);
  EXPECT_EQ(record->enclosingTag, block);
  EXPECT_EQ(record->owner, &writer);
  EXPECT_EQ(writer.FindPointerTag(words + 4, 1, 4), inside) << "asked again, the same tag";
  struct Case {
    const char* name;
    const void* address;
    unsigned count;
    uint32_t expected;
  };
  // The cast gives the address of the Object part, the one under which the walk knows the node.
  const uint32_t nodeTag = writer.FindPointerTag(static_cast<Object*>(n), 1, 40);
  // Null has a reserved tag of its own, while 0 means that no tag fits. Seventeen words would need
  // 68 of the buffer's 64 bytes, and words + 16 is the address just past its end.
  const Case cases[] = {
      {"null", nullptr, 1, 0x80000000u},
      {"the block itself", words, 16, block},
      {"more than the block holds", words, 17, 0},
      {"past every block", words + 16, 1, 0},
      {"the object walked", static_cast<Object*>(n), 1, nodeTag},
  };
  EXPECT_NE(nodeTag, 0u) << "objects laid out get tags";
  // The node is asked for with 4 bytes here instead of 40 and still gives the same tag, because a
  // smaller request at the start of a block names that block.
  for (const Case& c : cases) EXPECT_EQ(writer.FindPointerTag(c.address, c.count, 4), c.expected) << c.name;
  n->Release();
}

TEST_F(MemoryImageTest, MergedArchivesHandTheirRecordsOver) {
  Node* n = GMemNew<Node>(gmem, "", 0, "");
  n->words.push_back(5);
  GArchive whole(""), part("");
  // From here on both archives use the same records, so what the part writes can be looked up
  // through the whole. This has to come before the image is built.
  whole.CopyResourcesTo(&part);
  CGrowableArray<uint8_t> file;
  ASSERT_TRUE(part.BuildImage(n, file));
  // This is a reference to the live list, so the checks after the merge see the changed records.
  const auto& records = whole.GetClassIdRecords();
  ASSERT_EQ(records.size(), 1u) << "the shared bookkeeping sees the part's object";
  EXPECT_EQ(records[0].owner, &part);
  // The start, and the buffer's offset below, are copied out first because the merge changes the
  // records in place.
  const uint32_t start = records[0].start;
  const uint32_t buffer = whole.FindPointerTag(n->words.data(), 1, 4);
  const uint32_t bufferOffset = whole.GetPointerTag(buffer)->offset;
  // The merge makes the whole the owner of the part's records, moves their positions by 64 bytes
  // and puts the given tag in as the enclosing one of the part's buffer. The buffer's own tag
  // stays valid for lookups.
  whole.MergeArchive(&part, &whole, 64, 0, 0x80000007u);
  EXPECT_EQ(records[0].owner, &whole);
  EXPECT_EQ(records[0].start, start + 64);
  const GArchive::SPointerTag* moved = whole.GetPointerTag(buffer);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->owner, &whole);
  EXPECT_EQ(moved->offset, bufferOffset + 64);
  EXPECT_EQ(moved->enclosingTag, 0x80000007u);
  EXPECT_EQ(whole.GetPointerTag(0x80000000u)->owner, nullptr) << "the null entry stays";
  n->Release();
}

class MemoryImageFileTest : public MemoryImageTest {
 protected:
  // The base setup runs first, then a directory of its own is made for the test. mkdtemp replaces
  // the X characters in place, so the template must be a writable array.
  void SetUp() override {
    MemoryImageTest::SetUp();
    char tmpl[] = "/tmp/orv_img_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    m_fs.Initialize();
  }
  // Teardown goes in reverse order: the file system first, then the directory, and the base check
  // for live nodes last. Clearing the current file system keeps a pointer to m_fs from outlasting
  // the fixture.
  void TearDown() override {
    m_fs.Destroy();
    SetCurrentFileSystem(nullptr);
    (void)system(("rm -rf '" + m_dir + "'").c_str());
    MemoryImageTest::TearDown();
  }
  std::string m_dir;
  CPCFileSystem m_fs;
};

TEST_F(MemoryImageFileTest, StartLoadReadsTheBinOfAnyExtension) {
  Node* n = GMemNew<Node>(gmem, "", 0, "");
  n->value = 77;
  const auto bytes = BuildImageOf(n);
  n->Release();
  FILE* f = ::fopen((m_dir + "/level.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ::fwrite(bytes.data(), 1, bytes.size(), f);
  ::fclose(f);
  // Only level.bin exists. Another extension, no extension and different letter case must all lead
  // to it.
  for (const char* name : {"level.res", "level", "LEVEL.BIN", "level.dds"}) {
    GLoadArchiveMemory memory;
    GArchive archive("");
    ASSERT_EQ(archive.StartLoad((m_dir + "/" + name).c_str(), memory), GARCHIVE_OK) << name;
    Node* loaded = archive.LoadRootObject<Node>();
    archive.EndLoad();
    ASSERT_NE(loaded, nullptr) << name;
    EXPECT_EQ(loaded->value, 77u);
    memory.ReleaseMemory();
  }
  GLoadArchiveMemory memory;
  GArchive archive("");
  // When no such file exists the start reports that it cannot open it, a different code from the
  // one for data that is too short.
  EXPECT_EQ(archive.StartLoad((m_dir + "/missing.bin").c_str(), memory), GARCHIVE_CANNOT_OPEN);
}

}  // namespace

}  // namespace imagetest
