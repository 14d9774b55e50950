// CVOS_ZVVidViewer: the gallery's video viewer ("Menu\extra_videoview"):
// the menu music stops, the other movies are hidden and locked, and the
// menu background plays the gallery selection's video at 1280 x 720 on
// its video layer; when the video has ended and no transition is under
// way the page asks the flow for "PROCEED" (once). Closing gives the
// background, the movies and the music back.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "libs/plyxplayer/ZViewsState.h"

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
  CKD_ZViewsState m_oViews;
  IKD_FrontVideo* m_poVideo = nullptr;  // the background's, while taken over
  bool m_bPlaying = false;
  bool m_bSaved = false;
};
