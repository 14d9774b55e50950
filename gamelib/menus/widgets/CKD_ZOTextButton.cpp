/*
 * Gives a menu button a text label, which takes an object placed in the button's clip only if the
 * label has a name.
 */
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

CKD_ZOTextButton::CKD_ZOTextButton(const char* name, const char* labelName, const char* labelKey,
                                   uint16_t labelColumn)
    : CKD_ZOButtonBase(name) {
  m_oLabel.SetName(labelName);
  m_oLabel.SetId(labelKey, labelColumn);
}

bool CKD_ZOTextButton::OnPlaceObject(CKD_ZPlacedObj* object) {
  return m_oLabel.GetName()[0] && m_oLabel.Bind(object);
}
