// Vertex buffers on the recording device: creation, locks and editors,
// component accessors, copies and instances, the registry and the managers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BufferTestSupport.h"
#include "engine/render/BufferEditor.h"
#include "engine/render/VertexBuffer.h"

namespace ORV {
namespace {

using VertexBufferTest = BufferDeviceTest;

// Runs vertex buffers through creation, locking, component access, copying and release on the
// device that the fixture sets up. MakeBuffer leaves the memory pool undefined and returns a
// buffer whose reference the test must release. Component values are reachable only between Lock
// and Unlock, so tests lock before they set or read them. A lock normally borrows an editor from
// one pool shared by all buffers, so a test that forgets an Unlock or Release would upset the
// in-use counts checked by others.
IVertexBuffer* MakeBuffer(unsigned classId, unsigned count, const SVertexElement* elements = nullptr) {
  return CVertexBufferManager::Create(classId, count, elements, MEMPOOL_UNDEFINED);
}

// The factory must know each listed format id and answer null for an unlisted one. The rest
// contrasts a fixed format, which keeps its own layout, with the general class, which adopts the
// caller's list.
TEST_F(VertexBufferTest, FormatsAreRegisteredAndFixTheirLayout) {
  for (uint32_t id : ClassId::VertexBufferFormats) {
    IVertexBuffer* b = CreateVertexBuffer(id);
    ASSERT_NE(nullptr, b) << std::hex << id;
    EXPECT_EQ(id, b->GetClassId());
    b->Release();
  }
  EXPECT_EQ(nullptr, CreateVertexBuffer(0x12345678u));

  // A format ignores the list it is given.
  const SVertexElement other[] = {{0, DECLTYPE_FLOAT1, DECLUSAGE_PSIZE, 0}, kVertexElementEnd};
  IVertexBuffer* uvcn = MakeBuffer(CDX9VertexBufferUVCNXYZ::kClassId, 10, other);
  // 8 bytes of UV, 4 of colour, 12 of normal and 12 of position make 36. The end marker is not
  // counted among the four elements, and ten vertices take 360 bytes.
  EXPECT_EQ(36u, uvcn->GetElementSize());
  EXPECT_EQ(4u, uvcn->GetNumVertexElements());
  EXPECT_EQ(360u, uvcn->GetSize__());
  EXPECT_EQ(MEMPOOL_DEFAULT, uvcn->GetMemPool());  // undefined becomes 1
  EXPECT_TRUE(uvcn->HasXYZ() && uvcn->HasN() && uvcn->HasC() && uvcn->HasU0V0());
  EXPECT_FALSE(uvcn->HasU1V1() || uvcn->HasXYZW() || uvcn->HasW());
  uvcn->Release();

  // The general class takes any list.
  IVertexBuffer* general = MakeBuffer(CDX9VertexBuffer::kClassId, 3, other);
  EXPECT_EQ(4u, general->GetElementSize());
  EXPECT_TRUE(general->Has(DECLUSAGE_PSIZE, 0));
  SVertexElement found;
  general->FindVertexElement(&found, SVertexSemantic{DECLUSAGE_PSIZE, 0});
  EXPECT_EQ(other[0], found);
  // A failed search overwrites the result with the end marker, so the element found just before
  // does not linger in it.
  general->FindVertexElement(&found, SVertexSemantic{DECLUSAGE_NORMAL, 0});
  EXPECT_TRUE(found.IsEnd());
  general->Release();
}

TEST_F(VertexBufferTest, PositionOfFourComponentsIsXYZWNotXYZ) {
  IVertexBuffer* b = MakeBuffer(CDX9VertexBufferXYZW::kClassId, 1);
  EXPECT_FALSE(b->HasXYZ());
  EXPECT_TRUE(b->HasXYZW());
  // The plain number asks by component count, while the DECLTYPE constants below ask for the exact
  // stored type.
  EXPECT_TRUE(b->Has(4u, DECLUSAGE_POSITION, 0));
  EXPECT_TRUE(b->Has(DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0));
  EXPECT_FALSE(b->Has(DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0));
  b->Release();
}

TEST_F(VertexBufferTest, AccessorsWriteTheInterleavedVertex) {
  IVertexBuffer* b = MakeBuffer(CDX9VertexBufferUVCNXYZ::kClassId, 2);
  void* data = b->Lock(BUFFERLOCK_READWRITE);
  ASSERT_NE(nullptr, data);
  ASSERT_NE(nullptr, b->GetEditor());
  // Clearing both 36-byte vertices gives the later check that nothing was written a known zero to
  // look for.
  std::memset(data, 0, 72);
  b->SetU0V0(1, 0.25f, 0.75f);
  b->SetC(1, 1.0f, 64 / 255.0f, 0.0f, 128 / 255.0f);
  b->SetN(1, 0.0f, 0.0f, 1.0f);
  b->SetXYZ(1, 1.0f, 2.0f, 3.0f);
  // Vertex 1 starts one stride in, at byte 36. Within it the colour lies at byte 8 and the
  // position at byte 24.
  const auto* bytes = static_cast<const uint8_t*>(data) + 36;
  float f[3];
  std::memcpy(f, bytes + 24, 12);
  EXPECT_EQ(1.0f, f[0]);
  EXPECT_EQ(3.0f, f[2]);
  uint32_t colour;
  std::memcpy(&colour, bytes + 8, 4);
  // Packed as alpha, red, green, blue from the top byte down: 128 is 80, 1.0 is FF, 64 is 40 and 0
  // is 00.
  EXPECT_EQ(0x80FF4000u, colour);
  float x, y, z, r, g, bl, a, u, v;
  b->GetXYZ(1, x, y, z);
  EXPECT_EQ(2.0f, y);
  b->GetC(1, r, g, bl, a);
  EXPECT_NEAR(0.502f, a, 0.0005f);
  b->GetU0V0(1, u, v);
  EXPECT_EQ(0.75f, v);
  // Past the end, or a component the buffer lacks: zeros, nothing written.
  b->GetXYZ(2, x, y, z);
  // Index 2 is one past the two vertices. The outputs still held 1, 2 and 3 from the earlier read,
  // so a zero sum shows that they were overwritten.
  EXPECT_EQ(0.0f, x + y + z);
  b->SetT0(0, 1.0f, 1.0f, 1.0f, 1.0f);
  // The format has no T0, so the first float of vertex 0 must still be the zero from the memset.
  EXPECT_EQ(0.0f, static_cast<const float*>(data)[0]);
  EXPECT_EQ(0, b->Unlock());
  EXPECT_EQ(nullptr, b->GetEditor());
  EXPECT_EQ(nullptr, b->GetLockedData());
  // Unlocked: the accessors do nothing.
  b->GetXYZ(1, x, y, z);
  EXPECT_EQ(0.0f, x);
  b->Release();
}

TEST_F(VertexBufferTest, WeightsAndIndicesAndPartialSets) {
  IVertexBuffer* w = MakeBuffer(CDX9VertexBufferW::kClassId, 1);
  IVertexBuffer* i = MakeBuffer(CDX9VertexBufferI::kClassId, 1);
  IVertexBuffer* p = MakeBuffer(CDX9VertexBufferXYZW::kClassId, 1);
  ASSERT_TRUE(w->Lock(BUFFERLOCK_READWRITE) && i->Lock(BUFFERLOCK_READWRITE) && p->Lock(BUFFERLOCK_READWRITE));
  // These fractions are exact in binary, so they can be compared without a tolerance.
  const float weights[4] = {0.5f, 0.25f, 0.125f, 0.125f};
  w->SetW(0, weights);
  float back[4] = {};
  w->GetW(0, back);
  EXPECT_EQ(0.125f, back[3]);
  // Values above 127 show that the indices stay unsigned, both as bytes and when Get widens them
  // to int: 255 must not come back as -1.
  const unsigned char indices[4] = {1, 200, 3, 255};
  i->SetI(0, indices);
  unsigned char ib[4] = {};
  i->GetI(0, ib);
  EXPECT_EQ(200, ib[1]);
  EXPECT_EQ(255, ib[3]);
  int wide[4] = {};
  EXPECT_TRUE(i->Get(DECLUSAGE_BLENDINDICES, 0, 0, wide));
  EXPECT_EQ(255, wide[3]);
  // Writing three components into a four-component position keeps w.
  p->SetXYZW(0, 1.0f, 2.0f, 3.0f, 4.0f);
  p->SetXYZ(0, 5.0f, 6.0f, 7.0f);
  float x, y, z, ww;
  p->GetXYZW(0, x, y, z, ww);
  EXPECT_EQ(5.0f, x);
  EXPECT_EQ(4.0f, ww);
  w->Unlock();
  i->Unlock();
  p->Unlock();
  w->Release();
  i->Release();
  p->Release();
}

// The pool has 20 editors, so a further simultaneous lock still succeeds but gets none. Accessors
// must then reach the locked memory by themselves.
TEST_F(VertexBufferTest, TwentyFirstLockHasNoEditorButWorkingAccessors) {
  CVBStreamEditorManager* pool = CVBStreamEditorManager::GetInstance();
  // The counts below are absolute, so an editor still held from elsewhere would spoil them.
  ASSERT_EQ(0u, pool->GetEditorsInUse());
  std::vector<IVertexBuffer*> buffers;
  for (unsigned k = 0; k < 21; ++k) buffers.push_back(MakeBuffer(CDX9VertexBufferXYZ::kClassId, 4));
  for (unsigned k = 0; k < 20; ++k) {
    ASSERT_NE(nullptr, buffers[k]->Lock(BUFFERLOCK_READWRITE));
    EXPECT_NE(nullptr, buffers[k]->GetEditor());
  }
  EXPECT_EQ(20u, pool->GetEditorsInUse());
  IVertexBuffer* last = buffers[20];
  void* data = last->Lock(BUFFERLOCK_READWRITE);
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(nullptr, last->GetEditor());
  last->SetXYZ(3, 7.0f, 8.0f, 9.0f);
  float x, y, z;
  last->GetXYZ(3, x, y, z);
  EXPECT_EQ(9.0f, z);
  // Vertex 3 of a three-float format starts at float 9, so its y is float 10.
  EXPECT_EQ(8.0f, static_cast<const float*>(data)[3 * 3 + 1]);
  last->Unlock();

  // Giving back one editor is enough for the next lock of the last buffer to get one, and the
  // values written without an editor must read back through it.
  buffers[0]->Unlock();
  ASSERT_NE(nullptr, last->Lock(BUFFERLOCK_READONLY));
  EXPECT_NE(nullptr, last->GetEditor());
  last->GetXYZ(3, x, y, z);
  EXPECT_EQ(7.0f, x);
  last->Unlock();
  // Starts at 1 because buffer 0 was unlocked above.
  for (unsigned k = 1; k < 20; ++k) buffers[k]->Unlock();
  EXPECT_EQ(0u, pool->GetEditorsInUse());
  for (IVertexBuffer* b : buffers) b->Release();
}

TEST_F(VertexBufferTest, LockFailuresTakeNoEditor) {
  IVertexBuffer* b = MakeBuffer(CDX9VertexBufferN::kClassId, 2);
  ASSERT_NE(nullptr, b->Lock(BUFFERLOCK_READWRITE));
  EXPECT_EQ(nullptr, b->Lock(BUFFERLOCK_READWRITE));  // the device refuses a second lock
  b->Unlock();
  EXPECT_NE(0, b->Unlock());  // not locked
  // One successful lock and one unlock balance out. An editor taken by the refused lock would
  // still be counted here.
  EXPECT_EQ(0u, CVBStreamEditorManager::GetInstance()->GetEditorsInUse());
  // A buffer destroyed while locked gives its editor back.
  ASSERT_NE(nullptr, b->Lock(BUFFERLOCK_READWRITE));
  b->Release();
  EXPECT_EQ(0u, CVBStreamEditorManager::GetInstance()->GetEditorsInUse());

  // Without a device there is no device buffer and no lock.
  device_->SetNativeDevice(nullptr);
  IVertexBuffer* orphan = CreateVertexBuffer(CDX9VertexBufferXYZ::kClassId);
  EXPECT_FALSE(orphan->Init(4, nullptr, MEMPOOL_MANAGED));
  EXPECT_EQ(12u, orphan->GetElementSize());  // the description stays
  EXPECT_EQ(nullptr, orphan->Lock(BUFFERLOCK_READWRITE));
  orphan->Release();
}

TEST_F(VertexBufferTest, CopyDuplicatesTheBytesAndInstanceSharesThem) {
  IVertexBuffer* src = MakeBuffer(CDX9VertexBufferXYZ::kClassId, 2);
  ASSERT_NE(nullptr, src->Lock(BUFFERLOCK_READWRITE));
  src->SetXYZ(0, 1.0f, 2.0f, 3.0f);
  src->SetXYZ(1, 4.0f, 5.0f, 6.0f);
  src->Unlock();

  // The target is created without Init; its layout, vertex count and device buffer come from Copy.
  IVertexBuffer* copy = CreateVertexBuffer(CDX9VertexBuffer::kClassId);
  ASSERT_TRUE(src->Copy(*copy));
  EXPECT_NE(src->GetNativeVertexBuffer(), copy->GetNativeVertexBuffer());
  EXPECT_EQ(2u, copy->GetNumElements());
  EXPECT_TRUE(copy->HasXYZ());
  ASSERT_NE(nullptr, copy->Lock(BUFFERLOCK_READONLY));
  float x, y, z;
  copy->GetXYZ(1, x, y, z);
  EXPECT_EQ(5.0f, y);
  copy->Unlock();

  // Instance shares the device buffer instead of duplicating it, so both objects report the same
  // native pointer.
  IVertexBuffer* inst = CreateVertexBuffer(CDX9VertexBuffer::kClassId);
  ASSERT_TRUE(src->Instance(*inst));
  EXPECT_EQ(src->GetNativeVertexBuffer(), inst->GetNativeVertexBuffer());
  src->Release();  // the instance keeps the device buffer alive
  ASSERT_NE(nullptr, inst->Lock(BUFFERLOCK_READONLY));
  inst->GetXYZ(0, x, y, z);
  EXPECT_EQ(3.0f, z);
  inst->Unlock();

  // Copying a buffer that cannot be locked fails and leaves no device buffer.
  ASSERT_NE(nullptr, inst->Lock(BUFFERLOCK_READWRITE));
  // The lock held here makes the source unreadable for Copy, and the target also loses the device
  // buffer it got from the earlier successful copy.
  EXPECT_FALSE(inst->Copy(*copy));
  EXPECT_EQ(nullptr, copy->GetNativeVertexBuffer());
  inst->Unlock();
  inst->Release();
  copy->Release();
}

// Position is in both uvcn and xyz, and the later stream in the array wins. Normals exist only in
// uvcn, so that stream still serves them, and a component found in no stream gives null.
TEST_F(VertexBufferTest, StreamAccessorFindsTheLastStreamPerComponent) {
  IVertexBuffer* xyz = MakeBuffer(CDX9VertexBufferXYZ::kClassId, 1);
  IVertexBuffer* uvcn = MakeBuffer(CDX9VertexBufferUVCNXYZ::kClassId, 1);
  IVertexBuffer* t0 = MakeBuffer(CDX9VertexBufferT0::kClassId, 1);
  CGrowableArray<IVertexBuffer*> streams;
  streams.push_back(uvcn);
  streams.push_back(xyz);
  streams.push_back(t0);
  {
    // The inner scope matters: Bind leaves the streams locked, and the accessor's destructor
    // unlocks them, which the check after the scope relies on.
    CMeshStreamAccessor accessor;
    accessor.Bind(streams, 7);
    EXPECT_EQ(xyz, accessor.GetStream(CMeshStreamAccessor::XYZ));
    EXPECT_EQ(uvcn, accessor.GetStream(CMeshStreamAccessor::N));
    EXPECT_EQ(t0, accessor.GetStream(CMeshStreamAccessor::T0));
    EXPECT_EQ(nullptr, accessor.GetStream(CMeshStreamAccessor::B0));
    EXPECT_NE(nullptr, xyz->GetLockedData());
  }
  EXPECT_EQ(nullptr, xyz->GetLockedData());
  xyz->Release();
  uvcn->Release();
  t0->Release();
}

}  // namespace
}  // namespace ORV
