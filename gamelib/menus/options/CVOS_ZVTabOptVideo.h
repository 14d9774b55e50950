// CVOS_ZVTabOptVideo: the race-display page of the options ("Menu\op_video"),
// a scrolling wheel of eleven entries (the speed unit, the display's parts as
// on/off switches, and its opacity as a slider) under seven lines of the
// movie. Line 1 is the edited line: up and down scroll the list under it, and
// only line 1 is read back. Confirming writes the display record of the
// options; backing out reloads it.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOImageButton.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"
#include "gamelib/menus/widgets/CVOS_ZOSlider.h"

class CVOS_ZVTabOptVideo : public CKD_ZVTabView {
 public:
  static constexpr int kLines = 7;
  static constexpr int kEntries = 11;
  static constexpr int kOpacityEntry = 10;
  static constexpr uint8_t kLastOffset = 10;

  explicit CVOS_ZVTabOptVideo(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  bool BeginEdit() override;
  void OnFrameLabel(const char* label) override;
  bool OnInput(const SInputMessage* message) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  uint8_t GetOffset() const { return m_uOffset; }
  // The working value of an entry (1 to 11; the opacity entry in percent).
  int32_t GetWorking(int entry) const;
  // Whether a line shows its switch row, its slider row, or nothing.
  bool IsSwitchLine(int line) const;
  bool IsSliderLine(int line) const;
  CVOS_ZOLabelSwitch& LineSwitch(int line) { return m_aoSwitches[Line(line)]; }
  CVOS_ZOSlider& LineSlider(int line) { return m_aoSliders[Line(line)]; }
  CKD_ZOMultiStateTextButton& OptionRow(int line) { return m_aoOptionRows[Line(line)]; }
  CKD_ZOMultiStateTextButton& SliderRow(int line) { return m_aoSliderRows[Line(line)]; }
  CKD_ZOImageButton& UpButton() { return m_oUp; }
  CKD_ZOImageButton& DownButton() { return m_oDown; }

 private:
  static int Line(int line) { return line >= 0 && line < kLines ? line : 0; }
  void LoadFromOptions();
  void ReadLines();
  void ShowLine(int line, bool option, bool slider);
  void Step(int direction);
  // Whether the movie's swap clip ("MOV_swap") holds the label and the
  // "FRM_start" it ends on.
  bool HasSwapClip(const char* label) const;

  CKD_ZOMultiStateTextButton m_aoOptionRows[kLines];
  CKD_ZOMultiStateTextButton m_aoSliderRows[kLines];
  CVOS_ZOLabelSwitch m_aoSwitches[kLines];
  CVOS_ZOSlider m_aoSliders[kLines];
  CKD_ZORowClip m_aoOptionClips[kLines];
  CKD_ZORowClip m_aoSliderClips[kLines];
  CKD_ZOImageButton m_oUp;
  CKD_ZOImageButton m_oDown;
  uint8_t m_uOffset = 0;
  uint8_t m_uTarget = 0;
  bool m_bStepping = false;
  uint8_t m_aValues[kEntries + 1] = {};  // by entry, 1 to 11
  int32_t m_iOpacity = 0;
};
