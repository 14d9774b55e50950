#include "gamelib/menus/widgets/CKD_ZOPicture.h"

void CKD_ZOPicture::Show(const char* picture) {
  m_oItem.SetTextureName(picture && *picture ? picture : nullptr);
  SetMaxItemNr(&m_oItem, 1);
  Refresh();
}

void CKD_ZOPicture::OnBind() {
  CVOS_ZOBitmap::OnBind();
  Refresh();
}

void CKD_ZOPicture::Refresh() {
  // Until bound it is only known whether a picture is named.
  SetVisible(IsInitialised() ? m_oItem.sprite != nullptr : m_oItem.id != 0);
}
