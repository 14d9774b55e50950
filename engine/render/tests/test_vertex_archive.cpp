// Stream-archive records of vertex and index buffers: round trips through
// seekable and pipe-like streams, the older record without a memory pool,
// and damaged records, which fail before anything large is created.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MemoryOutputStream.h"
#include "BufferTestSupport.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "orv/Archive.h"
#include "orv/Report.h"
#include "orv/Stream.h"
#include "orv/TypeRegistry.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// Cannot seek and does not tell its size.
class PipeInput : public InputStream {
 public:
  // The stream keeps a reference, so the byte vector has to outlive it.
  explicit PipeInput(const Bytes& bytes) : bytes_(bytes) {}
  unsigned int Read(void* buffer, unsigned int count, unsigned int size) override {
    // Guards the division in the return statement.
    if (size == 0) return 0;
    const size_t want = size_t(count) * size;
    const size_t got = std::min(want, bytes_.size() - pos_);
    if (got) std::memcpy(buffer, bytes_.data() + pos_, got);
    pos_ += got;
    // Like fread, this answers whole elements but uses up a partial tail: with 10 bytes left,
    // three elements of 4 copy 10 bytes and answer 2.
    return static_cast<unsigned int>(got / size);
  }
  bool IsEndOfStream() const override { return pos_ == bytes_.size(); }

 private:
  const Bytes& bytes_;
  size_t pos_ = 0;
};

// The report handler is a plain function without an object, so it finds the running fixture's list
// through this pointer. While it is null, reports are dropped.
std::vector<std::string>* g_archiveReports = nullptr;
void CollectArchiveReport(const char* text) {
  if (g_archiveReports) g_archiveReports->push_back(text);
}

class BufferArchiveTest : public BufferDeviceTest {
 protected:
  static void SetUpTestSuite() {
    // The type registrations are made once for the suite, before the first test loads a record by
    // its class id.
    RegisterCoreArchiveTypes();
    RegisterBufferArchiveTypes();
  }
  void SetUp() override {
    BufferDeviceTest::SetUp();
    g_archiveReports = &reports_;
    previous_ = SetReportHandler(&CollectArchiveReport);
  }
  void TearDown() override {
    // Undone in reverse order: the handler goes first, then the list it writes to.
    SetReportHandler(previous_);
    g_archiveReports = nullptr;
    BufferDeviceTest::TearDown();
  }

  // Options 0: no tags, sizes or base ids, so the body lies at a fixed
  // place after the 24-byte file header, the 9-byte record header and one
  // version byte per base record.
  template <class T>
  Bytes Save(const T* object, uint32_t classId, bool plain) {
    Archive archive;
    if (plain) archive.GetConfig() = Archive::Config{false, false, false, false, false};
    MemoryOutputStream out;
    EXPECT_EQ(eARCHIVE_OK, archive.BeginSave(out));
    EXPECT_EQ(eARCHIVE_OK, archive.SaveObject(object, classId));
    EXPECT_EQ(eARCHIVE_OK, archive.EndSave());
    return out.data;
  }
  // The loaded object with a reference of the caller's own, or null.
  template <class T>
  T* Load(const Bytes& bytes, uint32_t classId, bool pipe, eArchiveResult* result = nullptr) {
    MemoryInputStream memory(bytes.data(), static_cast<unsigned>(bytes.size()));
    PipeInput pipeInput(bytes);
    // The same bytes can be read with or without seeking. Both streams exist, but the archive
    // reads from the chosen one.
    InputStream& in = pipe ? static_cast<InputStream&>(pipeInput) : memory;
    Archive archive;
    EXPECT_EQ(eARCHIVE_OK, archive.BeginLoad(in));
    T* loaded = nullptr;
    const eArchiveResult r = archive.LoadObject(loaded, classId);
    if (result) *result = r;
    // Taken before EndLoad and Clear, so the object stays alive whatever the archive lets go of
    // there.
    if (loaded) loaded->AddRef();
    archive.EndLoad();
    archive.Clear();
    // If loading fails after an object was made, its reference is given back here, so a caller
    // that gets null owns nothing.
    return r == eARCHIVE_OK ? loaded : (loaded ? (loaded->Release(), nullptr) : nullptr);
  }
  bool Reported(const char* message) {
    return std::any_of(reports_.begin(), reports_.end(),
                       [&](const std::string& r) { return r.find(message) != std::string::npos; });
  }
  // Copies the bytes because record offsets need not be aligned. The caller has to make sure that
  // at + 4 lies within the vector.
  static void Put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

  std::vector<std::string> reports_;
  ReportHandler previous_ = nullptr;
};

IVertexBuffer* FilledXYZ(unsigned count) {
  IVertexBuffer* b = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, count, nullptr, MEMPOOL_SYSTEMMEM);
  b->Lock(BUFFERLOCK_WRITE);
  // Every coordinate depends on the index, so a shifted or shortened read shows up: vertex 1 is
  // (1, 2, 3). The values stay below 2^24 for the counts used here and are exact as floats.
  for (unsigned i = 0; i < count; ++i) b->SetXYZ(i, float(i), float(2 * i), float(3 * i));
  b->Unlock();
  return b;
}

