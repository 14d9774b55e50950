// CRXAfterRaceCamera: the base of the layouts drawn over a race that is
// watched rather than driven (the end-of-race overlay, the two-player
// result, the attract overprint, the highlights). It listens to the race
// while open; the race camera keeps running under it.
#pragma once

#include "gamelib/hud/overprints/CKD_Layout.h"

class CRXAfterRaceCamera : public CKD_Layout {
 public:
  explicit CRXAfterRaceCamera(CKD_ZFlashFile* movie) : CKD_Layout(movie) {}
  ~CRXAfterRaceCamera() override;
  void Release() override { CKD_RaceView::Release(); }

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;

 protected:
  IObject* m_poRaceListened = nullptr;
};
