/*
 * Manages a surface's memory copy, its locking and its lifetime. LockRect brings the copy up to
 * date and hands out a pointer into it; UnlockRect makes a written copy the newest and tells the
 * owning texture. A surface with an owner uses the owner's reference count and serial, while one
 * without registers itself with the device.
 */
#include "surface.h"

#include "device_core.h"
#include "gfx_pixels.h"

namespace pl::gfx::detail {

SurfaceImpl* SurfaceOf(ISurface* surface) { return static_cast<SurfaceImpl*>(surface); }

SurfaceImpl::SurfaceImpl(DeviceCore* device, TextureCommon* owner_, uint32_t level_, uint32_t face_,
                         const SurfaceDesc& d)
    : owner(owner_), level(level_), face(face_), desc(d) {
  core.device = device;
  SurfaceLayout(desc.format, desc.width, desc.height, &pitch, &rows);
  if (!owner) device->Register(core);
}

SurfaceImpl::~SurfaceImpl() {
  if (!owner) core.device->Unregister(core, ResourceType::Surface);
}

// A reference to a texture level keeps the whole texture alive. The texture owns the level, so the
// level must not delete itself.
uint32_t SurfaceImpl::AddRef() { return owner ? owner->AddRefT() : ++refs_; }
uint32_t SurfaceImpl::Release() {
  if (owner) return owner->ReleaseT();
  uint32_t r = --refs_;
  if (r == 0) delete this;
  return r;
}
IDevice* SurfaceImpl::GetDevice() { return core.device; }
uint32_t SurfaceImpl::GetSerial() { return owner ? owner->core.serial : core.serial; }
Result SurfaceImpl::GetDesc(SurfaceDesc* out) {
  if (!out) return kErrInvalidCall;
  *out = desc;
  return kOk;
}
IBaseTexture* SurfaceImpl::GetContainer() { return owner ? owner->AsBase() : nullptr; }

void SurfaceImpl::EnsureCpu() {
  if (cpu.size() != ByteSize()) cpu.assign(ByteSize(), 0);
}

void SurfaceImpl::SyncToCpu() {
  EnsureCpu();
  // After shutdown or off the device thread no read-back happens. gpuNewer then stays set, so a
  // later call can still fetch the contents.
  if (gpuNewer && !core.device->IsShutDown() && core.device->OnDeviceThread()) {
    core.device->backend()->ReadBack(this);
    gpuNewer = false;
  }
}

Result SurfaceImpl::LockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
  if (!out || locked) return kErrInvalidCall;
  // Right and bottom are exclusive: a width of 64 allows right = 64. Empty rectangles are refused.
  if (rect && (rect->left < 0 || rect->top < 0 || rect->right > static_cast<int32_t>(desc.width) ||
               rect->bottom > static_cast<int32_t>(desc.height) || rect->left >= rect->right ||
               rect->top >= rect->bottom))
    return kErrInvalidCall;
  EnsureCpu();
  // The caller gives up the old contents, so the read-back is skipped.
  if (flags & kLockDiscard)
    gpuNewer = false;
  else
    SyncToCpu();
  out->pitch = static_cast<int32_t>(pitch);
  out->bits = cpu.data() + (rect ? PixelOffset(desc.format, pitch, rect->left, rect->top) : 0);
  // Taken last, so a refused call leaves the surface unlocked.
  BeginLock(flags);
  return kOk;
}

Result SurfaceImpl::UnlockRect() {
  bool wrote = false;
  if (!EndLock(&wrote)) return kErrInvalidCall;
  if (wrote) {
    // Otherwise the next sync would overwrite what was just written.
    gpuNewer = false;
    if (owner) owner->LevelWritten(level);
  }
  return kOk;
}

}  // namespace pl::gfx::detail