TEST_F(BufferArchiveTest, VertexAndIndexBuffersRoundTrip) {
  IVertexBuffer* vb = FilledXYZ(40000);  // large enough to be read in steps from a pipe
  IIndexBuffer* ib = CIndexBufferManager::Create(CDX9IndexBuffer32::kClassId, 3, MEMPOOL_DYNAMIC);
  ib->Lock(BUFFERLOCK_WRITE);
  // These indices exceed 65535, so a round trip through 16 bits would be noticed: 70002 would come
  // back as 4466.
  for (unsigned i = 0; i < 3; ++i) ib->SetIndex(i, 70000 + i);
  ib->Unlock();
  // Both record forms are read through both kinds of stream, which gives four combinations per
  // buffer.
  for (bool plain : {false, true}) {
    const Bytes vbytes = Save(vb, ClassId::IVertexBuffer, plain);
    const Bytes ibytes = Save(ib, ClassId::IIndexBuffer, plain);
    for (bool pipe : {false, true}) {
      SCOPED_TRACE(testing::Message() << "plain " << plain << " pipe " << pipe);
      IVertexBuffer* v = Load<IVertexBuffer>(vbytes, ClassId::IVertexBuffer, pipe);
      ASSERT_NE(nullptr, v);
      EXPECT_EQ(CDX9VertexBufferXYZ::kClassId, v->GetClassId());
      EXPECT_EQ(40000u, v->GetNumElements());
      EXPECT_EQ(MEMPOOL_SYSTEMMEM, v->GetMemPool());
      ASSERT_NE(nullptr, v->Lock(BUFFERLOCK_READONLY));
      float x, y, z;
      // The last vertex is checked because it arrives with the final step of a stepwise read.
      v->GetXYZ(39999, x, y, z);
      EXPECT_EQ(3.0f * 39999, z);
      v->Unlock();
      v->Release();

      IIndexBuffer* i = Load<IIndexBuffer>(ibytes, ClassId::IIndexBuffer, pipe);
      ASSERT_NE(nullptr, i);
      EXPECT_EQ(CDX9IndexBuffer32::kClassId, i->GetClassId());
      EXPECT_EQ(MEMPOOL_DYNAMIC, i->GetMemPool());
      unsigned value = 0;
      ASSERT_NE(nullptr, i->Lock(BUFFERLOCK_READONLY));
      i->GetIndex(2, &value);
      EXPECT_EQ(70002u, value);
      i->Unlock();
      i->Release();
    }
  }
  vb->Release();
  ib->Release();
}

// File header 24, record header 9, then version bytes of the CDX9
// implementation, the interface and Object.
constexpr size_t kInterfaceVersion = 24 + 9 + 1;
// Skips the version bytes of the interface (offset 34) and of Object (35), so the body starts at
// 36. This holds for records saved with the plain options.
constexpr size_t kVertexBody = kInterfaceVersion + 2;

TEST_F(BufferArchiveTest, AVersionOneRecordHasNoPoolAndLoadsWithPoolZero) {
  IVertexBuffer* vb = FilledXYZ(2);
  Bytes bytes = Save(vb, ClassId::IVertexBuffer, true);
  // Makes sure that the offset really hits the interface version before the record is patched by
  // hand.
  ASSERT_EQ(2, bytes[kInterfaceVersion]);
  // Body: size, count, element count 2, two elements, pool, data.
  const size_t pool = kVertexBody + 12 + 8;
  uint32_t stored;
  std::memcpy(&stored, &bytes[pool], 4);
  ASSERT_EQ(uint32_t(MEMPOOL_SYSTEMMEM), stored);
  bytes[kInterfaceVersion] = 1;
  // Dropping the four pool bytes lets the data follow the elements directly. The plain form stores
  // no record sizes that would have to be corrected.
  bytes.erase(bytes.begin() + pool, bytes.begin() + pool + 4);
  IVertexBuffer* v = Load<IVertexBuffer>(bytes, ClassId::IVertexBuffer, false);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(MEMPOOL_MANAGED, v->GetMemPool());
  ASSERT_NE(nullptr, v->Lock(BUFFERLOCK_READONLY));
  float x, y, z;
  v->GetXYZ(1, x, y, z);
  // Vertex 1 has y = 2, which comes out right only if the data is read from directly behind the
  // elements.
  EXPECT_EQ(2.0f, y);
  v->Unlock();
  v->Release();
  vb->Release();
}

