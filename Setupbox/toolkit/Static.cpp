#include "Setupbox/toolkit/Static.h"

namespace sbx {

uint32_t CStatic::TextFlags(uint32_t style) {
  uint32_t flags = 0;
  uint32_t type = style & kSsTypeMask;
  if (type == kSsRight) flags |= kTextRight;
  if (type == kSsCenter) flags |= kTextCenter;
  if (style & kSsCenterImage) flags |= kTextVCenter | kTextSingleLine;
  if (style & kSsNoPrefix) flags |= kTextNoPrefix;
  // Path and word ellipses are drawn as an end ellipsis here: the labels
  // are short texts, never paths.
  if (style & kSsEllipsisMask) flags |= kTextEndEllipsis;
  if (!(style & kSsCenterImage) && !(style & kSsEllipsisMask) && type != kSsSimple) flags |= kTextWordBreak;
  if (type == kSsSimple) flags |= kTextSingleLine;
  return flags;
}

void CStatic::OnPaint(Canvas& canvas) {
  canvas.DrawText(GetFont(), GetWindowText(), GetClientRect(), TextFlags(GetStyle()), textColor);
}

bool CStatic::OnEraseBkgnd(Canvas& canvas) {
  canvas.Fill(GetClientRect(), Rgb(240, 240, 240));
  return true;
}

}  // namespace sbx
