// CKD_ZVBoxQuickRace ("Menu\box_quick_race."): the pit box of a quick
// race: race, engineer, bike set-up and options. The engineer's button is
// "BTN_engineer" here (the other boxes spell it "BTN_engeneer": two events
// the game flow knows apart). Opening puts the box camera at "Race". Back
// from an entry's pages the box focuses that entry again (BoxEntryFocus.h).
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_ZVBoxQuickRace : public CVOS_ZView {
 public:
  enum eButton { kRace = 0, kEngineer, kBikeSet, kOptions, kButtons };
  static constexpr const char* kButtonNames[kButtons] = {"BTN_race", "BTN_engineer", "BTN_bike_set", "BTN_options"};

  explicit CKD_ZVBoxQuickRace(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CKD_ZOMultiStateTextButton& Button(eButton b) { return m_aoButtons[b]; }

 private:
  CKD_ZOMultiStateTextButton m_aoButtons[kButtons];
  bool m_bEntryFocused = false;  // the entry left from has the focus again
};
