/*
 * Manages the storage of style tables and turns curved edges into points. Each table is one
 * aligned block whose elements are constructed in place, so it must be released by the matching
 * delete function here. A style change record owns the tables it carries and releases them in its
 * destructor. Flatten splits a curve recursively and writes its points in order from start to end.
 */
#include "libs/plyxplayer/ZShapeRecord.h"

#include <new>

#include "libs/plyxplayer/ZGradient.h"
#include "orv/Memory.h"
#include "orv/Report.h"

SKD_ZFillStyle::~SKD_ZFillStyle() {
  if (gradient) ORV::GMemDelete(ORV::gmem, gradient);
}

// Null means either a count of 0 or a failed allocation, so the caller must look at the count to
// tell them apart.
SKD_ZFillStyle* NewZFillStyles(uint16_t count) {
  if (count == 0) return nullptr;
  void* block = ORV::GMemAlignedAlloc(sizeof(SKD_ZFillStyle) * count, 16);
  if (!block) return nullptr;
  SKD_ZFillStyle* styles = static_cast<SKD_ZFillStyle*>(block);
  for (uint16_t i = 0; i < count; ++i) ::new (&styles[i]) SKD_ZFillStyle();
  return styles;
}

// The count must be the one given to NewZFillStyles: each destructor frees that style's gradient.
void DeleteZFillStyles(SKD_ZFillStyle* styles, uint16_t count) {
  if (!styles) return;
  for (uint16_t i = 0; i < count; ++i) styles[i].~SKD_ZFillStyle();
  ORV::GMemAlignedFree(styles);
}

SKD_ZLineStyle* NewZLineStyles(uint16_t count) {
  if (count == 0) return nullptr;
  void* block = ORV::GMemAlignedAlloc(sizeof(SKD_ZLineStyle) * count, 16);
  if (!block) return nullptr;
  SKD_ZLineStyle* styles = static_cast<SKD_ZLineStyle*>(block);
  for (uint16_t i = 0; i < count; ++i) ::new (&styles[i]) SKD_ZLineStyle();
  return styles;
}

// Line styles own nothing and need no destructor, hence no count.
void DeleteZLineStyles(SKD_ZLineStyle* styles) { ORV::GMemAlignedFree(styles); }

CKD_ZStyleChangeRecord::~CKD_ZStyleChangeRecord() {
  DeleteZFillStyles(fills, fillCount);
  DeleteZLineStyles(lines);
}

SKD_ZFillStyle* CKD_ZStyleChangeRecord::GetFillStyle(uint16_t index) const {
  if (index == 0) return nullptr;
  if (index > fillCount) {
    ORV::Report("CKD_ZStyleChangeRecord::GetFillStyle: The index is out of range");
    return nullptr;
  }
  return &fills[index - 1];
}

SKD_ZLineStyle* CKD_ZStyleChangeRecord::GetLineStyle(uint16_t index) const {
  if (index == 0) return nullptr;
  if (index > lineCount) {
    ORV::Report("CKD_ZStyleChangeRecord::GetLineStyle: The index is out of range");
    return nullptr;
  }
  return &lines[index - 1];
}

namespace {

struct SZCurve {
  float cx, cy, ax, ay;
  // The curve starts at the origin, so the start point's term drops out of the quadratic.
  void At(float t, float* x, float* y) const {
    const float a = 2.0f * t * (1.0f - t), b = t * t;
    *x = a * cx + b * ax;
    *y = a * cy + b * ay;
  }
};

// Splits the curve between two of its points until the chord lies within
// a pixel of the curve; `budget` bounds the points produced.
void ZCurveSubdivide(const SZCurve& c, float t0, float x0, float y0, float t1, float x1, float y1, int& budget,
                     float* out, int& n) {
  if (budget <= 0) return;
  const float ex = x1 - x0, ey = y1 - y0;
  const float chord = ex * ex + ey * ey;
  if (chord < 2.0f) return;
  const float tm = (t0 + t1) * 0.5f;
  float mx, my;
  c.At(tm, &mx, &my);
  const float k = (mx * x0 + my * y0) / chord;
  const float qx = ex * k, qy = ey * k;
  if ((mx - qx) * (mx - qx) + (my - qy) * (my - qy) <= 1.0f) return;
  // The budget is shared by both halves, and the first half is served first.
  --budget;  // the middle point's place
  ZCurveSubdivide(c, t0, x0, y0, tm, mx, my, budget, out, n);
  out[2 * n] = mx;
  out[2 * n + 1] = my;
  ++n;
  ZCurveSubdivide(c, tm, mx, my, t1, x1, y1, budget, out, n);
}

}  // namespace

int CKD_ZCurvedEdgeRecord::Flatten(float* xy) const {
  // The anchor is relative to the control point: control (10, 0) and anchor (0, 10) end at (10,
  // 10), with the middle at (7.5, 2.5).
  const SZCurve c{controlDx, controlDy, controlDx + anchorDx, controlDy + anchorDy};
  float ex, ey;
  c.At(1.0f, &ex, &ey);
  // One place is held back for the end point: 19 inner points and the end make 20, so xy must hold
  // 40 floats.
  int budget = kMaxPoints - 1;
  int n = 0;
  ZCurveSubdivide(c, 0.0f, 0.0f, 0.0f, 1.0f, ex, ey, budget, xy, n);
  xy[2 * n] = ex;
  xy[2 * n + 1] = ey;
  return n + 1;
}
