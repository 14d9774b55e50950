/*
 * Keeps an integer position and draws it as lit notches, arrow states and an optional percentage.
 * Two ranges are held side by side: positions, which SetPosition limits, and output values, which
 * GetValue derives from the position. Pad input must pass the row's focus test and the arrow's own
 * state before it becomes a step through the virtual SetPosition. SetNames clears both ranges, so
 * SetRange comes after it and SetPosition after that.
 */
#include "gamelib/menus/widgets/CVOS_ZOSlider.h"

#include <cmath>
#include <cstdio>

#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Report.h"

namespace {
CKD_ZNavigationObj* SliderNavigation(CKD_ZPlacedObj* o) {
  return o && o->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(o) : nullptr;
}
}  // namespace

CVOS_ZOSlider::CVOS_ZOSlider(const char* notchPrefix, bool singleNotch, bool noNotches) {
  SetNames(nullptr, nullptr, notchPrefix, singleNotch, noNotches);
}

CVOS_ZOSlider::CVOS_ZOSlider(const char* rightArrow, const char* leftArrow, const char* notchPrefix,
                             bool singleNotch, bool noNotches) {
  SetNames(rightArrow, leftArrow, notchPrefix, singleNotch, noNotches);
}

bool CVOS_ZOSlider::SetNames(const char* rightArrow, const char* leftArrow, const char* notchPrefix,
                             bool singleNotch, bool noNotches) {
  m_oRight.SetName(rightArrow);
  m_oLeft.SetName(leftArrow);
  m_iOutMin = m_iOutMax = m_iPosMin = m_iPosMax = m_iFirst = m_iLast = m_iPosition = 0;
  m_uCount = 0;
  m_bValueUsed = false;
  m_bSingleNotch = singleNotch;
  m_bNoNotches = noNotches;
  m_bNotUsed = !rightArrow && !leftArrow && !notchPrefix;
  MarkInterfaceUnused();
  if (noNotches || !notchPrefix) return true;
  // All names are built before one is assigned, so a prefix that is too long leaves the notches'
  // names as they were. The arrow names and the cleared range have already taken effect by then.
  char names[kNotches][CKD_ZCallbackInterface::kNameSize];
  for (int i = 0; i < kNotches; ++i) {
    const int n = std::snprintf(names[i], sizeof names[i], "%s%d", notchPrefix, i);
    if (n < 0 || n >= static_cast<int>(sizeof names[i])) {
      ORV::Report("CVOS_ZOSlider::SetNames: the notch prefix \"%s\" is too long", notchPrefix);
      return false;
    }
  }
  for (int i = 0; i < kNotches; ++i) m_aoNotches[i].SetName(names[i]);
  return true;
}

void CVOS_ZOSlider::SetValueTextName(const char* name) {
  m_oValue.SetName(name);
  m_bValueUsed = true;
}

// Neither moves the position nor redraws; a SetPosition afterwards brings the position inside the
// new limits and updates the arrows and notches.
void CVOS_ZOSlider::SetRange(int32_t first, int32_t last, int32_t positionMinimum, int32_t positionMaximum) {
  m_iOutMin = m_iFirst = first;
  m_iOutMax = m_iLast = last;
  m_iPosMin = positionMinimum;
  m_iPosMax = positionMaximum;
  m_uCount = static_cast<uint32_t>(last - first + 1);
  if (!m_bNoNotches && m_uCount >= kNotches) ORV::Report("CVOS_ZOSlider::SetRange: Number of elements out of range");
}

int32_t CVOS_ZOSlider::ConvertVal(int32_t value) const {
  if (value < m_iPosMin || value > m_iPosMax) {
    ORV::Report("CVOS_ZOSlider::ConvertVal: %d out of bounds", value);
    value = value < m_iPosMin ? m_iPosMin : m_iPosMax;
  }
  if (m_iPosMax == m_iPosMin) return m_iOutMin;
  // Maps positions linearly to outputs: with positions 0 to 10 and outputs 100 to 200, position 3
  // gives 100 + 3 / 10 * 100 = 130. Adding 0.5 before the cast rounds a positive result to the
  // nearest integer.
  const float f = static_cast<float>(m_iOutMin) + static_cast<float>(value - m_iPosMin) /
                                                      static_cast<float>(m_iPosMax - m_iPosMin) *
                                                      static_cast<float>(m_iOutMax - m_iOutMin);
  return static_cast<int32_t>(f + 0.5f);
}

void CVOS_ZOSlider::UpdateValueText(float rounding) {
  if (!m_bValueUsed) return;
  const float span = static_cast<float>(m_iPosMax - m_iPosMin);
  const float percent = span != 0.0f ? static_cast<float>(m_iPosition - m_iPosMin) / span * 100.0f : 0.0f;
  // The cast cuts off the fraction, so position 2 of 0 to 3 shows 66. A rounding of 0.05 only
  // lifts results just below a whole number, such as 28.99 to 29.
  m_oValue.SetNumber(static_cast<int32_t>(percent + rounding), CKD_ZTextEntry::kPercent, 100);
}

