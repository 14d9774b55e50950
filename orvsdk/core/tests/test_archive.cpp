// The "GARCHIVE" stream archive: framing, shared and cyclic graphs, base
// parts, skipping, error codes and damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orv/Report.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

using namespace ORV;
using namespace archivetest;
using Bytes = std::vector<uint8_t>;

namespace {

// The bare framing example: one record with an 8-byte body.
constexpr uint32_t kExampleId = 0x9481346Du;
// Has no base part and no link, so its record body is just the two numbers, 8 bytes, and the whole
// archive can be compared byte by byte.
struct EightBytes : Object {
  unsigned GetClassId() const override { return kExampleId; }
  SerializeResult Save(ArchiveStream& s) const {
    s << uint32_t(0x01020304) << uint32_t(0x05060708);
    return {kExampleId, 0, nullptr};
  }
  SerializeResult Load(ArchiveStream& s, unsigned) {
    s >> a >> b;
    return {kExampleId, 0, nullptr};
  }
  uint32_t a = 0, b = 0;
};

class ArchiveTest : public ::testing::Test {
 protected:
  // The registry is one per process, so what is registered here outlasts the suite. A test that
  // removes one of these classes has to put it back.
  static void SetUpTestSuite() { RegisterTestTypes(); }

  template <class T>
  static T* New() {
    // A new object starts with one reference, which the test gives back with Release.
    return GMemNew<T>(gmem, "", 0, "");
  }

  // Saves with the given options; each object through SaveDynamic.
  static Bytes SaveObjects(const std::vector<const Node*>& objects, uint32_t options = 0x1F, bool seekable = true) {
    // The option bits switch tags, sizes and base class ids one by one. For example, 0x13 (1 + 2 +
    // 0x10) writes both kinds of tags and the base class ids but neither kind of size.
    Archive archive;
    Archive::Config& c = archive.GetConfig();
    c.m_bRecordTags = options & 0x01;
    c.m_bBaseRecordTags = options & 0x02;
    c.m_bRecordSizes = options & 0x04;
    c.m_bBaseRecordSizes = options & 0x08;
    c.m_bBaseClassIds = options & 0x10;
    MemoryOutput out(seekable);
    EXPECT_EQ(archive.BeginSave(out), eARCHIVE_OK);
    // The single results are not checked here, because a failed save sticks and EndSave reports
    // it. A null entry is allowed and becomes a null record.
    for (const Node* n : objects) archive.SaveObject(n, kNodeId);
    EXPECT_EQ(archive.EndSave(), eARCHIVE_OK);
    return out.data;
  }
};

// For the framing fields, which are stored high byte first. The caller makes sure that four bytes
// exist from the given offset.
uint32_t BE32(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

}  // namespace

TEST_F(ArchiveTest, OneEightByteRecordIsTheDocumentedFiftyOneBytes) {
  // The assertion needs the id to be free, so the Unregister at the end is what lets this test run
  // twice in one process.
  ASSERT_TRUE(TypeRegistry::Instance().Register(MakeCountedTypeInfo<EightBytes>(kExampleId, 1)));
  EightBytes* object = New<EightBytes>();
  for (bool seekable : {true, false}) {
    Archive archive;
    MemoryOutput out(seekable);
    archive.BeginSave(out);
    archive.SaveObject(object, kExampleId);
    EXPECT_EQ(archive.EndSave(), eARCHIVE_OK);
    // File header, 24 bytes: signature, version 1 at 8, options at 12, record count at 20. Record
    // header, 16 bytes: tag and version at 24, class id at 28, body size 8 at 32, body offset 0x28
    // = 40 at 36. The body fills 40 to 47 and "EOA" ends the file: 24 + 16 + 8 + 3 = 51. Framing
    // numbers are high byte first, while the body's numbers are low byte first.
    Bytes expected = {0x47, 0x41, 0x52, 0x43, 0x48, 0x49, 0x56, 0x45, 0, 0, 0, 1, 0, 0, 0, 0x1F, 0, 0, 0, 0,
                      0,    0,    0,    1,    0x5B, 0x2A, 0x5D, 0x01, 0x94, 0x81, 0x34, 0x6D, 0, 0, 0, 8,
                      0,    0,    0,    0x28, 4,    3,    2,    1,    8,    7,    6,    5,    0x45, 0x4F, 0x41};
    if (!seekable) {
      // Nothing can be patched: the size stays unknown and the count 0.
      for (int i = 32; i < 36; ++i) expected[i] = 0xFF;
      expected[23] = 0;
    }
    EXPECT_EQ(out.data, expected) << "seekable " << seekable;

    MemoryInputStream in(out.data.data(), static_cast<unsigned>(out.data.size()));
    Archive reader;
    ASSERT_EQ(reader.BeginLoad(in), eARCHIVE_OK);
    EightBytes* loaded = nullptr;
    // On the second pass the size is all 0xFF and the count is 0, and the record must load all the
    // same.
    EXPECT_EQ(reader.LoadObject(loaded, kExampleId), eARCHIVE_OK);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->a, 0x01020304u);
    EXPECT_EQ(loaded->b, 0x05060708u);
    // Reaching the end record has a result of its own, so a complete LoadAll answers eARCHIVE_END
    // and not eARCHIVE_OK.
    EXPECT_EQ(reader.LoadAll(), eARCHIVE_END);
  }
  object->Release();
  TypeRegistry::Instance().Unregister(kExampleId);
}

