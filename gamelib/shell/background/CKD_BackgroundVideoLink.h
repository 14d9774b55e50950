// CKD_BackgroundVideoLink: the menu background's movie as the pages that
// wait on it see it (the splash and intro page, the weekend's track intro):
// playing while its movie runs, paused and resumed with the page. The
// gallery's video viewer takes the background over: its layers are saved
// and put away, the video layer plays the viewer's video once, and giving
// it back restores the saved layers.
#pragma once

#include "gamelib/menus/base/IKD_BackgroundVideo.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/shell/background/CKD_BackgroundMng.h"

class CKD_BackgroundVideoLink : public IKD_FrontVideo, public IKD_BackgroundVideo {
 public:
  explicit CKD_BackgroundVideoLink(CKD_BackgroundMng* background) : m_poBackground(background) {}

  bool IsPlaying() override;
  void Pause() override;
  void Resume() override;
  bool TakeOver(const char* video, int32_t width, int32_t height) override;
  void GiveBack() override;
  bool IsTakenOver() const { return m_bTaken; }

 private:
  CKD_BackgroundMng* m_poBackground;
  SKD_BackgroundConfig m_oSaved;
  bool m_bTaken = false;
  bool m_bWasPaused = false;
};
