// CVOS_ZVTabQuickRaceOptions: the quick race's option tab
// ("Menu\qrace_option"): five rows, each a switch between arrows (race distance
// with its laps, weather, opponents' level, grid position 1 to 27, and the
// number of computer riders, 1 to 26). It works on copies read from the
// race records when built; confirming writes them to the current race and
// the race manager, backing out puts the switches back. The grid position
// row follows the opponents row as it turns: it offers the places of the
// field, one more than the computer riders, and a place behind the last
// becomes the last.
//
// Every row's arrows and value texts carry the same names inside the row's
// own clip ("MC_option1".."MC_option5"), so each row's switch hears only
// the objects of its clip.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"
#include "libs/plyxplayer/ZPlugin.h"

// A row's clip: the objects placed inside it go to the row's switch.
class CKD_ZORowClip : public CKD_ZPlugin {
 public:
  CKD_ZORowClip() = default;
  void SetRow(const char* clipName, CKD_ZPlugin* rowSwitch) {
    GetInterface().SetName(clipName);
    m_poSwitch = rowSwitch;
  }
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;

 private:
  CKD_ZPlugin* m_poSwitch = nullptr;
};

// Sets up one row of an option tab: the row's button ("button", its name
// text and the key's columns 0 and 1 as text and description) holding the
// switch, the clip ("clip") whose objects go to the switch, and both as the
// tab's control and plug-ins.
void KD_AddOptionRow(CKD_ZVTabView* tab, CKD_ZOMultiStateTextButton& row, CKD_ZORowClip& clip,
                     CVOS_ZOLabelSwitch* value, const char* button, const char* clip_name, const char* key);

class CVOS_ZVTabQuickRaceOptions : public CKD_ZVTabView {
 public:
  enum eRow { kLaps, kWeather, kLevel, kGrid, kOpponents, kRows };
  static constexpr int kGridSlots = 27;
  static constexpr int kMaxOpponents = kGridSlots - 1;

  explicit CVOS_ZVTabQuickRaceOptions(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  void Update(float dt) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  CKD_ZOLapLabelSwitch& Laps() { return m_oLaps; }
  CKD_ZOWeatherLabelSwitch& Weather() { return m_oWeather; }
  CKD_ZOOpponentsLevelLabelSwitch& Level() { return m_oLevel; }
  CVOS_ZOLabelSwitch& Grid() { return m_oGrid; }
  CVOS_ZOLabelSwitch& Opponents() { return m_oOpponents; }
  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }

 private:
  void PutSwitchesBack();
  // The grid row's range to the field the opponents row shows.
  void FitGridToField();

  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  CKD_ZOLapLabelSwitch m_oLaps;
  CKD_ZOWeatherLabelSwitch m_oWeather;
  CKD_ZOOpponentsLevelLabelSwitch m_oLevel;
  CVOS_ZOLabelSwitch m_oGrid;
  CVOS_ZOLabelSwitch m_oOpponents;
  // The working values.
  uint8_t m_uLaps = 100;
  int32_t m_iWeather = 0;
  int32_t m_iLevel = 0;
  uint8_t m_uGrid = 1;
  uint8_t m_uOpponents = kMaxOpponents;
};
