// 2D mode: textured sprites in pixels of render target 0 (y downward),
// drawn through the device's sprite batch.
#include <utility>

#include "engine/render/D3DConversions.h"
#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"
#include "pl/gfx/sprite.h"

namespace ORV {

namespace {

// Pixels scaled by (sx, sy) -> clip space of a W x H target.
pl::gfx::Matrix SpriteTransform(float w, float h, float sx, float sy) {
  pl::gfx::Matrix m = pl::gfx::IdentityMatrix();
  m.m[0][0] = 2.0f / (w * sx);
  m.m[1][1] = -2.0f / (h * sy);
  m.m[3][0] = -1.0f;
  m.m[3][1] = 1.0f;
  return m;
}

}  // namespace

eRenderDeviceResult CRenderDevice::Begin2d(eTEXTUREFILTER mag, eTEXTUREFILTER min, eTEXTUREFILTER mip,
                                           eTEXTUREADDRESS u, eTEXTUREADDRESS v) {
  m_bIn2dMode = true;
  FlushRenderStates();
  if (m_pSprite) {
    pl::gfx::Matrix identity = pl::gfx::IdentityMatrix();
    m_pSprite->SetWorldViewLH(&identity, &identity);
    m_pSprite->Begin(pl::gfx::kSpriteAlphaBlend | pl::gfx::kSpriteBillboard);
  }
  // The sprite changed states behind the device's back.
  InvalidateRenderStates();
  if (m_pNativeDevice) {
    using pl::gfx::SamplerState;
    m_pNativeDevice->SetSamplerState(0, SamplerState::MagFilter, GetD3DTextureFilter(mag));
    m_pNativeDevice->SetSamplerState(0, SamplerState::MinFilter, GetD3DTextureFilter(min));
    m_pNativeDevice->SetSamplerState(0, SamplerState::MipFilter, GetD3DTextureFilter(mip));
    m_pNativeDevice->SetSamplerState(0, SamplerState::AddressU, GetD3DTextureAddress(u));
    m_pNativeDevice->SetSamplerState(0, SamplerState::AddressV, GetD3DTextureAddress(v));
  }
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::End2d() {
  if (m_pSprite) m_pSprite->End();
  m_bIn2dMode = false;
  InvalidateRenderStates();
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::DrawSprite2d(const ITexture* texture, float x0, float y0, float x1, float y1,
                                                const GColor& colour) {
  ITexture* target = m_apRenderTargets[0];
  if (!texture || !target || !m_pSprite) return RENDERDEVICE_FAILURE;
  float w = static_cast<float>(target->GetWidth(0)), h = static_cast<float>(target->GetHeight(0));
  float sx = static_cast<float>(texture->GetWidth(0)) / (x1 - x0);
  float sy = static_cast<float>(texture->GetHeight(0)) / (y1 - y0);
  m_pSprite->SetTransform(SpriteTransform(w, h, sx, sy));
  FlushRenderStates();
  float position[3] = {x0 * sx, y0 * sy, 0.0f};
  m_pSprite->Draw(texture->GetNativeTexture(), nullptr, nullptr, position, colour.Get());
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::DrawSprite2d(const ITexture* texture, float x0, float y0, float x1, float y1,
                                                float s0, float t0, float s1, float t1, const GColor& colour) {
  ITexture* target = m_apRenderTargets[0];
  if (!texture || !target || !m_pSprite) return RENDERDEVICE_FAILURE;
  float tw = static_cast<float>(texture->GetWidth(0)), th = static_cast<float>(texture->GetHeight(0));
  pl::gfx::Rect source{static_cast<int32_t>(s0 * tw), static_cast<int32_t>(t0 * th), static_cast<int32_t>(s1 * tw),
                       static_cast<int32_t>(t1 * th)};
  float sx = 1.0f, sy = 1.0f;
  if (source.right < source.left) {
    std::swap(source.left, source.right);
    sx = -1.0f;
  }
  if (source.bottom < source.top) {
    std::swap(source.top, source.bottom);
    sy = -1.0f;
  }
  sx *= tw / (x1 - x0);
  sy *= th / (y1 - y0);
  float w = static_cast<float>(target->GetWidth(0)), h = static_cast<float>(target->GetHeight(0));
  m_pSprite->SetTransform(SpriteTransform(w, h, sx, sy));
  FlushRenderStates();
  // A negative scale lays the sprite out from its start edge toward smaller
  // coordinates, so a mirrored axis starts at its far edge (x1 or y1): the
  // mirrored image then covers the same rectangle a plain one would.
  const float startX = sx < 0.0f ? x1 : x0, startY = sy < 0.0f ? y1 : y0;
  float position[3] = {(startX - 0.5f) * sx, (startY - 0.5f) * sy, 0.0f};
  m_pSprite->Draw(texture->GetNativeTexture(), &source, nullptr, position, colour.Get());
  return RENDERDEVICE_SUCCESS;
}

}  // namespace ORV