TEST_F(ArchiveTest, SharedObjectIsWrittenOnceAndHandedOutTwice) {
  Node* node = New<Node>();
  node->value = 42;
  const Bytes bytes = SaveObjects({node, node});
  // The second record is a 16-byte header repeating the first one's start.
  const size_t end = bytes.size() - 3;
  const size_t second = end - 16;
  EXPECT_EQ(bytes[second], '[');
  // Bytes 12 to 15 of a record header hold the offset of the body. Both headers say 40, which ties
  // the second record to the first one's object.
  EXPECT_EQ(BE32(bytes, second + 12), BE32(bytes, 24 + 12));
  // Neither the record of the null link nor the repeat adds to this count.
  EXPECT_EQ(BE32(bytes, 20), 2u);  // the node and its Object base record

  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  Archive reader;
  ASSERT_EQ(reader.BeginLoad(in), eARCHIVE_OK);
  Node *a = nullptr, *b = nullptr;
  reader.LoadObject(a, kNodeId);
  reader.LoadObject(b, kNodeId);
  ASSERT_EQ(reader.GetLastResult(), eARCHIVE_OK);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->value, 42);
  a->AddRef();     // keep it beyond the archive
  reader.Clear();  // drops the archive's creation reference
  // LoadObject adds no reference, even when it hands the object out twice. The count goes from 1
  // at creation to 2 by AddRef and back to 1 by Clear.
  EXPECT_EQ(a->GetRefCounter(), 1);
  a->Release();
  node->Release();
}

