/*
 * Shows the gallery selection's title and second text on the camera page, and binds its two text
 * fields before the base view sees an object.
 */
#include "gamelib/menus/extras/CVOS_ZVCamViewer.h"

#include "gamelib/menus/extras/CKD_GalleryItems.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

CVOS_ZVCamViewer::CVOS_ZVCamViewer(CKD_ZFlashFile* movie) : CVOS_ZView(movie) { PcButton(kBack).SetEnabled(true); }

bool CVOS_ZVCamViewer::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  // Read once at opening, so the selection must be filled before then.
  const SKD_GallerySelection& selection = KD_GallerySelection();
  KD_ShowDbText(m_oCamera, selection.title, 0);
  KD_ShowDbText(m_oBoxInfo, selection.second, 0);
  return opened;
}

bool CVOS_ZVCamViewer::RegisterObj(CKD_ZPlacedObj* object) {
  return m_oBoxInfo.Bind(object) || m_oCamera.Bind(object) || CVOS_ZView::RegisterObj(object);
}
