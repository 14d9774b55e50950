// SKD_ZGfxSprite: one picture of a graphic library, a rectangle of a texture
// page. Its placement maps picture coordinates (0 to 1 on both axes) to
// texture coordinates of the page; a rotated picture is stored turned on
// its page. Bitmaps, bitmap fills and widget images point at it; it lives
// as long as its library, whatever its uses.
#pragma once

#include <cstdint>

#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace ORV {
class ITexture;
}

struct SKD_ZGfxSprite {
  uint32_t id = 0;
  ORV::GMatrix placement{ORV::IdentityFlag};
  ORV::ITexture* texture = nullptr;
  int uses = 0;

  // Page corners A (left, top) and B (right, bottom) in texture units.
  void SetPlacement(float ax, float ay, float bx, float by, bool rotated) {
    placement = ORV::GMatrix(ORV::IdentityFlag);
    if (rotated) {
      placement.m[0][0] = 0.0f;
      placement.m[0][1] = by - ay;
      placement.m[1][0] = ax - bx;
      placement.m[1][1] = 0.0f;
      placement.m[3][0] = bx;
      placement.m[3][1] = ay;
    } else {
      placement.m[0][0] = bx - ax;
      placement.m[1][1] = by - ay;
      placement.m[3][0] = ax;
      placement.m[3][1] = ay;
    }
  }
  ORV::GVector2 Map(const ORV::GVector2& p) const {
    return ORV::GVector2(p.x * placement.m[0][0] + p.y * placement.m[1][0] + placement.m[3][0],
                         p.x * placement.m[0][1] + p.y * placement.m[1][1] + placement.m[3][1]);
  }
};
