// CVOS_ZVCamViewer: the pit box's car seen through the box camera
// ("Menu\extra_cameraview"): the gallery already moved the camera to the
// car; the page names it ("TXT_camera") and describes it ("TXT_box_info")
// from the gallery selection.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CVOS_ZVCamViewer : public CVOS_ZView {
 public:
  explicit CVOS_ZVCamViewer(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;

  CVOS_ZOText& Camera() { return m_oCamera; }
  CVOS_ZOText& BoxInfo() { return m_oBoxInfo; }

 private:
  CVOS_ZOText m_oBoxInfo{"TXT_box_info"};
  CVOS_ZOText m_oCamera{"TXT_camera"};
};
