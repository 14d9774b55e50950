// CKD_ZOTextButton: a button of a menu movie with a text label inside its
// clip. Pressing it is the player's business (the movie raises the
// transition named after the instance); the widget decides how the button
// looks and whether it can be focused and pressed. Enabled and hidden are
// the widget's own state, kept while unbound and applied at every bind.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOButtonBase.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CKD_ZOTextButton : public CKD_ZOButtonBase {
 public:
  CKD_ZOTextButton() = default;
  explicit CKD_ZOTextButton(const char* name) : CKD_ZOButtonBase(name) {}
  CKD_ZOTextButton(const char* name, const char* labelName, const char* labelKey, uint16_t labelColumn);

  // Objects placed inside the button's clip go to the label.
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetTextName(const char* name) { m_oLabel.SetName(name); }
  void SetTextKey(const char* key, uint16_t column) { m_oLabel.SetId(key, column); }
  void SetText(const CKD_ZTextEntry& text) { m_oLabel.Assign(text); }
  void SetDescriptionKey(const char* key, uint16_t column) { m_oDescription.SetId(key, column); }
  void SetDescription(const CKD_ZTextEntry& text) { m_oDescription.Assign(text); }

  CVOS_ZOText& Label() { return m_oLabel; }
  const CKD_ZTextEntry& Description() const { return m_oDescription; }

 protected:
  bool EnablesAfterHide() const override { return true; }
  bool ReplaysOnlyBeforeFirstRun() const override { return true; }

 private:
  CVOS_ZOText m_oLabel;
  CKD_ZTextEntry m_oDescription;
};
