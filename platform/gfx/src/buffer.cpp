/*
 * Keeps a vertex or index buffer as plain bytes that LockB hands out in place and UnlockB marks as
 * changed; the device tracks the buffer from constructor to destructor.
 */
#include "buffer.h"

#include "device_core.h"

namespace pl::gfx::detail {

BufferCommon::BufferCommon(DeviceCore* device, ResourceType type_, uint32_t size, uint32_t usage_, Format format_,
                           Pool pool_)
    : type(type_), cpu(size, 0), usage(usage_), format(format_), pool(pool_) {
  core.device = device;
  device->Register(core);
}
BufferCommon::~BufferCommon() { core.device->Unregister(core, type); }
uint32_t BufferCommon::ReleaseB() {
  uint32_t r = --refs_;
  if (r == 0) delete this;
  return r;
}
Result BufferCommon::LockB(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!data || locked) return kErrInvalidCall;
  // Testing offset first keeps the subtraction from wrapping: in a 100-byte buffer, offset 60 with
  // size 50 fails because 40 bytes remain. Size 0 skips the length test.
  if (offset > cpu.size() || (size && size > cpu.size() - offset)) return kErrInvalidCall;
  *data = cpu.data() + offset;
  locked = true;
  lockFlags = flags;
  return kOk;
}
Result BufferCommon::UnlockB() {
  if (!locked) return kErrInvalidCall;
  locked = false;
  // A read-only lock leaves cpuDirty as it was, so the mark of an earlier write survives.
  if (!(lockFlags & kLockReadOnly)) cpuDirty = true;
  return kOk;
}
Result BufferCommon::GetDescB(BufferDesc* desc) {
  if (!desc) return kErrInvalidCall;
  *desc = {format, type, usage, pool, static_cast<uint32_t>(cpu.size())};
  return kOk;
}
template <class I>
IDevice* BufferT<I>::GetDevice() {
  return core.device;
}
template class BufferT<IVertexBuffer>;
template class BufferT<IIndexBuffer>;

}  // namespace pl::gfx::detail
