// CKD_ZOPicture: one picture of the movie's graphic libraries, named by the
// screen (a rider's portrait, a flag, a team's logo, a medal), shown in a
// movie shape with a picture fill. A screen that names no picture, or one
// the libraries do not hold, leaves the object hidden rather than showing
// the shape's placeholder.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"

class CKD_ZOPicture : public CVOS_ZOBitmap {
 public:
  explicit CKD_ZOPicture(const char* name) : CVOS_ZOBitmap(name) {}

  // The picture's name (null or empty: none).
  void Show(const char* picture);
  void OnBind() override;
  // Whether the bound movie's libraries hold the picture shown.
  bool HasPicture() const { return m_oItem.sprite != nullptr; }

 private:
  void Refresh();

  CKD_ZOBitmapData m_oItem;
};
