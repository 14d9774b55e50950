// CKD_ZOGOTireEfficiency: one tyre's wear bar ("IMG_barra" inside the clip
// its owner names), cut vertically to the level.
#pragma once

#include "gamelib/menus/gadgets/CKD_ZOGO_ClippedImage.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZOGOTireEfficiency : public CKD_ZMovieInterface {
 public:
  explicit CKD_ZOGOTireEfficiency(const char* name) : CKD_ZMovieInterface(name) { m_oBar.SetName("IMG_barra"); }
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oBar.Bind(object); }
  void SetLevel(float x) {
    if (x != m_oBar.GetVertical()) m_oBar.SetFractions(1.0f, x);
  }
  CKD_ZOGO_ClippedImage& Bar() { return m_oBar; }

 private:
  CKD_ZOGO_ClippedImage m_oBar{1, CKD_ZOGO_ClippedImage::kCutVertically};
};
