// CVOS_ZVSplash: the splash and intro page. It plays over the menu
// background's video and moves the game on ("PROCEED") when the video
// ends, when the player presses OK or start, or 30 seconds after the
// video's end if the page is still up. A page without a video (none
// playing, or its file missing) moves on as when the video ended. Another
// movie taking the input (a dialog) pauses the video until it goes.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class IKD_FrontVideo;

class CVOS_ZVSplash : public CVOS_ZView {
 public:
  static constexpr float kAfterVideo = 30.0f;

  explicit CVOS_ZVSplash(CKD_ZFlashFile* movie);

  void CloseWindow() override {}
  void Update(float dt) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* /*transition*/) override { return 1; }

 private:
  void Raise(int code);
  bool HasAcceptedTransition() const;

  IKD_FrontVideo* m_poVideo = nullptr;
  bool m_bVideo = false;
  bool m_bPausedByPage = false;
  bool m_bCountdownDone = false;
  float m_fCountdown = kAfterVideo;
};
