// CKD_ZOImageButton: a button showing a picture from a list in its clip,
// with a text the screen keeps beside it (never shown). CKD_ZOTextImage-
// Button has a picture and a text label.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOButtonBase.h"
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CKD_ZOImageButton : public CKD_ZOButtonBase {
 public:
  CKD_ZOImageButton() = default;
  explicit CKD_ZOImageButton(const char* name) : CKD_ZOButtonBase(name) {}

  bool OnPlaceObject(CKD_ZPlacedObj* object) override {
    return m_oImage.GetName()[0] && m_oImage.Bind(object);
  }
  // Names the picture inside the clip.
  void SetTextName(const char* name) { m_oImage.SetName(name); }
  void SetText(const CKD_ZTextEntry& text) { m_oText.Assign(text); }
  const CKD_ZTextEntry& GetText() const { return m_oText; }
  CVOS_ZOBitmap& Image() { return m_oImage; }

 private:
  CVOS_ZOBitmap m_oImage;
  CKD_ZTextEntry m_oText;
};

class CKD_ZOTextImageButton : public CKD_ZOButtonBase {
 public:
  CKD_ZOTextImageButton() = default;
  explicit CKD_ZOTextImageButton(const char* name) : CKD_ZOButtonBase(name) {}

  bool OnPlaceObject(CKD_ZPlacedObj* object) override {
    return (m_oImage.GetName()[0] && m_oImage.Bind(object)) || (m_oLabel.GetName()[0] && m_oLabel.Bind(object));
  }
  void SetTextName(const char* name) { m_oLabel.SetName(name); }
  void SetImageName(const char* name) { m_oImage.SetName(name); }
  void SetText(const CKD_ZTextEntry& text) { m_oLabel.Assign(text); }
  void SetTextKey(const char* key, uint16_t column) { m_oLabel.SetId(key, column); }
  CVOS_ZOBitmap& Image() { return m_oImage; }
  CVOS_ZOText& Label() { return m_oLabel; }

 private:
  CVOS_ZOBitmap m_oImage;
  CVOS_ZOText m_oLabel;
};