TEST_F(BufferArchiveTest, DamagedVertexRecordsFailBeforeCreatingAnything) {
  IVertexBuffer* vb = FilledXYZ(2);
  const Bytes good = Save(vb, ClassId::IVertexBuffer, true);
  vb->Release();
  struct Case {
    const char* name;
    size_t at;        // offset from the body
    uint32_t value;   // 32-bit value written there
    size_t cut;       // bytes removed from the end (0: none)
    // Null means that just the failure is checked, not its wording. The huge count is such a case:
    // 0x40000000 vertices of 12 bytes are 3 x 2^32 bytes, which would wrap to 0 in 32 bits.
    const char* message;
  } cases[] = {
      {"zero count", 4, 0, 0, "no vertices or vertex decl empty"},
      {"no elements", 8, 0, 0, "no vertices or vertex decl empty"},
      {"huge count", 4, 0x40000000u, 0, nullptr},
      {"huge element count", 8, 0xFFFFFFF0u, 0, "bad vertex decl"},
      {"no end marker", 16, 0x00005200u, 0, "bad vertex decl"},  // (0, 82, 0, 0) where the marker was
      {"cut data", 0, 0, 10, nullptr},
      {"cut elements", 0, 0, 30, nullptr},
  };
  for (const Case& c : cases) {
    for (bool pipe : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << " pipe " << pipe);
      Bytes bytes = good;
      if (c.cut) {
        // The end record takes 3 bytes and the two vertices 24. Cutting 10 more leaves 14 bytes of
        // vertex data; cutting 30 removes the data, the 4 pool bytes and 2 bytes of the last
        // element.
        bytes.resize(bytes.size() - 3 - c.cut);  // the end record goes as well
      } else {
        Put32(bytes, kVertexBody + c.at, c.value);
      }
      reports_.clear();
      // Forgets the buffers made by earlier steps, so the check for creation calls sees this load
      // alone.
      rec_->Clear();
      eArchiveResult result = eARCHIVE_OK;
      EXPECT_EQ(nullptr, Load<IVertexBuffer>(bytes, ClassId::IVertexBuffer, pipe, &result));
      EXPECT_NE(eARCHIVE_OK, result);
      if (c.message) {
        EXPECT_TRUE(Reported(c.message)) << testing::PrintToString(reports_);
      }
      // Nothing was created for a record that cannot hold its data.
      if (!c.cut || c.cut == 30) {
        EXPECT_TRUE(rec_->CallsStartingWith("CreateVertexBuffer").empty());
      }
    }
  }
}

TEST_F(BufferArchiveTest, DamagedIndexRecords) {
  IIndexBuffer* ib = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 4, MEMPOOL_MANAGED);
  const Bytes good = Save(ib, ClassId::IIndexBuffer, true);
  ib->Release();
  // Body after the CDX9 and interface version bytes and Object's: count,
  // format, mode, pool, indices.
  const size_t body = 24 + 9 + 3;
  Bytes zero = good;
  // The count is the first word of the body, so these writes replace it and leave format, mode,
  // pool and indices as saved.
  Put32(zero, body, 0);
  Bytes huge = good;
  // Two bytes for each of these indices make 0xFFFFFFFE, which still fits 32 bits, so the claim
  // has to be compared with the data that is really there.
  Put32(huge, body, 0x7FFFFFFFu);
  for (const Bytes* bytes : {&zero, &huge}) {
    for (bool pipe : {false, true}) {
      reports_.clear();
      rec_->Clear();
      eArchiveResult result = eARCHIVE_OK;
      EXPECT_EQ(nullptr, Load<IIndexBuffer>(*bytes, ClassId::IIndexBuffer, pipe, &result));
      EXPECT_NE(eARCHIVE_OK, result);
      EXPECT_TRUE(rec_->CallsStartingWith("CreateIndexBuffer").empty());
    }
  }
  reports_.clear();
  // Loaded once more because the list was cleared for the last, huge record in the loop. The
  // result is null, so there is nothing to release.
  Load<IIndexBuffer>(zero, ClassId::IIndexBuffer, false);
  EXPECT_TRUE(Reported("Data content error: no indices."));
}

TEST_F(BufferArchiveTest, SavingFailuresAnswerTheirCodes) {
  IVertexBuffer* vb = FilledXYZ(2);
  ASSERT_NE(nullptr, vb->GetNativeVertexBuffer());
  void* held = nullptr;
  // The native buffer stays locked across the save and is unlocked before its release.
  vb->GetNativeVertexBuffer()->Lock(0, 0, &held, 0);  // so the save cannot lock it
  Archive archive;
  MemoryOutputStream out;
  archive.BeginSave(out);
  EXPECT_NE(eARCHIVE_OK, archive.SaveObject(vb, ClassId::IVertexBuffer));
  EXPECT_TRUE(Reported("Couldn't lock Vertex Buffer data."));
  vb->GetNativeVertexBuffer()->Unlock();
  vb->Release();

  // Without this the check below could be met by a report from the first half.
  reports_.clear();
  // Created without a count, so it holds no indices. Saving refuses it with the same message that
  // loading gives for a zero count.
  IIndexBuffer* empty = CreateIndexBuffer(CDX9IndexBuffer16::kClassId);
  Archive second;
  MemoryOutputStream out2;
  second.BeginSave(out2);
  EXPECT_NE(eARCHIVE_OK, second.SaveObject(empty, ClassId::IIndexBuffer));
  EXPECT_TRUE(Reported("Data content error: no indices."));
  empty->Release();
}

}  // namespace
}  // namespace ORV
