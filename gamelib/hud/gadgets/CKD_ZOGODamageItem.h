// CKD_ZOGODamageItem: a damage icon of the bike status, coloured from white
// through yellow and orange to red by its damage.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOColorInterpolator.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class CKD_ZOGODamageItem : public CKD_ZOGOImage {
 public:
  static const SKD_ZOGOColorKey kDamageKeys[4];

  explicit CKD_ZOGODamageItem(const char* name) : CKD_ZOGOImage(name) {}
  bool Bind(CKD_ZPlacedObj* object) override {
    if (!CKD_ZOGOImage::Bind(object)) return false;
    m_oColour.Init(this, kDamageKeys, 4);
    return true;
  }
  // A HUD without the status box never binds the icon, nor readies its
  // colours: there is nothing to colour then.
  void SetValue(float damage) {
    if (GetPlacedObj()) m_oColour.SetValue(damage);
  }

 private:
  CKD_ZOGOColorInterpolator m_oColour;
};
