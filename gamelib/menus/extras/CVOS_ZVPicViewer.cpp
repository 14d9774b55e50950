/*
 * Shows the selected gallery picture as two halves while the pages below are held. InitWindow
 * opens the view, holds the pages and then loads the picture; CloseWindow gives the pages back
 * before the base closes.
 */
#include "gamelib/menus/extras/CVOS_ZVPicViewer.h"

#include "gamelib/menus/extras/CKD_GalleryItems.h"
#include "libs/plyxplayer/ZFlashFile.h"

CVOS_ZVPicViewer::CVOS_ZVPicViewer(CKD_ZFlashFile* movie) : CVOS_ZView(movie) { PcButton(kBack).SetEnabled(true); }

CVOS_ZVPicViewer::~CVOS_ZVPicViewer() {
  // Both bitmaps let go of the shared items before the members are destroyed.
  m_oFirst.SetMaxItemNr(nullptr, 0);
  m_oSecond.SetMaxItemNr(nullptr, 0);
}

bool CVOS_ZVPicViewer::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  m_oBelow.Hold(m_poMovie, CKD_ZViewsState::kNavigationLocked);
  LoadPicture();
  return opened;
}

void CVOS_ZVPicViewer::LoadPicture() {
  const std::string& picture = KD_GallerySelection().SelectedPicture();
  // A name that is not plain leaves the page open without a picture. For "car" the halves are
  // "car_1" and "car_2", from "car.lib".
  if (!KD_IsPlainMediaName(picture.c_str())) return;
  for (int n = 0; n < 2; ++n) {
    m_asNames[n] = picture + (n == 0 ? "_1" : "_2");
    m_aoItems[n].SetTextureName(m_asNames[n].c_str());
  }
  m_sLibrary = picture + ".lib";
  if (m_poMovie) m_poMovie->AddTextureLibrary(m_sLibrary.c_str(), true);
  m_oFirst.SetMaxItemNr(m_aoItems, 2);
  m_oFirst.ShowItem(0);
  m_oSecond.SetMaxItemNr(m_aoItems, 2);
  m_oSecond.ShowItem(1);
}

void CVOS_ZVPicViewer::CloseWindow() {
  m_oBelow.Give(m_poMovie);
  CVOS_ZView::CloseWindow();
}

bool CVOS_ZVPicViewer::RegisterObj(CKD_ZPlacedObj* object) {
  return m_oFirst.Bind(object) || m_oSecond.Bind(object) || m_oSlide.Bind(object) || CVOS_ZView::RegisterObj(object);
}
