/*
 * Serves a cube texture's calls by checking face and level, then passing the work to the surface
 * picked by Surface(face, level).
 */
#include "cube_texture.h"

namespace pl::gfx::detail {

Result CubeTextureImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
  if (level >= levels || !desc) return kErrInvalidCall;
  // Face 0 answers for all six, which have the same size at a given level.
  return Surface(0, level)->GetDesc(desc);
}
Result CubeTextureImpl::GetCubeMapSurface(CubeFace face, uint32_t level, ISurface** out) {
  uint32_t f = static_cast<uint32_t>(face);
  // Being unsigned, f needs no test against negative faces. The caller must release the surface it
  // gets.
  if (f >= 6 || level >= levels || !out) return kErrInvalidCall;
  *out = Surface(f, level);
  (*out)->AddRef();
  return kOk;
}
Result CubeTextureImpl::LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  uint32_t f = static_cast<uint32_t>(face);
  if (f >= 6 || level >= levels) return kErrInvalidCall;
  return Surface(f, level)->LockRect(locked, rect, flags);
}
Result CubeTextureImpl::UnlockRect(CubeFace face, uint32_t level) {
  uint32_t f = static_cast<uint32_t>(face);
  if (f >= 6 || level >= levels) return kErrInvalidCall;
  return Surface(f, level)->UnlockRect();
}

}  // namespace pl::gfx::detail
