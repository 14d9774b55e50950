/*
 * Scales, turns, moves and tints a placed movie object through a matrix and a colour transform
 * held in this class. The setters store the value, mark it as set and hand the object a pointer to
 * it, which the destructor withdraws. Values set before an object is bound wait for OnBind.
 */
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

#include <cmath>

#include "libs/plyxplayer/ZPlacedObj.h"

CKD_ZOGOImage::~CKD_ZOGOImage() {
  // The object keeps pointers to the matrix and colour: let go of them.
  for (CKD_ZPlacedObj* o : m_apObject) {
    if (!o) continue;
    if (m_bTransformSet) o->SetExtraMatrix(nullptr);
    if (m_bColorSet) o->SetExternalColorTransform(nullptr);
  }
}

void CKD_ZOGOImage::OnBind() {
  if (m_bTransformSet) ApplyTransform();
  if (m_bColorSet) ApplyColor();
  CKD_ZMovieInterface::OnBind();
}

void CKD_ZOGOImage::ApplyTransform() {
  if (CKD_ZPlacedObj* o = GetPlacedObj()) o->SetExtraMatrix(&m_oTransform);
}

void CKD_ZOGOImage::ApplyColor() {
  if (CKD_ZPlacedObj* o = GetPlacedObj()) o->SetExternalColorTransform(&m_oColor);
}

void CKD_ZOGOImage::SetScale(float x, float y) {
  m_oTransform.m[0][0] = x;
  m_oTransform.m[1][1] = y;
  // Zeroing these drops an earlier rotation, so set the scale first and the rotation after it.
  m_oTransform.m[0][1] = m_oTransform.m[1][0] = 0.0f;
  m_afScale[0] = x;
  m_afScale[1] = y;
  m_bTransformSet = true;
  ApplyTransform();
}

void CKD_ZOGOImage::SetRotation(float degrees) {
  const float a = degrees * 3.14159265f / 180.0f;
  // With scales 2 and 1 and 90 degrees, the two rows become about (0, 2) and (-1, 0).
  const float c = std::cos(a), s = std::sin(a);
  // Row vectors, y down: x' = x c - y s, y' = x s + y c.
  m_oTransform.m[0][0] = c * m_afScale[0];
  m_oTransform.m[0][1] = s * m_afScale[0];
  m_oTransform.m[1][0] = -s * m_afScale[1];
  m_oTransform.m[1][1] = c * m_afScale[1];
  m_bTransformSet = true;
  ApplyTransform();
}

void CKD_ZOGOImage::SetPosition(const float* x, const float* y) {
  if (x) m_oTransform.m[3][0] = *x;
  if (y) m_oTransform.m[3][1] = *y;
  m_bTransformSet = true;
  ApplyTransform();
}

void CKD_ZOGOImage::GetPosition(float* x, float* y) const {
  CKD_ZPlacedObj* o = GetPlacedObj();
  const ORV::GMatrix& m = o ? o->GetMatrix() : m_oTransform;
  if (x) *x = m.m[3][0];
  if (y) *y = m.m[3][1];
}

void CKD_ZOGOImage::SetAlpha(int16_t alpha) {
  // Starts from identity, so a colour set earlier through SetColor is lost.
  m_oColor = SKD_ZColorTransform::Identity();
  m_oColor.mul[3] = alpha;
  m_bColorSet = true;
  ApplyColor();
}

void CKD_ZOGOImage::SetColor(const SKD_ZColorTransform& color) {
  m_oColor = color;
  m_bColorSet = true;
  ApplyColor();
}
