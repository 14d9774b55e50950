// A sprite batch: textured quads queued between Begin and End and drawn
// with the sprite's own shaders.
//
// A sprite covers its source rectangle (the whole texture without one) in
// sprite units, its top-left corner at position - centre, and goes through
// the sprite transform. In object space (or billboard) mode the result is
// further multiplied by the world and view matrices and taken as clip-space
// coordinates; otherwise it is in pixels of the current viewport.
// Begin sets the render and sampler states the batch needs (blending when
// asked, no culling, no depth test) and End restores the states it found,
// unless the flags say otherwise; the caller may change states in between.
#pragma once

#include <cstdint>

#include "pl/export.h"
#include "pl/gfx/device.h"
#include "pl/gfx/types.h"

namespace pl::gfx {

constexpr uint32_t kSpriteDoNotSaveState = 0x1;
constexpr uint32_t kSpriteDoNotModifyRenderState = 0x2;
constexpr uint32_t kSpriteObjectSpace = 0x4;
constexpr uint32_t kSpriteBillboard = 0x8;
constexpr uint32_t kSpriteAlphaBlend = 0x10;
constexpr uint32_t kSpriteSortTexture = 0x20;
constexpr uint32_t kSpriteDoNotAddRefTexture = 0x100;

class PL_API ISprite : public IObject {
 public:
  virtual IDevice* GetDevice() = 0;  // no reference added
  virtual Result Begin(uint32_t flags) = 0;
  virtual Result Draw(IBaseTexture* texture, const Rect* source, const float center[3], const float position[3],
                      Color color) = 0;
  virtual Result Flush() = 0;
  virtual Result End() = 0;
  virtual Result SetTransform(const Matrix& transform) = 0;
  virtual Result GetTransform(Matrix* transform) = 0;
  virtual Result SetWorldViewLH(const Matrix* world, const Matrix* view) = 0;
  virtual Result SetWorldViewRH(const Matrix* world, const Matrix* view) = 0;
  virtual Result OnLostDevice() = 0;
  virtual Result OnResetDevice() = 0;
};

PL_API Result CreateSprite(IDevice* device, ISprite** sprite);

}  // namespace pl::gfx
