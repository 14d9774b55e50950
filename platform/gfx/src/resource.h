// What the device's objects share: the record every object keeps with the
// device, the memory copy and lock of surfaces and volumes, and plain
// reference counting for the small objects. Internal.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "pl/gfx/device.h"

namespace pl::gfx::detail {

class DeviceCore;
class TextureCommon;

// What every device object shares: its device, record number and the slot a
// backend keeps its own object in.
struct ResourceCore {
  DeviceCore* device = nullptr;
  uint32_t serial = 0;
  void* gpu = nullptr;  // the backend's object
};

// The memory copy of a surface or volume and its lock: one lock at a
// time, and a write lock marks the copy as news for the GPU.
struct MemoryCopy {
  std::vector<uint8_t> cpu;
  bool locked = false;
  uint32_t lockFlags = 0;
  bool cpuDirty = false;  // the memory copy holds news for the GPU

  // Takes the lock; false when it is held already.
  bool BeginLock(uint32_t flags);
  // Gives the lock back; false when it was not held. *wrote: the holder
  // may have changed the contents.
  bool EndLock(bool* wrote);
};

// The byte offset of pixel (x, y) in an image of the format whose rows are
// pitch bytes apart; compressed formats count in blocks of 4 x 4.
size_t PixelOffset(Format format, uint32_t pitch, uint32_t x, uint32_t y);

// Plain reference counting for the small objects.
template <class I>
class Counted : public I {
 public:
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 private:
  std::atomic<uint32_t> refs_{1};
};

}  // namespace pl::gfx::detail