TEST_F(ArchiveTest, CyclesAndBasePartsSurviveEveryOptionSet) {
  // Among these sets, 0x05 gives tags and sizes to object records but not to base records, and
  // 0x13 has tags and base class ids without sizes.
  for (uint32_t options : {0x1Fu, 0x00u, 0x01u, 0x05u, 0x13u}) {
    Node* first = New<Node>();
    Multi* second = New<Multi>();
    first->value = 1;
    second->value = 2;
    second->tag = 0xBEEF;
    first->link = second;
    // Saving first writes second inside its body, and second's link leads back to first. On
    // loading, that link is met while first is still being read, so the reader must know an object
    // before its Load has returned.
    second->link = first;
    const Bytes bytes = SaveObjects({first}, options);

    for (bool seekable : {true, false}) {
      MemoryInputStream memory(bytes.data(), static_cast<unsigned>(bytes.size()));
      PipeInput pipe(bytes);
      // The cast gives both branches the type InputStream. Two different derived stream classes
      // would have no common type for the conditional.
      InputStream& in = seekable ? static_cast<InputStream&>(memory) : pipe;
      Archive reader;
      ASSERT_EQ(reader.BeginLoad(in), eARCHIVE_OK);
      Node* a = nullptr;
      ASSERT_EQ(reader.LoadObject(a, kNodeId), eARCHIVE_OK) << options;
      ASSERT_NE(a, nullptr);
      ASSERT_NE(a->link, nullptr);
      EXPECT_EQ(a->value, 1);
      EXPECT_EQ(a->link->value, 2);
      EXPECT_EQ(a->link->link, a) << "options " << options;
      // The link was saved through a Node pointer, yet the record carries the object's real class,
      // so a Multi is created and its tag comes back too.
      Multi* m = dynamic_cast<Multi*>(a->link);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->tag, 0xBEEF);
      EXPECT_EQ(reader.LoadAll(), eARCHIVE_END);
      // The end stops the reader just as an error does, and Clear makes it usable again. The
      // loaded objects are not touched after Clear, because the test took no references.
      EXPECT_FALSE(reader.CanContinue());
      EXPECT_EQ(reader.GetFlags(), eARCHIVE_END);
      reader.Clear();
      EXPECT_TRUE(reader.CanContinue());
    }
    // Links hold no references, so the cycle keeps nothing alive and each object needs its own
    // Release.
    first->Release();
    second->Release();
  }
}

TEST_F(ArchiveTest, UntaggedNullAndEndRecordsAndVersionByte) {
  Node* node = New<Node>();
  node->value = 5;
  const Bytes bytes = SaveObjects({nullptr, node}, 0x00);
  EXPECT_EQ(BE32(bytes, 12), 0u);
  // Without tags a record begins with its version byte. Version 0 is never registered, so a
  // leading 0 can announce a special record: "[0]" for null here, "EOA" for the end below.
  EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 28), (Bytes{0x00, 0x5B, 0x30, 0x5D}));
  EXPECT_EQ(bytes[28], 1);  // the untagged node record starts with its version
  EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0x00, 0x45, 0x4F, 0x41}));

  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  Archive reader;
  ASSERT_EQ(reader.BeginLoad(in), eARCHIVE_OK);
  Node* n = New<Node>();
  // Loading overwrites the pointer without releasing the object it pointed to, so a second pointer
  // is needed to release it.
  Node* held = n;
  reader.LoadObject(n, kNodeId);
  EXPECT_EQ(n, nullptr);  // the null record
  held->Release();
  reader.LoadObject(n, kNodeId);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value, 5);
  node->Release();
}

TEST_F(ArchiveTest, SharedObjectThroughItsBaseClassesAndAMissingInterface) {
  Multi* multi = New<Multi>();
  multi->tag = 7;
  const Bytes bytes = SaveObjects({multi, multi, multi});
  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  Archive reader;
  ASSERT_EQ(reader.BeginLoad(in), eARCHIVE_OK);
  Node* asNode = nullptr;
  reader.LoadObject(asNode, kNodeId);
  void* tagged = nullptr;
  // The second record repeats the same object, but it is asked for as Tagged. What is stored in
  // the void pointer is the address of the Tagged part.
  reader.LoadDynamic(&tagged, kTaggedId);
  ASSERT_EQ(reader.GetLastResult(), eARCHIVE_OK);
  Multi* object = dynamic_cast<Multi*>(asNode);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(tagged, static_cast<void*>(static_cast<Tagged*>(object)));
  // Tagged lies behind Node within Multi, so the two addresses differ. For this reason the void
  // pointer may be cast back to Tagged, the class it was asked for, but not to Multi.
  EXPECT_NE(tagged, static_cast<void*>(object));
  EXPECT_EQ(static_cast<Tagged*>(tagged)->tag, 7);
  void* none = nullptr;
  // The third record is readable, but a Multi has no Sized part to hand out.
  EXPECT_EQ(reader.LoadDynamic(&none, kSizedId), eARCHIVE_NO_SUCH_INTERFACE);
  multi->Release();
}

