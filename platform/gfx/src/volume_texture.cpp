/*
 * Checks the level number of each call on a volume texture, then hands the call to the volume
 * stored for that level.
 */
#include "volume_texture.h"

namespace pl::gfx::detail {

Result VolumeTextureImpl::GetLevelDesc(uint32_t level, VolumeDesc* desc) {
  if (level >= levels || !desc) return kErrInvalidCall;
  return volumes[level]->GetDesc(desc);
}
// The volume passes AddRef on to this texture, so the pointer handed out holds the whole texture
// until the caller releases it.
Result VolumeTextureImpl::GetVolumeLevel(uint32_t level, IVolume** out) {
  if (level >= levels || !out) return kErrInvalidCall;
  *out = volumes[level].get();
  (*out)->AddRef();
  return kOk;
}
Result VolumeTextureImpl::LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags) {
  if (level >= levels) return kErrInvalidCall;
  return volumes[level]->LockBox(locked, box, flags);
}
Result VolumeTextureImpl::UnlockBox(uint32_t level) {
  if (level >= levels) return kErrInvalidCall;
  return volumes[level]->UnlockBox();
}

}  // namespace pl::gfx::detail