void CVOS_ZOSlider::UpdateNotches() {
  if (m_bNotUsed || m_bNoNotches) return;
  // Only the first 30 positions have notches.
  const int count = m_uCount < static_cast<uint32_t>(kNotches) ? static_cast<int>(m_uCount) : kNotches;
  for (int i = 0; i < count; ++i) {
    // At position 3 the filling kind lights notches 0, 1 and 2, the single kind only notch 3.
    const bool lit = NotchLit(i);
    m_aoNotches[i].SetVisible(lit);
    m_aoNotches[i].SetActive(lit);
    if (CKD_ZPlacedObj* o = m_aoNotches[i].GetPlacedObj())
      if (lit) o->Frame(0.0f);
  }
}

bool CVOS_ZOSlider::SetPosition(int32_t p) {
  const int32_t old = m_iPosition;
  m_iPosition = p;
  // Both tests look at the requested p, so the second cannot undo a wrap made by the first. With 0
  // to 4 and wrapping, 5 becomes 0 and -1 becomes 4; without wrapping they stop at 4 and 0.
  if (p > m_iPosMax) m_iPosition = m_bWraps ? m_iPosMin : m_iPosMax;
  if (p < m_iPosMin) m_iPosition = m_bWraps ? m_iPosMax : m_iPosMin;
  UpdateValueText(0.05f);
  UpdateArrows();
  UpdateNotches();
  return m_iPosition != old;
}

int32_t CVOS_ZOSlider::GetValue() const {
  if (m_uCount == 0) return m_iOutMin;
  // With the count one more than the span, the product falls a little short and rounding away from
  // zero makes it whole: for 100 to 104, position 3 gives 4 / 5 * 3 = 2.4, then 3, then 103.
  const float d = static_cast<float>(m_iOutMax - m_iOutMin) / static_cast<float>(m_uCount) *
                  static_cast<float>(m_iPosition);
  return static_cast<int32_t>(d > 0.0f ? std::ceil(d) : std::floor(d)) + m_iOutMin;
}

void CVOS_ZOSlider::UpdateArrows() {
  m_oLeft.SetActive(m_iPosition != m_iFirst);
  m_oRight.SetActive(m_iPosition != m_iLast);
}

bool CVOS_ZOSlider::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_bNotUsed) return false;
  for (CKD_ZMovieInterface* arrow : {&m_oLeft, &m_oRight})
    if (arrow->Bind(object)) {
      if (CKD_ZNavigationObj* n = SliderNavigation(object)) n->SetEnabled(false);
      return true;
    }
  if (!m_bNoNotches)
    for (int i = 0; i < kNotches; ++i)
      if (m_aoNotches[i].Bind(object)) {
        // A notch can bind after the position was set, so its look is worked out again here; one
        // beyond the count starts hidden.
        const bool lit = static_cast<uint32_t>(i) < m_uCount && NotchLit(i);
        m_aoNotches[i].SetVisible(lit);
        m_aoNotches[i].SetActive(lit);
        return true;
      }
  if (m_bValueUsed && m_oValue.Bind(object)) return true;
  return CKD_ZPlugin::ViewRegisterObj(object);
}

bool CVOS_ZOSlider::RowAllowsInput() {
  CKD_ZNavigationObj* row = SliderNavigation(FindPlacedObj());
  return !row || row->GetState() == CKD_ZNavigationObj::kFocused;
}

bool CVOS_ZOSlider::PressArrow(CKD_ZMovieInterface& arrow) {
  CKD_ZPlacedObj* o = arrow.GetPlacedObj();
  if (!arrow.IsActiveWish() || !o || !o->IsVisible()) return false;
  if (CKD_ZNavigationObj* n = SliderNavigation(o)) n->ChangeState(CKD_ZNavigationObj::kPressed);
  return true;
}

bool CVOS_ZOSlider::OnInput(const SInputMessage* message) {
  if (!message || m_bNotUsed || !IsOn() || !RowAllowsInput()) return true;
  switch (message->action) {
    case CKD_ZInputMng::kPovLeft:
    case CKD_ZInputMng::kJoy1Left:
      if (PressArrow(m_oLeft)) StepLeft();
      // The press is used up even when the arrow refuses it, so a left at the first position goes
      // no further.
      return false;
    case CKD_ZInputMng::kPovRight:
    case CKD_ZInputMng::kJoy1Right:
      if (PressArrow(m_oRight)) StepRight();
      return false;
    default:
      return true;
  }
}

bool CVOS_ZOSlider::OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) {
  if (m_bNotUsed) return false;
  return ZPointerOnArrows(object, m_oLeft.GetPlacedObj(), m_oRight.GetPlacedObj(), FindPlacedObj(), action);
}

void CVOS_ZORealSlider::SetRealRange(float minimum, float maximum, int32_t count) {
  m_fMin = minimum;
  m_fMax = maximum;
  // The count is the number of positions: 0.5 to 1.5 with 5 gives positions 0 to 4, and position 1
  // reads back as 0.75.
  SetRange(0, count - 1, 0, count - 1);
}

float CVOS_ZORealSlider::GetRealValue() const {
  if (m_iOutMax == m_iOutMin) return m_fMin;
  return m_fMin + static_cast<float>(GetValue() - m_iOutMin) / static_cast<float>(m_iOutMax - m_iOutMin) *
                      (m_fMax - m_fMin);
}