TEST_F(ArchiveTest, LeafWritesOnlyItsBaseRecord) {
  Leaf* leaf = New<Leaf>();
  leaf->value = 9;
  const Bytes bytes = SaveObjects({leaf});
  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  Archive reader;
  ASSERT_EQ(reader.BeginLoad(in), eARCHIVE_OK);
  Node* n = nullptr;
  reader.LoadObject(n, kNodeId);
  ASSERT_EQ(reader.GetLastResult(), eARCHIVE_OK);
  // The record's own class id decides what is created, so a Leaf comes back although its value is
  // stored in the Node part.
  ASSERT_NE(dynamic_cast<Leaf*>(n), nullptr);
  EXPECT_EQ(n->value, 9);
  leaf->Release();
}

TEST_F(ArchiveTest, SkipObjectsAndLoadingASkippedBodyLater) {
  Node* node = New<Node>();
  node->value = 3;
  const Bytes bytes = SaveObjects({node, node});
  // The end record is the 3-byte tag "EOA".
  const size_t endRecord = bytes.size() - 3;

  {  // Skipping both: the first body is skipped, the repeat is only a header.
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    Archive reader;
    reader.BeginLoad(in);
    // The count is of root records. The base record and the null link inside the first body are
    // passed over together with it.
    EXPECT_EQ(reader.SkipObjects(2), eARCHIVE_OK);
    EXPECT_EQ(in.GetPosition(), endRecord);
    EXPECT_EQ(reader.GetStream().GetStreamPos(), endRecord);
    EXPECT_EQ(reader.LoadAll(), eARCHIVE_END);
  }
  {  // The repeat refers back to the skipped body: read there, then resume.
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    Archive reader;
    reader.BeginLoad(in);
    reader.SkipObjects(1);
    Node* n = nullptr;
    EXPECT_EQ(reader.LoadObject(n, kNodeId), eARCHIVE_OK);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->value, 3);
    EXPECT_EQ(reader.LoadAll(), eARCHIVE_END);
  }
  {  // The same without seeking is refused.
    PipeInput in(bytes);
    Archive reader;
    reader.BeginLoad(in);
    reader.SkipObjects(1);
    Node* n = nullptr;
    EXPECT_EQ(reader.LoadObject(n, kNodeId), eARCHIVE_SEEK_REQUIRED);
  }
  {  // Without sizes nothing can be skipped.
    // 0x03 turns on the two kinds of tags and leaves out both kinds of sizes.
    const Bytes unsized = SaveObjects({node}, 0x03);
    MemoryInputStream in(unsized.data(), static_cast<unsigned>(unsized.size()));
    Archive reader;
    reader.BeginLoad(in);
    EXPECT_EQ(reader.SkipObjects(1), eARCHIVE_SIZE_REQUIRED);
  }
  node->Release();
}

TEST_F(ArchiveTest, HeaderErrors) {
  Node* node = New<Node>();
  const Bytes good = SaveObjects({node});
  node->Release();
  for (size_t i = 0; i < 8; ++i) {
    Bytes bad = good;
    // Flipping 0x20 changes the case of a letter, for example 'G' (0x47) to 'g' (0x67), so this
    // also shows that the signature is compared by exact case.
    bad[i] ^= 0x20;
    MemoryInputStream in(bad.data(), static_cast<unsigned>(bad.size()));
    Archive reader;
    EXPECT_EQ(reader.BeginLoad(in), eARCHIVE_BAD_SIGNATURE) << i;
    EXPECT_EQ(reader.LoadAll(), eARCHIVE_BAD_SIGNATURE);
  }
  Bytes version2 = good;
  // The version takes bytes 8 to 11, high byte first, so byte 11 alone turns 1 into 2.
  version2[11] = 2;
  MemoryInputStream in(version2.data(), static_cast<unsigned>(version2.size()));
  Archive reader;
  EXPECT_EQ(reader.BeginLoad(in), eARCHIVE_BAD_VERSION);
}

