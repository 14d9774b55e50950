// Dialog units: the page layouts are given in the classic units of an
// 8-point dialog font, a quarter of its average character width across and
// an eighth of its height down. The dialog font here is 6 x 13 pixels.
#pragma once

#include "Setupbox/toolkit/Geometry.h"

namespace sbx {

inline Rect DialogUnitsRect(int x, int y, int width, int height) {
  return RectXYWH(x * 6 / 4, y * 13 / 8, width * 6 / 4, height * 13 / 8);
}

}  // namespace sbx
