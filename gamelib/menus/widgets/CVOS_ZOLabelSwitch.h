// CVOS_ZOLabelSwitch: the arrow-value-arrow control of an option row. Left
// and right step an integer value through a range; the value text shows
// it as a dictionary word (the key's column), a list entry or a number.
// Appended to the row's plug-in, it reacts only while the row holds the
// focus (unless always responsive); arrow presses never reach the game
// flow, and the arrows are never focused themselves.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZPlugin.h"

class CKD_ZNavigationObj;

class CVOS_ZOLabelSwitch : public CKD_ZPlugin {
 public:
  CVOS_ZOLabelSwitch();
  CVOS_ZOLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText);

  void SetNames(const char* rightArrow, const char* leftArrow, const char* valueText);
  void SetKeyRange(const char* key, int32_t count, int32_t value, bool wraps, int32_t minimum, int32_t maximum,
                   int32_t step);
  void SetTextRange(const CKD_ZTextEntry* texts, int32_t count, int32_t value, bool wraps);

  void Update(float dt) override { m_fSinceStep += dt; }
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  // A click on an arrow is left or right on the row.
  bool OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) override;
  int OnTransition(SKD_ZTransition* transition) override;

  virtual void UpdateText();
  virtual void UpdateArrows();
  virtual void Increment();
  virtual void Decrement();
  bool PressLeft() { return PressArrow(m_oLeft); }
  bool PressRight() { return PressArrow(m_oRight); }

  void SetAlwaysResponsive(bool always) { m_bAlwaysResponsive = always; }
  int32_t GetValue() const { return m_iValue; }
  bool IsChanged() const { return m_bChanged; }
  void ClearChanged() { m_bChanged = false; }
  float GetTimeSinceStep() const { return m_fSinceStep; }
  CVOS_ZOText& ValueText() { return m_oValue; }
  CKD_ZMovieInterface& LeftArrow() { return m_oLeft; }
  CKD_ZMovieInterface& RightArrow() { return m_oRight; }

 protected:
  static bool PressArrow(CKD_ZMovieInterface& arrow);
  void Changed();

  bool m_bAlwaysResponsive = false;
  CKD_ZMovieInterface m_oLeft;
  CKD_ZMovieInterface m_oRight;
  CVOS_ZOText m_oValue;
  const char* m_pszKey = nullptr;
  const CKD_ZTextEntry* m_pTexts = nullptr;
  int32_t m_iMinimum = 0, m_iMaximum = 0, m_iValue = 0, m_iStep = 0, m_iCount = 0;
  bool m_bWraps = false;
  bool m_bChanged = false;
  float m_fSinceStep = 0.0f;
};

// An on/off (or any keyed) switch: the screen sets its range.
class CKD_ZOBoolLabelSwitch : public CVOS_ZOLabelSwitch {
 public:
  using CVOS_ZOLabelSwitch::CVOS_ZOLabelSwitch;
};

// Braking power 100 to 250 in steps of 50, wrapping; 300 shows the help text.
class CKD_ZOBrakingPowerLabelSwitch : public CVOS_ZOLabelSwitch {
 public:
  CKD_ZOBrakingPowerLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText);
  void UpdateText() override;
  int16_t GetValue16() const { return static_cast<int16_t>(m_iValue); }
};

// The race distance, 5 % to 100 % in steps of 5, with the lap count it
// gives on the current race's track (10 laps without one): "LAPS_SWITCH"
// column 0, the count and column 1, or column 2 (the singular) for one lap.
class CKD_ZOLapLabelSwitch : public CVOS_ZOLabelSwitch {
 public:
  CKD_ZOLapLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText, const char* lapText);
  void UpdateText() override;
  void SetHideLaps(bool hide) { m_bHideLaps = hide; }
  // The full race's laps; by default the current race's track's.
  void SetFullLaps(int laps) { m_iFullLaps = laps; }
  CVOS_ZOText& LapText() { return m_oLaps; }
  static int CurrentTrackLaps();

 private:
  CVOS_ZOText m_oLaps;
  int32_t m_iLastLaps = -1;
  bool m_bHideLaps = false;
  int m_iFullLaps = -1;
};

// The realism styles 0 to 5, shown as "REALISM_STYLE" columns.
class CKD_ZORealismLabelSwitch : public CVOS_ZOLabelSwitch {
 public:
  CKD_ZORealismLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText);
  void UpdateText() override;
};

// The weather conditions 0 to 4, shown as "WEATHER_CONDITION" columns.
class CKD_ZOWeatherLabelSwitch : public CVOS_ZOLabelSwitch {
 public:
  CKD_ZOWeatherLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText);
  void UpdateText() override;
};

// The opponents' levels 0 to 3, each of which the options may exclude
// (a locked level). Values step through the offered levels in order, so
// SetLevel and GetLevel always give back the level that was set, whichever
// levels are excluded.
class CKD_ZOOpponentsLevelLabelSwitch : public CVOS_ZOLabelSwitch {
 public:
  static constexpr int kLevels = 4;

  // Excluded levels from the options database.
  CKD_ZOOpponentsLevelLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText);
  // Bit i of excludedMask: level i is not offered.
  CKD_ZOOpponentsLevelLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText,
                                  unsigned excludedMask);

  void UpdateText() override;
  int GetLevel() const;
  void SetLevel(int level);
  int GetOfferedCount() const { return m_iOffered; }

 private:
  void Offer(unsigned excludedMask);

  int m_aiLevels[kLevels] = {0, 1, 2, 3};  // offered levels, in order
  int m_iOffered = kLevels;
};