TEST_F(ArchiveTest, RecordErrorCodes) {
  Node* node = New<Node>();
  node->value = 1;
  const Bytes good = SaveObjects({node});
  node->Release();
  // Offsets: 24 node header "[*]", 40 Object base header "[B]".
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    eArchiveResult expected;
  };
  // Each case changes one byte of a good archive. Byte 28 begins the node's class id, 35 is the
  // low byte of its size and 39 the low byte of its body offset: 0x30 there says 48, while the
  // header ends at 40. Byte 44 begins the class id of the base record.
  const Case cases[] = {
      {"unknown tag", 24, 'X', eARCHIVE_BAD_RECORD},
      {"unregistered class", 28, 0x00, eARCHIVE_UNREGISTERED_CLASS},
      {"base tag where an object belongs", 25, 'B', eARCHIVE_UNEXPECTED_BASE},
      {"object tag where a base belongs", 41, '*', eARCHIVE_UNEXPECTED_OBJECT},
      {"null where a base belongs", 41, '0', eARCHIVE_NULL_NOT_ALLOWED},
      {"base of another class", 44, 0x00, eARCHIVE_CLASS_ID_MISMATCH},
      {"body starting beyond the header", 39, 0x30, eARCHIVE_BAD_RECORD},
      {"size larger than the body", 35, 0x40, eARCHIVE_RECORD_UNDERREAD},
      {"size smaller than the body", 35, 0x01, eARCHIVE_RECORD_OVERREAD},
      {"unsupported version", 27, 2, eARCHIVE_UNSUPPORTED_STREAM_VERSION},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    bad[c.at] = c.value;
    MemoryInputStream in(bad.data(), static_cast<unsigned>(bad.size()));
    Archive reader;
    // The changed bytes all lie at 24 or later, so the file header still reads well and the error
    // comes from the record.
    ASSERT_EQ(reader.BeginLoad(in), eARCHIVE_OK);
    EXPECT_EQ(reader.LoadAll(), c.expected) << c.what;
    // Sticky: nothing more is read.
    const unsigned pos = in.GetPosition();
    void* p = nullptr;
    EXPECT_EQ(reader.LoadDynamic(&p, kNodeId), c.expected);
    EXPECT_EQ(in.GetPosition(), pos);
  }

  // The end record where a base record belongs.
  Bytes endAsBase(good.begin(), good.begin() + 40);
  endAsBase.insert(endAsBase.end(), {'E', 'O', 'A'});
  MemoryInputStream in(endAsBase.data(), static_cast<unsigned>(endAsBase.size()));
  Archive reader;
  reader.BeginLoad(in);
  void* p = nullptr;
  EXPECT_EQ(reader.LoadDynamic(&p, kNodeId), eARCHIVE_UNEXPECTED_END);
}

namespace {
std::string g_reports;
// Appends, so that several reports from one call are all kept. Tests clear the string before the
// call they look at.
void KeepReport(const char* text) { g_reports += text; }
}  // namespace

