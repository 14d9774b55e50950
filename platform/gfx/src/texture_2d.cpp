/*
 * Checks the level number of each call on a 2d texture, then hands the call to that level's
 * surface on face 0, which does the work and gives the result.
 */
#include "texture_2d.h"

namespace pl::gfx::detail {

Result Texture2dImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
  if (level >= levels || !desc) return kErrInvalidCall;
  return Surface(0, level)->GetDesc(desc);
}
// The surface goes out with a reference added for the caller, who has to release it.
Result Texture2dImpl::GetSurfaceLevel(uint32_t level, ISurface** out) {
  if (level >= levels || !out) return kErrInvalidCall;
  *out = Surface(0, level);
  (*out)->AddRef();
  return kOk;
}
Result Texture2dImpl::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (level >= levels) return kErrInvalidCall;
  return Surface(0, level)->LockRect(locked, rect, flags);
}
Result Texture2dImpl::UnlockRect(uint32_t level) {
  if (level >= levels) return kErrInvalidCall;
  return Surface(0, level)->UnlockRect();
}

}  // namespace pl::gfx::detail
