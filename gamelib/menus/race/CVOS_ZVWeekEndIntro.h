// CVOS_ZVWeekEndIntro ("Menu\skip_screen."): the page over a weekend's
// intro video. It asks the game flow to go on ("FMV_END") when the video
// has ended, or on confirm once the movie has reached "FRM_BTN", from when
// the confirm button shows.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CVOS_ZVWeekEndIntro : public CVOS_ZView {
 public:
  explicit CVOS_ZVWeekEndIntro(CKD_ZFlashFile* movie);

  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;

  bool IsSkippable() const { return m_bSkippable; }
  bool IsEnded() const { return m_bEnded; }

 private:
  void End();

  bool m_bSkippable = false;
  bool m_bEnded = false;
};
