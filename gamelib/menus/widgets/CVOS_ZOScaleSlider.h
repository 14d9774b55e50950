// CVOS_ZOScaleSlider: a slider shown as one bar image that fills to the
// position (a clipped image cut horizontally), between the two arrows.
// It shares the notch slider's range, input and arrows, with a count of
// last - first; CVOS_ZORealScaleSlider maps positions onto a real range.
#pragma once

#include "gamelib/menus/gadgets/CKD_ZOGO_ClippedImage.h"
#include "gamelib/menus/widgets/CVOS_ZOSlider.h"

class CVOS_ZOScaleSlider : public CVOS_ZOSlider {
 public:
  CVOS_ZOScaleSlider(const char* rightArrow, const char* leftArrow, const char* scale, bool singleNotch,
                     bool noScale);

  void SetRange(int32_t first, int32_t last, int32_t positionMinimum, int32_t positionMaximum);
  bool SetPosition(int32_t position) override;
  void UpdateArrows() override;
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CKD_ZOGO_ClippedImage& Scale() { return m_oScale; }

 private:
  CKD_ZOGO_ClippedImage m_oScale{1, 3};
};

class CVOS_ZORealScaleSlider : public CVOS_ZOScaleSlider {
 public:
  using CVOS_ZOScaleSlider::CVOS_ZOScaleSlider;
  void SetRealRange(float minimum, float maximum, int32_t count);
  float GetRealValue() const;
  void SetRealValue(float x);

 private:
  float m_fMin = 0.0f, m_fMax = 0.0f;
};
