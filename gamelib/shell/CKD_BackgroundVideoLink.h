// CKD_BackgroundVideoLink: the menu background's movie as the pages that
// wait on it see it (the splash and intro page, the weekend's track intro):
// playing while its movie runs, paused and resumed with the page.
#pragma once

#include "gamelib/menus/base/IKD_BackgroundVideo.h"
#include "gamelib/menus/front/IKD_FrontServices.h"

class CKD_BackgroundMng;

class CKD_BackgroundVideoLink : public IKD_FrontVideo, public IKD_BackgroundVideo {
 public:
  explicit CKD_BackgroundVideoLink(CKD_BackgroundMng* background) : m_poBackground(background) {}

  bool IsPlaying() override;
  void Pause() override;
  void Resume() override;

 private:
  CKD_BackgroundMng* m_poBackground;
};
