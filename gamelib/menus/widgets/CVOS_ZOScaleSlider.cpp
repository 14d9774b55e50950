/*
 * Shows a slider's position as one clipped bar image instead of notches. SetRange stores the
 * limits through the base class and then redefines the count, which SetPosition divides by to get
 * the filled fraction. The real-valued variant converts between its float range and those
 * positions, so SetRealRange comes before reading or writing a value.
 */
#include "gamelib/menus/widgets/CVOS_ZOScaleSlider.h"

#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"

CVOS_ZOScaleSlider::CVOS_ZOScaleSlider(const char* rightArrow, const char* leftArrow, const char* scale,
                                       bool singleNotch, bool noScale)
    : CVOS_ZOSlider(rightArrow, leftArrow, nullptr, singleNotch, true) {
  // The base constructor was given no notch prefix, so its own test would call a slider with only
  // a bar unused.
  m_bNotUsed = !rightArrow && !leftArrow && !scale;
  m_bNoNotches = noScale;
  if (!noScale && scale) {
    m_oScale.SetName(scale);
    m_oScale.SetDirection(0);
    m_oScale.SetStretchFlags(CKD_ZOGO_ClippedImage::kCutHorizontally);
  }
}

void CVOS_ZOScaleSlider::SetRange(int32_t first, int32_t last, int32_t positionMinimum, int32_t positionMaximum) {
  CVOS_ZOSlider::SetRange(first, last, positionMinimum, positionMaximum);
  // Steps are counted here, not positions, so the last position fills the bar: with 0 to 10,
  // position 5 gives 5 / 10 = 0.5 and position 10 gives 1.0.
  m_uCount = static_cast<uint32_t>(last - first);
}

void CVOS_ZOScaleSlider::UpdateArrows() {
  const bool left = m_iPosition != m_iFirst, right = m_iPosition != m_iLast;
  m_oLeft.SetActive(left);
  m_oLeft.SetVisible(left);
  m_oRight.SetActive(right);
  m_oRight.SetVisible(right);
}

bool CVOS_ZOScaleSlider::SetPosition(int32_t p) {
  m_iPosition = p;
  if (p > m_iPosMax) m_iPosition = m_bWraps ? m_iPosMin : m_iPosMax;
  if (p < m_iPosMin) m_iPosition = m_bWraps ? m_iPosMax : m_iPosMin;
  UpdateArrows();
  if (!m_bNotUsed && !m_bNoNotches) {
    m_oScale.SetFractions(m_uCount ? static_cast<float>(m_iPosition) / static_cast<float>(m_uCount) : 0.0f, 1.0f);
    if (CKD_ZPlacedObj* o = m_oScale.GetPlacedObj()) {
      o->Frame(0.0f);
      m_oScale.OnFrame(0.0f);
    }
  }
  UpdateValueText(0.0f);
  return true;
}

bool CVOS_ZOScaleSlider::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_bNotUsed) return false;
  for (CKD_ZMovieInterface* arrow : {&m_oLeft, &m_oRight})
    if (arrow->Bind(object)) {
      if (object->FromNavigationPool()) static_cast<CKD_ZNavigationObj*>(object)->SetEnabled(false);
      return true;
    }
  if (!m_bNoNotches && m_oScale.Bind(object)) return true;
  if (m_bValueUsed && m_oValue.Bind(object)) return true;
  return CKD_ZPlugin::ViewRegisterObj(object);
}

void CVOS_ZORealScaleSlider::SetRealRange(float minimum, float maximum, int32_t count) {
  m_fMin = minimum;
  m_fMax = maximum;
  SetRange(0, count - 1, 0, count - 1);
}

float CVOS_ZORealScaleSlider::GetRealValue() const {
  if (m_iOutMax == m_iOutMin) return m_fMin;
  return m_fMin + static_cast<float>(GetValue() - m_iOutMin) / static_cast<float>(m_iOutMax - m_iOutMin) *
                      (m_fMax - m_fMin);
}

void CVOS_ZORealScaleSlider::SetRealValue(float x) {
  if (m_uCount == 0 || m_fMax == m_fMin) return;
  const float step = (m_fMax - m_fMin) / static_cast<float>(m_uCount);
  // The added 0.005 keeps a quotient just under a whole step from being cut to the step below.
  // With 0 to 1 in 11 positions, 0.35 gives 3.505 and so position 3. ConvertVal clamps the result
  // first, so SetPosition does not wrap it.
  SetPosition(ConvertVal(static_cast<int32_t>((x - m_fMin) / step + 0.005f)));
}
