// CKD_ZOTextButton: a button of a menu movie with a text label inside its
// clip. Pressing it is the player's business (the movie raises the
// transition named after the instance); the widget decides how the button
// looks and whether it can be focused and pressed. Enabled and hidden are
// the widget's own state, kept while unbound and applied at every bind.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CKD_ZNavigationObj;

class CKD_ZOTextButton : public CKD_ZMovieInterface {
 public:
  CKD_ZOTextButton() = default;
  explicit CKD_ZOTextButton(const char* name) : CKD_ZMovieInterface(name) {}
  CKD_ZOTextButton(const char* name, const char* labelName, const char* labelKey, uint16_t labelColumn);

  void OnBind() override;
  // Objects placed inside the button's clip go to the label.
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetTextName(const char* name) { m_oLabel.SetName(name); }
  void SetTextKey(const char* key, uint16_t column) { m_oLabel.SetId(key, column); }
  void SetText(const CKD_ZTextEntry& text) { m_oLabel.Assign(text); }
  void SetDescriptionKey(const char* key, uint16_t column) { m_oDescription.SetId(key, column); }
  void SetDescription(const CKD_ZTextEntry& text) { m_oDescription.Assign(text); }
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_bEnabled; }
  void Show();
  void Hide();
  bool IsHidden() const { return m_bHidden; }
  // Bound and, with checkVisible, its object visible and active.
  bool IsShown(bool checkVisible) const;
  // The pressed look at once; false when the button is not shown.
  bool ShowPressed(bool checkVisible);
  // The next look change of the button plays no sound.
  void SilenceNextSound();

  CVOS_ZOText& Label() { return m_oLabel; }
  const CKD_ZTextEntry& Description() const { return m_oDescription; }
  CKD_ZNavigationObj* GetNavigationObj() const;

 private:
  void ApplyEnabled();

  CVOS_ZOText m_oLabel;
  CKD_ZTextEntry m_oDescription;
  bool m_bEnabled = true;
  bool m_bHidden = false;
};
