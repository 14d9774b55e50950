/*
 * Binds a reward card's two sets of pictures, those in its clip and those in its button, and
 * starts the clip's timeline on Reveal.
 */
#include "gamelib/menus/extras/CVOS_ZOCardButton.h"

#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSpriteState.h"

CVOS_ZOCardButton::CVOS_ZOCardButton() {}

CVOS_ZOCardButton::~CVOS_ZOCardButton() {
  // The pictures let go of the items before these go.
  for (CVOS_ZOBitmap* image : {&m_oCardImage, &m_oButton.Image(), &m_oDeckImage, &m_oButtonDeckImage})
    image->SetMaxItemNr(nullptr, 0);
}

bool CVOS_ZOCardButton::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return false;
  if (CKD_ZPlugin::ViewRegisterObj(object)) return true;
  CKD_ZPlacedObj* clip = FindPlacedObj();
  // The parent test keeps pictures nested in the button from being taken for the clip's own.
  if (clip && object->GetParent() == clip && (m_oDeckImage.Bind(object) || m_oCardImage.Bind(object))) return true;
  return m_oButton.Bind(object);
}

bool CVOS_ZOCardButton::Reveal() {
  CKD_ZPlacedObj* clip = FindPlacedObj();
  if (SKD_ZSpriteState* timeline = clip ? clip->GetSpriteState() : nullptr) timeline->SetStopped(false);
  // The result is true even when there was no timeline to start.
  return true;
}
