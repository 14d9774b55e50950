// CVOS_ZOCardButton: one card of the reward table ("MOV_card1".."5"): the
// card's button "BTN_card" with the award's face ("IMG_card") and the
// deck's back ("IMG_deck") inside it, and the same two pictures directly
// in the card's clip. The clip's timeline holds the turn-over, which
// Reveal lets play.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOImageButton.h"
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"
#include "libs/plyxplayer/ZPlugin.h"

class CVOS_ZOCardButton : public CKD_ZPlugin {
 public:
  CVOS_ZOCardButton();
  ~CVOS_ZOCardButton() override;

  // The clip's own pictures first, then the button's.
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool Reveal();

  CVOS_ZOBitmap& CardImage() { return m_oCardImage; }
  CKD_ZOImageButton& Button() { return m_oButton; }
  CVOS_ZOBitmap::CKD_ZOBitmapData& CardItem() { return m_oCardItem; }
  CVOS_ZOBitmap& DeckImage() { return m_oDeckImage; }
  CVOS_ZOBitmap& ButtonDeckImage() { return m_oButtonDeckImage; }
  CVOS_ZOBitmap::CKD_ZOBitmapData& DeckItem() { return m_oDeckItem; }

 private:
  CVOS_ZOBitmap m_oCardImage;
  CKD_ZOImageButton m_oButton;
  CVOS_ZOBitmap::CKD_ZOBitmapData m_oCardItem;
  CVOS_ZOBitmap m_oDeckImage;
  CVOS_ZOBitmap m_oButtonDeckImage;
  CVOS_ZOBitmap::CKD_ZOBitmapData m_oDeckItem;
};
