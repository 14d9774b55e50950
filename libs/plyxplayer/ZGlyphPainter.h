// IKD_ZGlyphPainter: what the texts need of the 2D world to draw: a world
// transform, and textured two-triangle quads over four corners in the
// order (0,0), (0,h), (w,0), (w,h) with a colour per corner (ARGB). The
// player hands its painter to the texts it draws.
#pragma once

#include <cstdint>

#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace ORV {
class ITexture;
}

class IKD_ZGlyphPainter {
 public:
  virtual ~IKD_ZGlyphPainter() {}
  virtual void SetWorldTransform(const ORV::GMatrix& world) = 0;
  virtual void DrawGlyph(ORV::ITexture* texture, const ORV::GVector2 corners[4], const ORV::GVector2 uv[4],
                         const uint32_t colours[4]) = 0;
};
