// CVOS_ZVPicViewer: the gallery's picture viewer ("Menu\extra_photoview"):
// the selected picture of the gallery selection in its two halves
// ("IMG_01", "IMG_02": "<file>_1" and "<file>_2" of the picture's own
// library "<file>.lib"), over the other movies, which stay locked until it
// closes.
#pragma once

#include <string>

#include "gamelib/menus/base/CKD_PagesBelow.h"
#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"

class CVOS_ZVPicViewer : public CVOS_ZView {
 public:
  explicit CVOS_ZVPicViewer(CKD_ZFlashFile* movie);
  ~CVOS_ZVPicViewer() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;

  // Names the selection's picture and its library; nothing for a name
  // that is not plain.
  void LoadPicture();
  const std::string& GetLibrary() const { return m_sLibrary; }
  CVOS_ZOBitmap& Half(int n) { return n == 0 ? m_oFirst : m_oSecond; }
  const char* GetItemName(int n) const { return m_asNames[n == 0 ? 0 : 1].c_str(); }

 private:
  CKD_PagesBelow m_oBelow;
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoItems[2];
  std::string m_asNames[2];
  CVOS_ZOBitmap m_oFirst{"IMG_01"};
  CVOS_ZOBitmap m_oSecond{"IMG_02"};
  CKD_ZMovieInterface m_oSlide{"MOV_slide"};
  std::string m_sLibrary;
};
