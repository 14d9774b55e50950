/*
 * Keeps one mip level of a volume texture as a block of bytes and lends it out through locks. The
 * pitches are worked out at construction, the bytes are allocated when a lock needs them, and an
 * unlock after writing tells the owning texture which level changed. References, device and serial
 * number are the owner's, so a reference to a level is one to the whole texture.
 */
#include "volume.h"

#include "device_core.h"
#include "gfx_pixels.h"

namespace pl::gfx::detail {

VolumeImpl::VolumeImpl(TextureCommon* owner_, uint32_t level_, const VolumeDesc& d)
    : owner(owner_), level(level_), desc(d) {
  SurfaceLayout(desc.format, desc.width, desc.height, &rowPitch, &rows);
  slicePitch = rowPitch * rows;
}
uint32_t VolumeImpl::AddRef() { return owner->AddRefT(); }
uint32_t VolumeImpl::Release() { return owner->ReleaseT(); }
IDevice* VolumeImpl::GetDevice() { return owner->core.device; }
uint32_t VolumeImpl::GetSerial() { return owner->core.serial; }
Result VolumeImpl::GetDesc(VolumeDesc* out) {
  if (!out) return kErrInvalidCall;
  *out = desc;
  return kOk;
}
// Allocates and zeroes only when the size differs, so a later lock finds what earlier ones wrote.
void VolumeImpl::EnsureCpu() {
  size_t n = static_cast<size_t>(slicePitch) * desc.depth;
  if (cpu.size() != n) cpu.assign(n, 0);
}
Result VolumeImpl::LockBox(LockedBox* out, const Box* box, uint32_t flags) {
  if (!out || locked) return kErrInvalidCall;
  // The box is half open: right, bottom and back may equal the level's size, while a box empty in
  // one direction is refused.
  if (box && (box->right > desc.width || box->bottom > desc.height || box->back > desc.depth ||
              box->left >= box->right || box->top >= box->bottom || box->front >= box->back))
    return kErrInvalidCall;
  EnsureCpu();
  size_t offset = 0;
  if (box)
    offset = static_cast<size_t>(box->front) * slicePitch + PixelOffset(desc.format, rowPitch, box->left, box->top);
  out->rowPitch = static_cast<int32_t>(rowPitch);
  out->slicePitch = static_cast<int32_t>(slicePitch);
  out->bits = cpu.data() + offset;
  BeginLock(flags);
  return kOk;
}
Result VolumeImpl::UnlockBox() {
  bool wrote = false;
  if (!EndLock(&wrote)) return kErrInvalidCall;
  if (wrote) owner->LevelWritten(level);
  return kOk;
}

}  // namespace pl::gfx::detail