TEST_F(ArchiveTest, ResultsOfLoadAndSaveFunctions) {
  Sized* sized = New<Sized>();
  struct Case {
    unsigned write, read, code;
    eArchiveResult save, load;
  };
  // The code is what the Save or Load function answers: 0 is success, 1 an unsupported version and
  // 2 any other failure. In the second row 4 bytes are written and 2 read, so 2 are left over; in
  // the third, reading 6 runs past the record's 4.
  const Case cases[] = {
      {4, 4, 0, eARCHIVE_OK, eARCHIVE_END},
      {4, 2, 0, eARCHIVE_OK, eARCHIVE_RECORD_UNDERREAD},
      {4, 6, 0, eARCHIVE_OK, eARCHIVE_RECORD_OVERREAD},
      {4, 4, 1, eARCHIVE_UNSUPPORTED_STREAM_VERSION, eARCHIVE_UNSUPPORTED_STREAM_VERSION},
      {4, 4, 2, eARCHIVE_SAVE_FAILED, eARCHIVE_LOAD_FAILED},
  };
  for (const Case& c : cases) {
    g_sizedWrite = c.write;
    g_sizedRead = c.read;
    g_sizedCode = 0;
    Archive archive;
    MemoryOutput out;
    archive.BeginSave(out);
    g_sizedCode = c.code;
    g_reports.clear();
    ReportHandler old = SetReportHandler(&KeepReport);
    archive.SaveObject(sized, kSizedId);
    // The old handler returns right after the call, so later reports do not end up in g_reports.
    SetReportHandler(old);
    EXPECT_EQ(archive.EndSave(), c.save);
    if (c.code == 1) {
      // The report names the function that answered.
      EXPECT_NE(g_reports.find("Save function returned UNSUPPORTED STREAM VERSION"), std::string::npos) << g_reports;
    }
    // A failed save leaves nothing fit for the load half of the case, so the bytes are written
    // again with code 0 and the code is set back just before loading.
    if (c.save != eARCHIVE_OK) {
      // Write a good archive to read with the failing load function.
      g_sizedCode = 0;
      out.data.clear();
      // Clearing out.data does not reset that stream's write position, so the second save needs a
      // new output that starts at 0.
      MemoryOutput fresh;
      // The same Archive is used again after its failed save, so BeginSave has to start without
      // the earlier error.
      archive.BeginSave(fresh);
      archive.SaveObject(sized, kSizedId);
      archive.EndSave();
      out.data = fresh.data;
      g_sizedCode = c.code;
    }
    MemoryInputStream in(out.data.data(), static_cast<unsigned>(out.data.size()));
    Archive reader;
    reader.BeginLoad(in);
    g_reports.clear();
    old = SetReportHandler(&KeepReport);
    EXPECT_EQ(reader.LoadAll(), c.load) << c.write << " " << c.read << " " << c.code;
    SetReportHandler(old);
    if (c.code == 1) {
      EXPECT_NE(g_reports.find("Load function returned UNSUPPORTED STREAM VERSION"), std::string::npos) << g_reports;
    }
  }
  // These settings are shared by the whole test program, so the defaults are put back for whatever
  // test runs next.
  g_sizedWrite = g_sizedRead = 4;
  g_sizedCode = 0;
  sized->Release();

  // Saving an object whose class is not registered.
  Archive archive;
  MemoryOutput out;
  archive.BeginSave(out);
  Object* bare = New<Node>();
  // Node itself is registered. It is the id passed in that has no entry, and that is enough to
  // refuse the save.
  EXPECT_EQ(archive.SaveDynamic(bare, 0x7E57FFFFu, bare), eARCHIVE_UNREGISTERED_CLASS);
  bare->Release();
}

TEST_F(ArchiveTest, UnregisteringAClassMakesItsRecordsUnreadable) {
  Node* node = New<Node>();
  const Bytes bytes = SaveObjects({node});
  node->Release();
  // Node stays registered, but its Load needs the Object base part. The failure inside the body
  // becomes the result of the whole load.
  TypeRegistry::Instance().Unregister(ClassId::Object);
  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  Archive reader;
  reader.BeginLoad(in);
  EXPECT_EQ(reader.LoadAll(), eARCHIVE_UNREGISTERED_CLASS);
  // Puts Object back for the tests that follow. UserData is still registered, and registering it
  // again has no effect.
  RegisterCoreArchiveTypes();
}

