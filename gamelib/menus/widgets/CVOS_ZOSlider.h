// CVOS_ZOSlider: a value shown as a row of up to 30 notches (lit up to the
// position, or only at it) between a left and a right arrow, with an
// optional percentage text. Like a label switch it is appended to its
// option row's plug-in and reacts to left and right only while the row
// holds the focus. CVOS_ZORealSlider maps its positions onto a real range.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZPlugin.h"

class CVOS_ZOSlider : public CKD_ZPlugin {
 public:
  static constexpr int kNotches = 30;

  CVOS_ZOSlider() { MarkInterfaceUnused(); m_bNotUsed = true; }
  CVOS_ZOSlider(const char* notchPrefix, bool singleNotch, bool noNotches);
  CVOS_ZOSlider(const char* rightArrow, const char* leftArrow, const char* notchPrefix, bool singleNotch,
                bool noNotches);

  // False (reported) when a notch name would not fit an instance name.
  bool SetNames(const char* rightArrow, const char* leftArrow, const char* notchPrefix, bool singleNotch,
                bool noNotches);
  void SetValueTextName(const char* name);
  void SetRange(int32_t first, int32_t last, int32_t positionMinimum, int32_t positionMaximum);
  int32_t ConvertVal(int32_t value) const;
  virtual bool SetPosition(int32_t position);
  bool StepRight() { return SetPosition(m_iPosition + 1); }
  bool StepLeft() { return SetPosition(m_iPosition - 1); }
  int32_t GetValue() const;
  int32_t GetPosition() const { return m_iPosition; }
  void SetWraps(bool wraps) { m_bWraps = wraps; }

  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;
  // Steps from the pad while the slider is on and its row has the focus.
  bool OnInput(const SInputMessage* message) override;
  // A click on an arrow is left or right on the row.
  bool OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) override;
  virtual void UpdateArrows();

  CKD_ZMovieInterface& Notch(int i) { return m_aoNotches[i >= 0 && i < kNotches ? i : 0]; }
  CVOS_ZOText& ValueText() { return m_oValue; }
  CKD_ZMovieInterface& LeftArrow() { return m_oLeft; }
  CKD_ZMovieInterface& RightArrow() { return m_oRight; }

 protected:
  bool NotchLit(int i) const { return m_bSingleNotch ? i == m_iPosition : i < m_iPosition; }
  void UpdateNotches();
  void UpdateValueText(float rounding);
  bool RowAllowsInput();
  static bool PressArrow(CKD_ZMovieInterface& arrow);

  CKD_ZMovieInterface m_oLeft, m_oRight;
  CKD_ZMovieInterface m_aoNotches[kNotches];
  CVOS_ZOText m_oValue;
  bool m_bValueUsed = false;
  bool m_bSingleNotch = false;
  bool m_bNotUsed = false;
  bool m_bWraps = false;
  bool m_bNoNotches = false;
  int32_t m_iOutMin = 0, m_iOutMax = 0, m_iPosMin = 0, m_iPosMax = 0, m_iFirst = 0, m_iLast = 0;
  uint32_t m_uCount = 0;
  int32_t m_iPosition = 0;
};

class CVOS_ZORealSlider : public CVOS_ZOSlider {
 public:
  using CVOS_ZOSlider::CVOS_ZOSlider;
  void SetRealRange(float minimum, float maximum, int32_t count);
  float GetRealValue() const;

 private:
  float m_fMin = 0.0f, m_fMax = 0.0f;
};
