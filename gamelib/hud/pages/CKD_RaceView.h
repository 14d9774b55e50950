// CKD_RaceView: the common base of every page shown during and right
// after a race. It is the menu player's plug-in view with its own type;
// the page lives on the engine allocator and gives itself back there.
// Also the update every race layout shares: the plug-in view's update with
// the game flow's pending global label hidden, so a layout drawn over the
// race never takes a label meant for the page below it.
#pragma once

#include "libs/plyxplayer/ZPluginView.h"

class CKD_RaceView : public CKD_ZPluginView {
 public:
  explicit CKD_RaceView(CKD_ZFlashFile* movie) : CKD_ZPluginView(movie) {}
  void Release() override;

 protected:
  void UpdateWithGlobalLabelHidden(float dt);
};
