// Vertex and index buffers: a memory copy, mirrored by the backend.
// Internal.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "pl/gfx/device.h"
#include "resource.h"

namespace pl::gfx::detail {

// Shared half of both buffer kinds: BufferT forwards the interface calls to the methods ending in
// B. An object starts with one reference, which belongs to its creator.
class BufferCommon {
 public:
  BufferCommon(DeviceCore* device, ResourceType type, uint32_t size, uint32_t usage, Format format, Pool pool);
  // Virtual because ReleaseB deletes through a BufferCommon pointer while the object is a BufferT.
  virtual ~BufferCommon();
  uint32_t AddRefB() { return ++refs_; }
  uint32_t ReleaseB();
  Result LockB(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  Result UnlockB();
  Result GetDescB(BufferDesc* desc);

  ResourceCore core;
  ResourceType type;
  // LockB hands out pointers into this storage, so it must not be resized while locked.
  std::vector<uint8_t> cpu;
  uint32_t usage;
  Format format;
  Pool pool;
  // One lock at a time: LockB fails while this is set, UnlockB while it is clear.
  bool locked = false;
  uint32_t lockFlags = 0;
  // Starts true, so the zero-filled contents count as changed before the first lock.
  bool cpuDirty = true;

 private:
  std::atomic<uint32_t> refs_{1};
};

// One class for vertex and index buffers: they differ only in the interface
// they answer to.
template <class I>
class BufferT final : public I, public BufferCommon {
 public:
  using BufferCommon::BufferCommon;
  uint32_t AddRef() override { return AddRefB(); }
  uint32_t Release() override { return ReleaseB(); }
  IDevice* GetDevice() override;
  ResourceType GetType() override { return type; }
  Pool GetPool() override { return pool; }
  uint32_t GetSerial() override { return core.serial; }
  Result GetDesc(BufferDesc* desc) override { return GetDescB(desc); }
  Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
    return LockB(offset, size, data, flags);
  }
  Result Unlock() override { return UnlockB(); }
};
using VertexBufferImpl = BufferT<IVertexBuffer>;
using IndexBufferImpl = BufferT<IIndexBuffer>;

}  // namespace pl::gfx::detail