TEST_F(ArchiveTest, ManagerRoundTripTakesReferences) {
  NodeManager manager;
  Node* a = New<Node>();
  Node* b = New<Node>();
  a->value = 1;
  b->value = 2;
  manager.Add(a);
  manager.Add(b);
  manager.Add(a);
  // The manager took a reference with each Add, so after these releases it alone keeps the nodes:
  // two references on a, one on b.
  a->Release();
  b->Release();

  Archive archive;
  MemoryOutput out;
  archive.BeginSave(out);
  archive.SaveDynamic(&manager, kNodeManagerId, &manager);
  ASSERT_EQ(archive.EndSave(), eARCHIVE_OK);

  MemoryInputStream in(out.data.data(), static_cast<unsigned>(out.data.size()));
  Archive reader;
  ASSERT_EQ(reader.BeginLoad(in), eARCHIVE_OK);
  NodeManager* loaded = nullptr;
  ASSERT_EQ(reader.LoadObject(loaded, kNodeManagerId), eARCHIVE_OK);
  reader.EndLoad();
  reader.Clear();  // a manager handed out is the caller's
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetSize(), 3u);
  EXPECT_EQ(loaded->GetAt(0), loaded->GetAt(2));
  EXPECT_EQ(loaded->GetAt(0)->value, 1);
  EXPECT_EQ(loaded->GetAt(1)->value, 2);
  // The node sits in slots 0 and 2 and has one reference for each. The reader's creation reference
  // is already gone through Clear.
  EXPECT_EQ(loaded->GetAt(0)->GetRefCounter(), 2);
  EXPECT_EQ(loaded->GetAt(1)->GetRefCounter(), 1);
  // A manager is not a counted object, so its owner deletes it instead of calling Release.
  GMemDelete(gmem, loaded);

  // A manager that nobody took is destroyed by Clear.
  MemoryInputStream again(out.data.data(), static_cast<unsigned>(out.data.size()));
  Archive other;
  other.BeginLoad(again);
  EXPECT_EQ(other.LoadAll(), eARCHIVE_END);
}

TEST_F(ArchiveTest, ContextsAreHeldUntilClear) {
  ArchiveStreamContext* context = New<ArchiveStreamContext>();
  Archive archive;
  archive.SetContext(context, 0x58C04AA3u);
  // One reference is the test's own from creation, the other is the archive's.
  EXPECT_EQ(context->GetRefCounter(), 2);
  // A context set on the archive is also found through its stream, which is what Save and Load
  // functions are given.
  EXPECT_EQ(archive.GetStream().GetContext(0x58C04AA3u), context);
  archive.SetContext(context, 0x58C04AA3u);  // replacing keeps one reference
  EXPECT_EQ(context->GetRefCounter(), 2);
  EXPECT_EQ(archive.GetContext(1), nullptr);
  archive.Clear();
  EXPECT_EQ(context->GetRefCounter(), 1);
  EXPECT_EQ(archive.GetContext(0x58C04AA3u), nullptr);
  context->Release();
}

TEST(TypeRegistry, FirstRegistrationStaysAndLookupsMissCleanly) {
  // A registry of its own, so these entries do not reach the process-wide one.
  TypeRegistry registry;
  EXPECT_EQ(registry.FindTypeInfo(5), nullptr);
  TypeInfo a = MakeManagerTypeInfo<NodeManager, 0x100u>();
  TypeInfo b = a;
  b.version = 2;
  EXPECT_TRUE(registry.Register(a));
  // The id 0x100 is taken, so version 2 is refused and the entry keeps version 1, as the lookup
  // below confirms.
  EXPECT_FALSE(registry.Register(b));
  b.classId = 0x50;
  EXPECT_TRUE(registry.Register(b));
  b.classId = 0x60;
  b.version = 0;
  EXPECT_FALSE(registry.Register(b));  // 0 cannot be a record version
  ASSERT_NE(registry.FindTypeInfo(0x100), nullptr);
  EXPECT_EQ(registry.FindTypeInfo(0x100)->version, 1u);
  // The registry holds 0x50 and 0x100 here. 0x10 lies below both and 0x200 above both, so the
  // search is tried past either end.
  EXPECT_EQ(registry.FindTypeInfo(0x10), nullptr);
  EXPECT_EQ(registry.FindTypeInfo(0x200), nullptr);
  registry.Unregister(0x50);
  EXPECT_EQ(registry.FindTypeInfo(0x50), nullptr);
  EXPECT_EQ(registry.GetNumTypes(), 1u);

  TypeInfo named;
  named.SetName("AVeryLongTypeNameIndeed");
  // The name field keeps the last 15 characters of a longer name: of these 23, the first 8 are
  // dropped.
  EXPECT_STREQ(named.name, "gTypeNameIndeed");
}
