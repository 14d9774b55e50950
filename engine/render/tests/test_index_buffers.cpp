// Index buffers on the recording device.
#include <gtest/gtest.h>

#include "BufferTestSupport.h"
#include "engine/render/IndexBuffer.h"
#include "pl/gfx/device.h"

namespace ORV {
namespace {

using IndexBufferTest = BufferDeviceTest;

TEST_F(IndexBufferTest, ClassesCountAndConvertIndices) {
  // Each listed class id must create an object that reports the same id, so an id wired to the
  // wrong class shows up here.
  for (uint32_t id : ClassId::IndexBufferKinds) {
    IIndexBuffer* b = CreateIndexBuffer(id);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(id, b->GetClassId());
    b->Release();
  }
  // An unknown class id gives null, which callers have to check for.
  EXPECT_EQ(nullptr, CIndexBufferManager::Create(0x1u, 4, MEMPOOL_MANAGED));

  IIndexBuffer* b16 = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 300, MEMPOOL_SYSTEMMEM);
  ASSERT_NE(nullptr, b16);
  EXPECT_EQ(IIndexBuffer::INDEXFORMAT_16, b16->GetIndexFormat());
  EXPECT_EQ(2u, b16->GetElementSize());
  // The object goes on reporting the pool it was asked for, while the device buffer checked below
  // is in the managed pool.
  EXPECT_EQ(MEMPOOL_SYSTEMMEM, b16->GetMemPool());
  auto* native16 = static_cast<CDX9IndexBuffer*>(b16)->GetNativeIndexBuffer();
  pl::gfx::BufferDesc desc{};
  ASSERT_EQ(pl::gfx::kOk, native16->GetDesc(&desc));
  // 300 indices of 2 bytes each.
  EXPECT_EQ(600u, desc.size);
  EXPECT_EQ(pl::gfx::Format::Index16, desc.format);
  EXPECT_EQ(pl::gfx::Pool::Managed, desc.pool);  // whatever pool was asked for
  EXPECT_EQ(300u, b16->GetNumIndices());

  unsigned v = 0;
  // Indices can be reached only between Lock and Unlock; outside of that the call returns false.
  EXPECT_FALSE(b16->SetIndex(0, 1));  // not locked
  ASSERT_NE(nullptr, b16->Lock(BUFFERLOCK_READWRITE));
  // 299 is the last valid index of 300. The value loses its high bits without an error: 0x12345
  // becomes 0x2345.
  EXPECT_TRUE(b16->SetIndex(299, 0x12345u));  // keeps the low 16 bits
  EXPECT_TRUE(b16->GetIndex(299, &v));
  EXPECT_EQ(0x2345u, v);
  // An index equal to the count is already out of range.
  EXPECT_FALSE(b16->GetIndex(300, &v));
  EXPECT_EQ(0, b16->Unlock());

  IIndexBuffer* b32 = CIndexBufferManager::Create(CDX9IndexBuffer32::kClassId, 3, MEMPOOL_MANAGED);
  EXPECT_EQ(IIndexBuffer::INDEXFORMAT_32, b32->GetIndexFormat());
  ASSERT_NE(nullptr, b32->Lock(BUFFERLOCK_READWRITE));
  // The value that was cut short above fits whole into 32 bits.
  b32->SetIndex(2, 0x12345u);
  b32->GetIndex(2, &v);
  EXPECT_EQ(0x12345u, v);
  b32->Unlock();
  EXPECT_EQ(IIndexBuffer::INTERNALMODE_DEFAULT, b32->GetInternalMode());
  // Starts at 7 so that the zero below proves the call wrote to it even though it returned false.
  unsigned size = 7;
  EXPECT_FALSE(b32->GetPrivateData(nullptr, &size));
  EXPECT_EQ(0u, size);
  b16->Release();
  b32->Release();
}

TEST_F(IndexBufferTest, CopyAndInstance) {
  IIndexBuffer* src = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 3, MEMPOOL_MANAGED);
  ASSERT_NE(nullptr, src->Lock(BUFFERLOCK_WRITE));
  // Stores 10, 11 and 12, so index 2 of the copy must read 12 and index 0 of the instance 10.
  for (unsigned i = 0; i < 3; ++i) src->SetIndex(i, 10 + i);
  src->Unlock();

  auto* copy = static_cast<CDX9IndexBuffer*>(CreateIndexBuffer(CDX9IndexBuffer16::kClassId));
  ASSERT_TRUE(src->Copy(*copy));  // a target without a buffer of its own
  // Copy gives the target a device buffer of its own, so the two can change independently.
  EXPECT_NE(static_cast<CDX9IndexBuffer*>(src)->GetNativeIndexBuffer(), copy->GetNativeIndexBuffer());
  unsigned v = 0;
  ASSERT_NE(nullptr, copy->Lock(BUFFERLOCK_READONLY));
  copy->GetIndex(2, &v);
  EXPECT_EQ(12u, v);
  copy->Unlock();

  auto* inst = static_cast<CDX9IndexBuffer*>(CreateIndexBuffer(CDX9IndexBuffer16::kClassId));
  ASSERT_TRUE(static_cast<CDX9IndexBuffer*>(src)->Instance(*inst));
  // Instance shares the device buffer instead of copying it.
  EXPECT_EQ(static_cast<CDX9IndexBuffer*>(src)->GetNativeIndexBuffer(), inst->GetNativeIndexBuffer());
  // The source goes first on purpose: the shared device buffer must stay alive through the
  // instance alone.
  src->Release();
  ASSERT_NE(nullptr, inst->Lock(BUFFERLOCK_READONLY));
  inst->GetIndex(0, &v);
  EXPECT_EQ(10u, v);
  inst->Unlock();

  // Copying from a buffer without a device buffer leaves the target without one.
  auto* empty = static_cast<CDX9IndexBuffer*>(CreateIndexBuffer(CDX9IndexBuffer16::kClassId));
  // The source is the object Copy is called on and the target is the argument, so here inst loses
  // its buffer and the call still counts as a success.
  EXPECT_TRUE(empty->Copy(*inst));
  EXPECT_EQ(nullptr, inst->GetNativeIndexBuffer());
  empty->Release();
  inst->Release();
  copy->Release();
}

}  // namespace
}  // namespace ORV
