// CStatic: a text label, and CTransparentStatic: a label that draws only
// its text, so the skin behind it shows. The static style decides the
// alignment, centring on one line, prefix handling, ellipses and breaking.
#pragma once

#include "Setupbox/toolkit/Wnd.h"

namespace sbx {

enum : uint32_t {
  kSsLeft = 0x0,
  kSsCenter = 0x1,
  kSsRight = 0x2,
  kSsSimple = 0xB,
  kSsTypeMask = 0x1F,
  kSsNoPrefix = 0x80,
  kSsCenterImage = 0x200,
  kSsEndEllipsis = 0x4000,
  kSsPathEllipsis = 0x8000,
  kSsWordEllipsis = 0xC000,
  kSsEllipsisMask = 0xC000,
};

class CStatic : public CWnd {
 public:
  // The text drawing flags of a static style.
  static uint32_t TextFlags(uint32_t style);
  void OnPaint(Canvas& canvas) override;
  bool OnEraseBkgnd(Canvas& canvas) override;
  Color textColor = Rgb(0, 0, 0);
};

class CTransparentStatic : public CStatic {
 public:
  bool OnEraseBkgnd(Canvas&) override { return true; }
};

}  // namespace sbx
