// CVOS_ZVVidViewer: the gallery's video viewer ("Menu\extra_videoview"):
// the menu music stops, the other movies are hidden and locked, and the
// menu background plays the gallery selection's video at 1280 x 720 on
// its video layer; when the video has ended and no transition is under
// way the page asks the flow for "PROCEED" (once). Closing gives the
// background, the movies and the music back.
#pragma once

#include "gamelib/menus/base/CKD_PagesBelow.h"
#include "gamelib/menus/base/CVOS_ZView.h"

class IKD_FrontVideo;

class CVOS_ZVVidViewer : public CVOS_ZView {
 public:
  static constexpr int32_t kWidth = 1280;
  static constexpr int32_t kHeight = 720;

  explicit CVOS_ZVVidViewer(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;

  bool IsPlaying() const { return m_bPlaying; }
  bool HasVideo() const { return m_poVideo != nullptr; }

 private:
  CKD_PagesBelow m_oBelow;
  IKD_FrontVideo* m_poVideo = nullptr;  // the background's, while taken over
  bool m_bPlaying = false;
};
