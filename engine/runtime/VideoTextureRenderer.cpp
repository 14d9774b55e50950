/*
 * Takes decoded pictures on one side and draws the newest into a target texture on the other.
 * ReceivePicture copies the pixels into a pending buffer; Draw uploads them to an internal texture
 * and stretches that over the chosen rectangle of the target. The lock guards the buffers,
 * textures and sizes, and is released before the drawing itself. Pictures are accepted only after
 * SetPictureSize has given their size.
 */
#include "engine/runtime/VideoTextureRenderer.h"

#include <cstring>

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "orv/ClassIds.h"
#include "orv/GColor.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace ORV {

namespace {
constexpr uint32_t kMaxVideoSide = 4096;
}

CVideoTextureRenderer::CVideoTextureRenderer() { m_lock.Setup(); }

CVideoTextureRenderer::~CVideoTextureRenderer() {
  ReleaseInternalTexture();
  if (m_pTarget) m_pTarget->Release();
  m_pTarget = nullptr;
}

void CVideoTextureRenderer::ReleaseInternalTexture() {
  if (m_pInternal) m_pInternal->Release();
  m_pInternal = nullptr;
  // A newly made texture holds no picture yet, so Draw must wait for an upload.
  m_bUpToDate = false;
}

void CVideoTextureRenderer::MakeInternalTexture() {
  // Does nothing until both target and size are known, so SetTarget and SetPictureSize may come in
  // either order.
  if (m_pInternal || !m_pTarget || m_uWidth == 0 || m_uHeight == 0) return;
  ITexture* made = CTextureManager::Create(ClassId::CDX9Texture2d);
  auto* texture = static_cast<ITexture2d*>(made);
  if (!texture) return;
  if (texture->Initialize(m_uWidth, m_uHeight, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                          TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE) != TEXRESULT_SUCCESS) {
    // Pictures are then dropped; the player itself keeps going.
    texture->Release();
    return;
  }
  m_pInternal = texture;
}

void CVideoTextureRenderer::SetTarget(ITexture* target, float left, float top, float right, float bottom,
                                      uint32_t clearColour) {
  CMutexAutoLock lock(m_lock);
  // The new reference is taken before the old one is dropped, so setting the same target again
  // cannot destroy it.
  if (target) target->AddRef();
  if (m_pTarget) m_pTarget->Release();
  m_pTarget = target;
  m_fLeft = left;
  m_fTop = top;
  m_fRight = right;
  m_fBottom = bottom;
  m_uClearColour = clearColour;
  ReleaseInternalTexture();
  MakeInternalTexture();
}

bool CVideoTextureRenderer::SetPictureSize(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxVideoSide || height > kMaxVideoSide) return false;
  CMutexAutoLock lock(m_lock);
  if (width != m_uWidth || height != m_uHeight) ReleaseInternalTexture();
  m_uWidth = width;
  m_uHeight = height;
  // Pending pixels have the old size, and Draw would read them with the new one.
  m_bPending = false;
  MakeInternalTexture();
  return true;
}

bool CVideoTextureRenderer::ReceivePicture(const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                                           uint32_t bitsPerPixel, bool bottomUp) {
  // A width of 1920 needs a pitch of at least 7680 bytes. The sizes are widened first so that the
  // product cannot wrap at 32 bits.
  if (!pixels || bitsPerPixel != 32 || size_t(pitch) < size_t(width) * 4) return false;
  CMutexAutoLock lock(m_lock);
  // Refuses a picture whose size differs from the one last set, which the internal texture was
  // made for.
  if (width != m_uWidth || height != m_uHeight || width == 0) return false;
  // The rows are put in order and alpha forced here, under the lock, so the
  // render side only uploads.
  m_spare.resize(size_t(width) * height * 4);
  pl::gfx::CopyArgbRows(m_spare.data(), size_t(width) * 4, pixels, pitch, width, height,
                        pl::gfx::kLoadOpaque | (bottomUp ? pl::gfx::kLoadBottomUp : 0));
  // The newest picture wins: one not yet drawn is replaced, and its buffer serves for the next
  // copy.
  m_pending.swap(m_spare);
  m_bPending = true;
  return true;
}

bool CVideoTextureRenderer::HasPictureToDraw() {
  CMutexAutoLock lock(m_lock);
  return m_bPending && m_pTarget && m_pInternal;
}

void CVideoTextureRenderer::Draw(CRenderDevice* device) {
  ITexture* target = nullptr;
  ITexture2d* picture = nullptr;
  float left, top, right, bottom;
  uint32_t clear;
  {
    CMutexAutoLock lock(m_lock);
    if (m_bPending && m_pTarget && m_pInternal) {
      // A default-pool texture lost with the device holds no surface until
      // the device is reset: the picture is dropped.
      if (!(m_pInternal->GetFlags() & TEXFLAG_LOST)) {
        pl::gfx::ISurface* surface = m_pInternal->GetNativeSurface(0, 0);
        if (surface && !pl::gfx::Failed(pl::gfx::LoadSurfaceFromMemory(surface, m_pending.data(), m_uWidth * 4,
                                                                         m_uWidth, m_uHeight, 0)))
          m_bUpToDate = true;
      }
    }
    // Cleared even when the upload failed, so each picture is tried once.
    m_bPending = false;
    // The up-to-date flag outlives the upload, so a call without a new picture draws the last one
    // again.
    if (!m_bUpToDate || !m_pTarget || !m_pInternal || !device) return;
    // Held past the lock: another thread may hand over a new target meanwhile.
    target = m_pTarget;
    // These references keep both textures alive if SetTarget or SetPictureSize releases them
    // during the drawing.
    target->AddRef();
    picture = m_pInternal;
    picture->AddRef();
    left = m_fLeft;
    top = m_fTop;
    right = m_fRight;
    bottom = m_fBottom;
    clear = m_uClearColour;
  }
  // A scene is opened only when none is active, and only that scene is ended below.
  const bool ownScene = !device->IsInScene();
  if (ownScene) device->BeginScene("video");
  {
    CRenderDeviceTargetContext context(device);
    // The picture covers its rectangle whatever the scene left set: no
    // culling (render targets flip the winding on some devices), no depth.
    CRenderDeviceStateContext states(device);
    states.SetRenderState(RS_CULLMODE, reinterpret_cast<void*>(static_cast<uintptr_t>(CULL_NONE)), 0);
    states.SetRenderState(RS_ZENABLE, nullptr, 0);
    ITexture* targets[1] = {target};
    if (context.SetRenderTarget(targets, 1, nullptr, 0) == RENDERDEVICE_SUCCESS) {
      const bool whole = left == 0.0f && top == 0.0f && right == 1.0f && bottom == 1.0f;
      // A picture that leaves part of the target uncovered needs the rest filled with the clear
      // colour.
      if (!whole) device->ClearRenderTarget(1, GColor(clear), 1.0f, 0);
      const float w = static_cast<float>(target->GetWidth(0)), h = static_cast<float>(target->GetHeight(0));
      device->Begin2d(TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_NONE, TEXADDRESS_CLAMP, TEXADDRESS_CLAMP);
      // Fractions become pixels: on a target 1024 wide, left 0.25 and right 0.75 give 256 to 768.
      device->DrawSprite2d(picture, left * w, top * h, right * w, bottom * h, GColor(0xFFFFFFFFu));
      device->End2d();
    }
  }
  if (ownScene) device->EndScene();
  picture->Release();
  target->Release();
}

}  // namespace ORV
