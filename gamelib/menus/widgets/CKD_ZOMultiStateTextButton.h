// CKD_ZOMultiStateTextButton: the multi-state button of text buttons
// (option rows, tabs, lists), with the labels and descriptions of its
// looks; CKD_ZOMultiStateImageButton and CKD_ZOMultiStateTextImageButton
// are the kinds of image and text-image buttons.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOImageButton.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "gamelib/menus/widgets/TKD_ZOMultiStateButton.h"

// Forwards label and description settings to the text buttons behind the states. The looks hold
// their own copies of these settings, so a state can carry a different text from the rest.
class CKD_ZOMultiStateTextButton : public TKD_ZOMultiStateButton<CKD_ZOTextButton, true> {
 public:
  using TKD_ZOMultiStateButton::TKD_ZOMultiStateButton;
  // Adds to the inherited constructors. The base takes the name first, then the label's name and
  // text go to all looks.
  CKD_ZOMultiStateTextButton(const char* baseName, const char* labelName, const char* labelKey, uint16_t labelColumn)
      : TKD_ZOMultiStateButton(baseName) {
    SetTextName(labelName);
    SetTextKey(labelKey, labelColumn);
  }

  void SetTextName(const char* labelName) {
    ForStates(kAllStates, [&](CKD_ZOTextButton& b, int) { b.SetTextName(labelName); });
  }
  // With the default state the text goes to every look; passing one state, such as kLocked,
  // changes that look alone. A later call for all states replaces such an exception.
  void SetTextKey(const char* key, uint16_t column, int state = kAllStates) {
    ForStates(state, [&](CKD_ZOTextButton& b, int) { b.SetTextKey(key, column); });
  }
  void SetDescriptionKey(const char* key, uint16_t column, int state = kAllStates) {
    ForStates(state, [&](CKD_ZOTextButton& b, int) { b.SetDescriptionKey(key, column); });
  }
  void SetText(const CKD_ZTextEntry& text, int state = kAllStates) {
    ForStates(state, [&](CKD_ZOTextButton& b, int) { b.SetText(text); });
  }
};

// Its looks hold a picture and no visible label, so only the picture's name is set here.
class CKD_ZOMultiStateImageButton : public TKD_ZOMultiStateButton<CKD_ZOImageButton, false> {
 public:
  using TKD_ZOMultiStateButton::TKD_ZOMultiStateButton;
  void SetImageName(const char* imageName) {
    // CKD_ZOImageButton::SetTextName names the picture in its clip, not a text, which is why the
    // image name goes through it.
    ForStates(kAllStates, [&](CKD_ZOImageButton& b, int) { b.SetTextName(imageName); });
  }
};

// Label and picture are bound by separate names in each look, so both SetTextName and SetImageName
// are needed before the clips are placed.
class CKD_ZOMultiStateTextImageButton : public TKD_ZOMultiStateButton<CKD_ZOTextImageButton, false> {
 public:
  using TKD_ZOMultiStateButton::TKD_ZOMultiStateButton;
  void SetTextName(const char* labelName) {
    ForStates(kAllStates, [&](CKD_ZOTextImageButton& b, int) { b.SetTextName(labelName); });
  }
  void SetImageName(const char* imageName) {
    ForStates(kAllStates, [&](CKD_ZOTextImageButton& b, int) { b.SetImageName(imageName); });
  }
  // The text lands on the label directly, so it can be set before or after the label is named.
  void SetText(const CKD_ZTextEntry& text, int state = kAllStates) {
    ForStates(state, [&](CKD_ZOTextImageButton& b, int) { b.SetText(text); });
  }
  // Every look's image chooses among the same pictures (the items outlive
  // the button's use of them).
  void SetImageItems(CVOS_ZOBitmap::CKD_ZOBitmapData* items, uint32_t count) {
    // The looks are given the same items pointer, not an array each, so a change to the array
    // concerns them all.
    ForStates(kAllStates, [&](CKD_ZOTextImageButton& b, int) { b.Image().SetMaxItemNr(items, count); });
  }
  // The picture is chosen in hidden looks too, so it stays the same when the state changes.
  void ShowImageItem(uint32_t n) {
    ForStates(kAllStates, [&](CKD_ZOTextImageButton& b, int) { b.Image().ShowItem(n); });
  }
};
